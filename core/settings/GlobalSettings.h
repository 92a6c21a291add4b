// SPDX-License-Identifier: GPL-3.0-or-later
// GlobalSettings: the monitor's program-wide settings, one member per key of SETTINGS.INI and
// named after it, with the built-in defaults that hold when a key is absent. A plain object the
// wiring class owns and passes to whoever reads a setting; SettingsFile.h reads and writes it.
// Passwords are clear here; only the file holds them protected.
#pragma once

#include "StoredPassword.h"

#include "values/Date.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::core {

struct GlobalSettings {
    static constexpr size_t MAX_DNS_MASKS = 50;
    static constexpr size_t MAX_PAGE_EXTENSIONS = 30;

    // In the order SETTINGS.INI lists them.
    int16_t InactivityMins = 10;  // minutes without a hit after which a visit ends
    bool ReverseDNS = true;       // look up host names of visitors
    std::string DDFPath;          // the data folder (from the registry, unless the file names one)
    std::string DefaultSound;     // sound file played for a new visitor
    bool NewVisitorSound = true;
    bool ChangeIconDuringScan = true;
    bool AutoHide = false;
    bool AutoArchive = false;      // start the archiving utility once a day
    int16_t AutoArchiveDays = 60;  // age in days from which log files are archived
    values::Date AutoArchiveTime = values::Date::fromTime(2, 0, 0);
    bool WebAccess = true;
    bool WebAccessControl = false;
    int32_t WebAccessPort = 8004;
    std::string WebLogo;
    std::string WebColBackColor = "#FFFFFF";
    std::string WebColButtonBorder = "#316AC5";
    std::string WebColButtonFace = "#E1E6E8";
    std::string WebColButtonHighlight = "#C1D2EE";
    std::string WebColDarkBorder = "#00138C";
    std::string WebColGrid = "#808080";
    std::string WebColGridBack = "#FFFFFF";
    std::string WebColGridHeader = "#ECE9D8";
    std::string WebColLiteBorder = "#1F77F6";
    std::string WebColTableHeading = "#2660DD";
    bool WebAccessLog = false;
    bool WebAccessEmail = false;
    bool WAPAccess = true;
    std::string WebUsername;
    std::string WebPassword;  // secret
    bool NoSpiders = false;   // drop the hits of spiders
    std::string EmailServer;
    std::string EmailUserName;
    std::string EmailPassword;  // secret
    std::string EmailSendTo;    // ";"-separated
    std::string EmailFrom;
    std::string EmailSubject;       // "Message From " + AppTitle by default
    int16_t EmailEvery = 2;         // mail-timer ticks between batched notification mails
    bool EmailDailyReport = false;  // kept and written back only
    bool SQLServer = false;
    std::string SQLServerName = "(local)";
    bool SQLServerAuth = true;
    std::string SQLServerUser;
    std::string SQLServerPass;  // secret
    int16_t SQLServerMins = 15;
    int16_t SMSConnect = 0;  // 0 TCP, other values poll file
    std::string SMSServerName = "localhost";
    int16_t SMSServerPort = 3339;
    std::string SMSFolder;
    int16_t NetAlertUDPPort = 20005;
    int32_t GMTBais = 0;  // offset added to log times when GMTBaisUseSystem is off
    bool GMTBaisUseSystem = true;

    /// Host-name masks of the DNS groups: slot n is DNSMasks[n - 1]; an empty slot holds none.
    std::array<std::string, MAX_DNS_MASKS> DNSMasks;
    /// Page extensions, lower case, without the dot; at most MAX_PAGE_EXTENSIONS.
    std::vector<std::string> PageExtensions;

    // The stored forms of the three passwords (StoredPassword.h); never written as keys.
    PasswordSeal WebPasswordSeal;
    PasswordSeal EmailPasswordSeal;
    PasswordSeal SQLServerPassSeal;

    bool operator==(const GlobalSettings&) const = default;
};

/// The DNS group masks of slots 1 to 5 before SETTINGS.INI is read: proxy and crawler farms
/// whose visitors change address from hit to hit.
inline constexpr std::array<std::string_view, 5> BUILT_IN_DNS_MASKS{
    "*.proxy.aol.com",
    "*.yahoo.net",
    "crawl-*.googlebot.com",
    "msnbot-*.search.msn.com",
    "crawl?.exabot.com",
};

/// The 18 page extensions used when SETTINGS.INI lists none, in their order.
const std::vector<std::string>& defaultPageExtensions();

/// The settings as start-up sets them before SETTINGS.INI is read: the member defaults, the
/// subject naming `appTitle`, the machine's UTC offset (seconds, east positive), the data folder
/// from the registry, the five default DNS masks and the 18 page extensions.
GlobalSettings defaultGlobalSettings(std::string_view appTitle, int32_t utcOffsetSeconds, std::string ddfPath);

}  // namespace ostrel::core
