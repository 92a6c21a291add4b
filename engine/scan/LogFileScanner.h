// SPDX-License-Identifier: GPL-3.0-or-later
// LogFileScanner: follows each site's current log file. For one site at a time it chooses the
// file (newest by mask), reads what was written since the last scan and hands every complete line
// to the line sink, keeping the read positions in the site record. It notices rotation (a new
// file under the same name, a truncated file) and reads the rotated file's unread lines first. It
// never decodes a line itself and never touches the tables except through the host's flush.
//
// Site scan states:
//   idle -> scanning        ScanLogFile: Busy and Scanning set, file chosen and opened
//   scanning -> idle        EndScan (local file read to its end, or the FTP transfer's end)
//   scanning -> idle        failPath (no file, cannot open or read, no FTP connection)
//   scanning -> downloading ScanLogFile for an FTP site: Busy cleared, Scanning kept until
//                           the transfer's end calls EndScan
//   several folders         ScanCluster: one scanning -> idle round per folder
#pragma once

#include "LogLineSink.h"
#include "LogScanHost.h"
#include "LogScanState.h"

#include "core/ConsoleEvents.h"
#include "core/ProgramLog.h"
#include "core/grid/MainWindowState.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>

namespace ostrel::engine {

class LogFileReader;

/// What the scanner works with; all owned by the wiring class and outliving the scanner.
struct LogFileScannerContext {
    core::SiteTable& sites;
    core::MainWindowState& state;  ///< Busy, ServiceMode, Today
    const core::GlobalSettings& settings;
    core::ProgramLog& programLog;
    core::ConsoleEvents& console;  ///< AddTrace, AddLogEvent
    platform::Prompter& prompter;
    const platform::Clock& clock;
    LogScanHost& host;
    LogLineSink& sink;
    LogFtpSource* ftp = nullptr;  ///< none: FTP sites fail to connect
    std::string appTitle;
    int64_t systemTimeOffsetSeconds = 0;
};

/**
 * The log file scanner of the monitor. Built by the wiring class; runs on the main thread, one
 * scan at a time (Busy keeps the timers away while it lets the event loop run).
 */
/// The message of a scan that met no "#Fields:" line in a log whose columns only such a line names.
std::string noFieldsLineText(std::string_view siteName, std::string_view appTitle);
/// The question the message box adds to it.
inline constexpr std::string_view NO_FIELDS_LINE_QUESTION = " \r\n\r\nAre you sure this is a W3C Extended log file?";

class LogFileScanner {
public:
    /// A day larger than this is not re-read after a restart.
    static constexpr int64_t REREAD_LIMIT = 10'000'000;
    /// Notifications run at once during the re-read only when the part already handled before
    /// the restart is smaller than this; otherwise from the second scan on.
    static constexpr int64_t LIVE_REREAD_LIMIT = 5'000'000;
    static constexpr int LINES_PER_YIELD = 100;
    static constexpr int EMPTY_LINES_STOP = 50;
    static constexpr size_t FINGERPRINT_BYTES = 64;
    /// The start of a log that tells it from another file under its name: its first line or two,
    /// with the server's first time stamp.
    static constexpr size_t HEAD_BYTES = 256;

    explicit LogFileScanner(LogFileScannerContext context) : m_context(std::move(context)) {}

    /// Scans the site once (a local file), or starts its FTP download.
    void ScanLogFile(int32_t site);
    /// Scans every folder of a site whose logs lie in several folders.
    void ScanCluster(int32_t site);
    /// Reads one file of the site from its first byte to its end, its unterminated last line
    /// included, with the site's format and saved "#Fields:" text, as a first scan would: the
    /// rebuild's reading of old logs. No file choice, rotation or read position is kept. False
    /// when the file cannot be opened or read (errno in `errorNumber`); a stop asked by the host
    /// ends it early with true (stopped() tells).
    bool ScanWholeFile(int32_t site, const std::string& path, int& errorNumber);
    /// Finishes a scan: pictures, the missing-header warning, counters, flags.
    void EndScan(int32_t site);
    /// The file to follow (full path, or the remote name of an FTP site), empty when there is
    /// none; updates LogFileSize, LastFileCheck and LookForNewest.
    std::string LogFileName(int32_t site);

