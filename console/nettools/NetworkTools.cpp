// SPDX-License-Identifier: GPL-3.0-or-later
// NetworkTools: one window of each tool, shown for the visitor of the command.
#include "NetworkTools.h"

namespace ostrel::console {
namespace {

// Creates each tool window at its first request and reuses it afterwards, handing it the new host
// or visitor key and bringing it to the front.
template <typename Window>
Window& raise(Window& window)
{
    window.show();
    window.raise();
    window.activateWindow();
    return window;
}

}  // namespace

NetworkTools::~NetworkTools() = default;

frmWhoIs& NetworkTools::showWhois(const std::string& hostName)
{
    // The server list is read from the environment once, when the window is first created.
    if (!m_whois)
        m_whois = std::make_unique<frmWhoIs>(WhoisServers::fromEnvironment());
    m_whois->WhoisHost = hostName;
    raise(*m_whois);
    m_whois->WhoIsLookup();
    return *m_whois;
}

frmTracert& NetworkTools::showTracert(const std::string& visitorKey)
{
    if (!m_tracert)
        m_tracert = std::make_unique<frmTracert>(m_parts.lookupDNS, m_parts.reverseDNS, m_parts.images);
    // The key goes in before load(), which reads it.
    m_tracert->VisitorKey = visitorKey;
    m_tracert->load();
    return raise(*m_tracert);
}

frmPing& NetworkTools::showPing(const std::string& visitorKey)
{
    if (!m_ping)
        m_ping = std::make_unique<frmPing>(m_parts.lookupDNS, m_parts.prompter);
    m_ping->VisitorKey = visitorKey;
    // Without a ':' in the key, load() keeps the previous host.
    m_ping->load();
    return raise(*m_ping);
}

}  // namespace ostrel::console
