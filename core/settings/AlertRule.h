// SPDX-License-Identifier: GPL-3.0-or-later
// AlertRule: one alert rule of a site (who or what makes a new visitor an alert, and what the
// alert does). Plain data kept in the site table; read and written with the sites file
// (SitesFile.h). Matching is the engine's; the actions are the alert sender's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::core {

struct AlertRule {
    /// Entries each list of a rule may hold; a further one in the sites file is a bad line.
    static constexpr size_t MAX_LIST_ENTRIES = 50;

    int32_t Site = 0;               // number of the owning site (1 = first site)
    int16_t AlertNo = 0;            // AlertNo: number of the rule within its site, 1 upwards
    std::string Name;               // key "Alert": the rule's name
    bool AlertSound = false;        // AlertSound
    std::string AlertSoundFile;     // AlertSoundFile
    std::string AlertMessage;       // AlertMessage
    bool AlertEmail = false;        // AlertEmail
    std::string AlertEmailAddress;  // AlertEmailAddress
    bool AlertNetSend = false;      // AlertNetSend: send a network message
    std::string AlertNetSendUser;   // AlertNetSendUser: receiving computers or users
    bool AlertRunThis = false;      // AlertRunThis: run a program
    std::string AlertRun;           // AlertRun: the program
    // The four lists; their sizes are the system's DNSCount, WordCount, EngineCount, PageCount.
    std::vector<std::string> DNSMasks;  // "AlertDNS" + n: host-name patterns, lower case
    std::vector<std::string> Words;     // "AlertWORD" + n: referrer words, lower case
    std::vector<std::string> Engines;   // "AlertENGINE" + n: search-engine names
    std::vector<std::string> Pages;     // "AlertPage" + n: entry-page patterns
    bool AllEngines = false;            // "AlertENGINEALL" ("Y"/"N"): matches every search engine
    bool AlertEnabled = false;          // AlertEnabled
    int32_t AlertColor = 0;             // AlertColor: colour of the rule's rows (0x00BBGGRR)
    int32_t HitCount = 0;               // alerts raised by the rule today

    bool operator==(const AlertRule&) const = default;

    int32_t DNSCount() const { return int32_t(DNSMasks.size()); }
    int32_t WordCount() const { return int32_t(Words.size()); }
    int32_t EngineCount() const { return int32_t(Engines.size()); }
    int32_t PageCount() const { return int32_t(Pages.size()); }
};

}  // namespace ostrel::core
