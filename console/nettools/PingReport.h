// SPDX-License-Identifier: GPL-3.0-or-later
// PingReport: the lines of the ping window's list for one run of five probes: the heading, one
// line per probe, the statistics. Plain C++; the probes arrive from ProbeRun.
#pragma once

#include "IcmpProbe.h"

#include <optional>
#include <string>
#include <vector>

namespace ostrel::console {

class PingReport {
public:
    static constexpr int PROBES = 5;
    /// Data bytes of each echo request, as the heading and the reply lines show them.
    static constexpr int PACKET_SIZE = 32;

    /// Starts a run: clears the list and adds the heading.
    void begin(const std::string& host);
    /// Adds probe `number`'s line (1 to 5). A time-out is a line of its own; an answer counts.
    void add(int number, const ProbeResult& result);
    /// Adds the statistics.
    void finish();

    const std::vector<std::string>& lines() const { return m_lines; }
    int received() const { return m_received; }

private:
    std::string m_host;
    std::vector<std::string> m_lines;
    int m_received = 0;
    int m_average = 0;
    std::optional<int> m_minimum;
    std::optional<int> m_maximum;
};

}  // namespace ostrel::console
