// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up defaults of the global settings; see GlobalSettings.h.
#include "GlobalSettings.h"

namespace ostrel::core {

const std::vector<std::string>& defaultPageExtensions()
{
    static const std::vector<std::string> EXTENSIONS = {"htm", "asp", "html", "shtml", "txt", "cfm", "aspx", "php",
        "dll", "cgi", "exe", "bat", "vbs", "wml", "pl", "cab", "pdf", "zip"};
    return EXTENSIONS;
}

GlobalSettings defaultGlobalSettings(std::string_view appTitle, int32_t utcOffsetSeconds, std::string ddfPath)
{
    GlobalSettings s;
    s.DDFPath = std::move(ddfPath);
    s.EmailSubject = "Message From " + std::string(appTitle);
    s.GMTBais = utcOffsetSeconds;
    // Host names of four well-known search-engine spiders and of one large provider's proxies,
    // so their visitors fall into groups instead of filling the grid one address at a time.
    s.DNSMasks[0] = "*.googlebot.com";
    s.DNSMasks[1] = "*.search.msn.com";
    s.DNSMasks[2] = "*.crawl.yahoo.net";
    s.DNSMasks[3] = "*.ask.com";
    s.DNSMasks[4] = "*.proxy.aol.com";
    s.PageExtensions = defaultPageExtensions();
    return s;
}

}  // namespace ostrel::core
