// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up defaults of the global settings; see GlobalSettings.h.
#include "GlobalSettings.h"

namespace ostrel::core {

// Built on the first call and shared by reference afterwards, so callers that want to change the
// list need their own copy.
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
    // Fills indexes 0 to 4, which are slots 1 to 5; the other 45 slots stay empty.
    for (size_t i = 0; i < BUILT_IN_DNS_MASKS.size(); ++i)
        s.DNSMasks[i] = BUILT_IN_DNS_MASKS[i];
    // The assignment copies, so later edits to these settings leave the shared list alone.
    s.PageExtensions = defaultPageExtensions();
    return s;
}

}  // namespace ostrel::core
