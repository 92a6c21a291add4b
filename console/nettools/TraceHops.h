// SPDX-License-Identifier: GPL-3.0-or-later
// TraceHops: what the trace-route window shows: the host field taken from the visitor key, the
// stored host name, the hop grid (one row per hop, the host names filled in as they resolve), the
// status line and whether "Go" may be pressed. Plain C++ over the headless grid.
#pragma once

#include "core/grid/Grid.h"

#include <functional>
#include <string>
#include <string_view>

namespace ostrel::console {

class TraceHops {
public:
    /// The stored host name of an address ("" when none): the visit tables' LookupDNS.
    using LookupDNS = std::function<std::string(std::string_view address)>;

    explicit TraceHops(LookupDNS lookup);

    /// Loading for a visitor key ("site:address"; the address may itself hold colons).
    void load(std::string_view visitorKey);
    /// "Go": the trace of the host field starts; false when "Go" is not enabled.
    bool go();
    /// The host field was edited.
    void setHost(std::string host);

    /// A hop answered (milliseconds < 0 and an empty address: nobody answered in time).
    void hop(int number, const std::string& address, int milliseconds);
    void hopResolved(int number, const std::string& hostName);
    void error(const std::string& description);

    const std::string& host() const { return m_host; }
    const std::string& dnsName() const { return m_dns; }
    const std::string& status() const { return m_status; }
    bool goEnabled() const { return m_goEnabled; }
    core::Grid& grid() { return m_grid; }
    const core::Grid& grid() const { return m_grid; }

    /// One heading row, right-aligned hop and duration columns.
    static constexpr const char* GRID_FORMAT = ">Hop |>Duration | IP Address                   | DNS ";

private:
    void initGrid();

    LookupDNS m_lookup;
    core::Grid m_grid;
    std::string m_host;
    std::string m_dns;
    std::string m_status = "Click Go to start.";
    bool m_goEnabled = true;
};

/// The address part of a visitor key: the text after its first ":", the whole text without one.
std::string visitorAddress(std::string_view visitorKey);

}  // namespace ostrel::console
