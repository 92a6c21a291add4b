// SPDX-License-Identifier: GPL-3.0-or-later
// SiteRecord: one web site the monitor watches, as the sites file stores it plus the run-time
// state the scanner, the decoder and the windows keep for it. Plain data: no I/O here; the sites
// file is read and written by SitesFile.h. Fields keep the system's names; the comment after a
// field names its key in the sites file, and fields without one are run-time only (never written).
#pragma once

#include "StoredPassword.h"

#include "values/Date.h"

#include <cstdint>
#include <string>

namespace ostrel::core {

struct SiteRecord {
    int32_t RuleCount = 0;            // alert rules of the site in the rule table
    int64_t LastReadPos = 0;          // LastReadPos: next byte to read, 0 = from the start
    int64_t LastReadPosDay = 0;       // LastReadPosDay: position after the first line of the day
    int64_t ResumePos = 0;            // where the previous run stopped while today is re-read
    std::string LastFields;           // LastFields: the last "#Fields:" line of the log
    values::Date LastReadDateTime;    // LastReadDateTime: log time reached by the latest scan
    values::Date LastScanTime;        // when the latest scan ended
    values::Date LastFileCheck;       // when the newest log file was last looked for
    bool Rereading = false;           // the current scan re-reads today's part
    bool RecoverDay = false;          // the first scan re-reads today whatever its size (after a crash)
    int64_t UncertainTo = 0;          // lines ending up to here may be partly stored by an earlier run
    bool HasFieldsLine = false;       // LastFields holds a fields line
    bool Scanning = false;            // a scan of the site is running
    bool Asleep = false;              // inside its sleep window
    bool SleepMode = false;           // SleepMode: sleeps daily between SleepStart and SleepEnd
    values::Date SleepStart;          // SleepStart: time of day
    values::Date SleepEnd;            // SleepEnd: time of day
    bool Paused = false;              // Paused
    int32_t RetryCount = 0;           // consecutive failed scans
    std::string StatusText;           // status shown for the site
    bool LookForNewest = false;       // the next scan first looks for a newer log file
    int32_t Frequency = 0;            // Frequency: seconds between scans
    std::string Name;                 // the section name; unique among the sites
    int16_t Type = 0;                 // Type: log format 0 to 5
    bool Unix = false;                // Unix: lines end with LF alone
    bool OutgoingLog = false;         // the log format records outgoing requests
    std::string Separator;            // field separator of the log format
    std::string LastLogFile;          // LastLogFile: the log file being read
    int32_t LogFileSize = 0;          // its size when chosen
    std::string Mask;                 // Mask: file-name pattern; "*.LOG" when read empty
    int16_t SelectMethod = 0;         // SelectMethod: how the current log file is chosen
    bool IncludeQuery = false;        // IncludeQuery: keep query strings of requests
    bool FTP = false;                 // FTP: the log files are fetched over FTP
    std::string FTPPartialLine;       // unterminated line carried between received chunks
    std::string FTPDomain;            // FTPDomain
    std::string FTPUserName;          // FTPUserName
    std::string FTPPassword;          // FTPPassword: clear in memory, protected in the file
    std::string FTPPath;              // FTPPath: remote folder
    std::string FTPRemoteFile;        // remote file chosen by the latest listing
    values::Date FTPRemoteTime;       // listing time of that file
    int64_t FTPRemoteSize = 0;        // its size
    bool FTPCreated = false;          // the site's FTP connection exists
    bool FTPPassive = false;          // FTPPassive
    bool FTPTransferRunning = false;  // a transfer is running
    bool FTPListing = false;          // a directory listing is running
    std::string Folder;               // Folder: log folder, or ";"-separated folders of a cluster
    bool Cluster = false;             // Cluster: the logs lie in several folders
    int32_t FolderCount = 0;          // cluster records of the site
    int32_t TotalVisitors = 0;        // since the program started
    int32_t TotalAlerts = 0;
    int32_t TotalSpiders = 0;
    int32_t TotalExceptions = 0;
    int32_t DayVisitors = 0;  // today's counts (day summary)
    int32_t DayAlerts = 0;
    int32_t DaySpiders = 0;
    int32_t DayExceptions = 0;
    int32_t DayDownloads = 0;
    int32_t CurrentVisitors = 0;      // visitors with an open visit now
    int32_t VisitorsAtScanStart = 0;  // CurrentVisitors when the scan began
    int32_t PeakVisitors = 0;         // highest CurrentVisitors today
    std::string Exclude;              // Exclude: addresses to ignore, ";"-separated
    std::string ExcludePages;         // ExcludePages: pages to ignore, ";"-separated
    std::string Domain;               // Domain: the site's domain name
    std::string HomePage;             // HomePage: default page name(s)
    bool LiveHits = false;            // hits are live, so notifications may run
    std::string LastIP;               // LastIP: address of the last ended visit
    std::string LastPage;             // its last page
    values::Date LastTime;            // LastTime: its last hit time
    bool Deleted = false;             // removed by the user: not scanned, not written
    int32_t ScanCount = 0;            // scans since start, 1 for the first
    int32_t HitCount = 0;             // hits counted since start
    bool WebAccess = false;           // WebAccess: offered by the web access
    std::string WebUserName;          // WebUserName
    std::string WebPassword;          // WebPassword: clear in memory, protected in the file
    std::string WebLogo;              // WebLogo
    bool WebReferrers = false;        // WebReferrers: True for a site read from the file unless its key says not
    bool UseLocalTime = false;        // UseLocalTime: the log times are local times
    values::Date NoVisitorsSince122;  // start of the no-visitor period for exception 122
    values::Date NoVisitorsSince123;  // the same for exception 123
    int16_t ExPagesLimit = 0;         // thresholds copied from exception types 131, 130, 133, 161, 134
    int16_t ExMinutesLimit = 0;
    int16_t ExReturnsLimit = 0;
    int16_t Ex404Limit = 0;
    int16_t ExPageMinutesLimit = 0;
    bool IdleSwept = false;          // the idle sweep ended a visit of the site
    bool Touch = false;              // Touch: check the site's availability
    int16_t TouchEvery = 0;          // TouchEvery: minutes between checks
    std::string TouchPage;           // TouchPage: page requested by the check
    bool TouchFailed = false;        // the latest check failed
    values::Date NextTouchTime;      // when the next check is due
    std::string EmailAddress;        // EmailAddress: the site's own notification address(es)
    bool EmailGlobalAlso = false;    // EmailGlobalAlso: also send to the global address
    std::string PendingEmailText;    // notification texts waiting for the site's address
    bool EmailDailyReport = false;   // EmailDailyReport: mail a daily report
    bool EmailNoExceptions = false;  // EmailNoExceptions: no mail or SMS for exceptions
    int32_t AlertFilter = 0;         // alert rule shown in the alerts grid, 0 for all
    int32_t ExceptionFilter = 0;     // exception type shown, 0 for all
    bool AutoArchive = false;        // AutoArchive: take part in the daily archiving
    PasswordSeal FTPPasswordSeal;    // the stored forms of the two passwords (StoredPassword.h)
    PasswordSeal WebPasswordSeal;

    bool operator==(const SiteRecord&) const = default;
};

}  // namespace ostrel::core