    /// The state of the site's scan in its current folder (the FTP transfer uses it too).
    LogScanState& scanState(int32_t site);
    /// Every site's scan state goes, as at a start: the sites read their logs again from their
    /// saved positions. Not while a scan runs.
    void forgetScanStates() { m_states.clear(); }
    /// One complete line of the site's log, read locally or downloaded: a "#Fields:" header
    /// rebuilds the column map, other comments and empty lines are passed over, any other line
    /// goes to the sink once the columns are known; the saved position then moves to
    /// scan.CurrentReadPos, whatever the decoder made of the line. False when the sink held the
    /// line for a day not yet begun (the position stays in front of it), or when the tables refuse
    /// writes (the line was not read, or not stored): the caller stops handing lines.
    [[nodiscard]] bool handLine(std::string_view line, int32_t site, LogScanState& scan);
    /// The followed file is no longer the one read so far (replaced, or rewritten in place; its
    /// bytes in front of the saved position differ from the scan's fingerprint): it is read from
    /// its start, and the program log says the file `what`.
    void readFromStart(int32_t site, LogScanState& scan, std::string_view what);
    /// The remote side of FTP sites, built after the scanner (it hands its lines back here).
    void setFtpSource(LogFtpSource* ftp) { m_context.ftp = ftp; }
    /// The last scan stopped early because the program is ending (the host said so).
    bool stopped() const { return m_stopped; }
    /// How often a long scan shows its progress (tests shorten it).
    void setProgressInterval(std::chrono::milliseconds interval) { m_progressInterval = interval; }
    /// The time an FTP site's transfer may take after its first scan (tests shorten it).
    void setFtpTimeout(std::chrono::seconds timeout) { m_ftpTimeout = timeout; }

private:
    bool chooseFile(int32_t site, LogScanState& scan);
    void applyFormat(int32_t site, core::SiteRecord& record, LogScanState& scan);
    void applyFieldsLine(int32_t site, std::string_view text, LogScanState& scan);
    void applyIncludeQuery(const core::SiteRecord& record, LogScanState& scan);
    void startDayReread(int32_t site, core::SiteRecord& record);
    bool scanLocal(int32_t site, LogScanState& scan);
    bool followRotation(int32_t site, LogScanState& scan, int fd);
    void followCutFile(int32_t site, LogScanState& scan, int fd, int64_t from, bool shorter);
    bool readNeighbourTail(int32_t site, LogScanState& scan,
        const std::function<bool(int fd, const struct stat& info)>& isIt, bool& found);
    bool readRotatedTail(int32_t site, LogScanState& scan);
    bool readCopiedTail(int32_t site, LogScanState& scan, int followedFd);
    bool readLines(int32_t site, LogScanState& scan, LogFileReader& reader, int64_t size, bool finished);
    void finishScan(int32_t site, core::SiteRecord& record, LogScanState& scan);
    void keepIdentity(core::SiteRecord& record, LogScanState& scan, int fd);
    void scanFtp(int32_t site, LogScanState& scan);
    void failPath(int32_t site, core::SiteRecord& record, int errorNumber);
    void waitForTables(core::SiteRecord& record);
    void reportNoFile(const core::SiteRecord& record);
    void logError(std::string_view text);
    int ownPicture(const core::SiteRecord& record) const;

    LogFileScannerContext m_context;
    /// Scan states by site and folder.
    std::map<std::pair<int32_t, std::string>, LogScanState> m_states;
    std::chrono::milliseconds m_progressInterval{1000};
    /// A later scan's FTP transfer has two minutes; the first scan's is not limited.
    std::chrono::seconds m_ftpTimeout{120};
    bool m_stopped = false;
    /// The running scan met a line of a day not yet begun and ends in front of it.
    bool m_held = false;
};

}  // namespace ostrel::engine
