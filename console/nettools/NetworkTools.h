// SPDX-License-Identifier: GPL-3.0-or-later
// NetworkTools: the main window's way to the network tool windows. Each window is created on its
// first use (a window of its own, not owned by the main window, so it outlives no owner), kept
// afterwards, and shown again for every new visitor with the last lookup's
// contents until the next one.
#pragma once

#include "NetworkToolWindows.h"

#include <memory>
#include <string>

namespace ostrel::console {

/// What the windows need of the monitor.
struct NetworkToolParts {
    TraceHops::LookupDNS lookupDNS;    ///< the visit tables' stored host names
    std::function<bool()> reverseDNS;  ///< the ReverseDNS setting: trace routes name their hops
    platform::Prompter& prompter;
    const uikit::ImageList& images;
};

class NetworkTools {
public:
    explicit NetworkTools(NetworkToolParts parts) : m_parts(std::move(parts)) {}
    ~NetworkTools();

    /// "miWhois": the host name of the selected row.
    frmWhoIs& showWhois(const std::string& hostName);
    /// "miTracert": the visitor key of the selected row.
    frmTracert& showTracert(const std::string& visitorKey);
    /// "miPing": the visitor key of the selected row.
    frmPing& showPing(const std::string& visitorKey);

private:
    NetworkToolParts m_parts;
    std::unique_ptr<frmWhoIs> m_whois;
    std::unique_ptr<frmTracert> m_tracert;
    std::unique_ptr<frmPing> m_ping;
};

}  // namespace ostrel::console
