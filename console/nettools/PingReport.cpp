// SPDX-License-Identifier: GPL-3.0-or-later
// PingReport: the ping window's lines.
#include "PingReport.h"

#include <cmath>

namespace ostrel::console {
namespace {

// Turns the results of one ping run into text lines and keeps the count, extremes and mean of the
// replies. begin() resets all of it, add() takes one result at a time, and finish() appends the
// statistics from what add() gathered. The extremes print as nothing until a reply has set them.
std::string optionalText(const std::optional<int>& value) { return value ? std::to_string(*value) : std::string(); }

}  // namespace

void PingReport::begin(const std::string& host)
{
    m_host = host;
    m_lines.clear();
    m_received = 0;
    m_average = 0;
    m_minimum.reset();
    m_maximum.reset();
    m_lines.push_back("Pinging " + host + " with " + std::to_string(PACKET_SIZE) + " bytes of data");
}

void PingReport::add(int /*number*/, const ProbeResult& result)
{
    if (result.kind == ProbeResult::Kind::TimedOut) {
        m_lines.push_back("\tRequest timed out.");
        return;
    }
    // Other kinds add no line and no count, so finish() reports them as lost.
    if (result.kind != ProbeResult::Kind::Reply || result.from.empty())
        return;
    const int time = result.milliseconds;
    // Raised first, as the mean below divides by the new count: after 10 ms, a reply of 11 ms
    // gives (10 * 1 + 11) / 2 = 10.5, stored as 10.
    ++m_received;
    if (!m_minimum || time < *m_minimum)
        m_minimum = time;
    if (!m_maximum || time > *m_maximum)
        m_maximum = time;
    // The mean of the answered probes, rounded as the system rounds (half to even): probes that
    // timed out have no time to weigh in.
    m_average = int(std::nearbyint((double(m_average) * (m_received - 1) + time) / m_received));
    m_lines.push_back("\tReply from " + result.from + ": bytes=" + std::to_string(PACKET_SIZE) +
        " Time=" + std::to_string(time) + "ms TTL=" + std::to_string(result.ttl));
}

void PingReport::finish()
{
    m_lines.emplace_back();
    m_lines.push_back("Ping statistics for " + m_host);
    m_lines.push_back("\tPackets: Sent =  " + std::to_string(PROBES) + ", Received = " + std::to_string(m_received) +
        ", Lost = " + std::to_string(PROBES - m_received));
    m_lines.push_back("Approximate round trip times in milli-seconds:");
    // With no reply this reads "Minimum = ms, Maximum = ms, Average = 0ms".
    m_lines.push_back("\tMinimum = " + optionalText(m_minimum) + "ms, Maximum = " + optionalText(m_maximum) +
        "ms, Average = " + std::to_string(m_average) + "ms");
}

}  // namespace ostrel::console
