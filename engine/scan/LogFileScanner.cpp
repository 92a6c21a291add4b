// SPDX-License-Identifier: GPL-3.0-or-later
// LogFileScanner: choosing, opening and reading a site's log file; see the header for the states.
#include "LogFileScanner.h"

#include "LogFileReader.h"
#include "LogFormat.h"

#include "core/WildcardMatch.h"
#include "core/grid/GridPictures.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ostrel::engine {

namespace {

std::string withSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace

LogScanState& LogFileScanner::scanState(int32_t site)
{
    auto& scan = m_states[{site, m_context.sites.site(site).Folder}];
    scan.site = site;
    return scan;
}

int LogFileScanner::ownPicture(const core::SiteRecord& record) const
{
    if (record.OutgoingLog)
        return core::PICTURE_PROXY_SITE;
    return record.Cluster ? core::PICTURE_CLUSTER_SITE : core::PICTURE_SITE;
}

void LogFileScanner::logError(std::string_view text)
{
    if (m_context.state.ServiceMode)
        m_context.console.AddLogEvent(text, platform::EventLevel::Error);
    else
        m_context.programLog.WriteProgramLog(text);
}

std::string LogFileScanner::LogFileName(int32_t site)
{
    auto& record = m_context.sites.site(site);
    m_context.host.FlushDatabase();
    std::string result;
    if (record.FTP) {
        if (m_context.ftp)
            result = m_context.ftp->FTPGetFileName(site);
    } else {
        const std::string folder = withSlash(record.Folder);
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                if (core::WildcardMatch(entry->d_name, record.Mask, core::WildcardRules::FileMask))
                    names.emplace_back(entry->d_name);
            }
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end());
        std::string chosen;
        int64_t chosenSize = 0;
        struct timespec newest = {0, 0};
        for (const auto& name : names) {
            struct stat info;
            if (::stat((folder + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                continue;
            const bool later = info.st_mtim.tv_sec > newest.tv_sec ||
                (info.st_mtim.tv_sec == newest.tv_sec && info.st_mtim.tv_nsec >= newest.tv_nsec);
            // By date: the latest time, the later name when equal; otherwise the last name.
            if (record.SelectMethod != 0 || chosen.empty() || later) {
                chosen = name;
                chosenSize = info.st_size;
                newest = info.st_mtim;
            }
        }
        if (!chosen.empty()) {
            // A file now shorter than the saved position is dealt with when it is opened, after
            // the lines left in a rotated file are read.
            result = folder + chosen;
            record.LogFileSize = decltype(record.LogFileSize)(chosenSize);
        }
    }
    record.LastFileCheck = m_context.clock.now();
    record.LookForNewest = false;
    return result;
}

void LogFileScanner::applyFormat(int32_t site, core::SiteRecord& record, LogScanState& scan)
{
    record.Separator = " ";
    record.StatusText.clear();
    scan.columns = LogColumns{};
    if (const LogFormatRow* row = findLogFormat(record.Type)) {
        record.Separator = std::string(1, row->separator);
        if (row->preset) {
            row->preset(scan.columns);
            record.HasFieldsLine = true;
        }
        if (row->outgoing != LogFormatRow::Outgoing::Unchanged)
            record.OutgoingLog = row->outgoing == LogFormatRow::Outgoing::Yes;
    }
    applyIncludeQuery(record, scan);
    scan.SystemTimeOffsetSeconds = m_context.systemTimeOffsetSeconds;
    m_context.sink.beginScan(site, scan);
}

// The map of a "#Fields:" header, for the formats whose map comes from their headers; a fixed
// layout keeps its preset.
void LogFileScanner::applyFieldsLine(int32_t site, std::string_view text, LogScanState& scan)
{
    const auto& record = m_context.sites.site(site);
    const LogFormatRow* row = findLogFormat(record.Type);
    if (row && row->preset && !row->fieldsLinesReplacePreset)
        return;
    ParseFieldsLine(scan.columns, record.Type, text);
    applyIncludeQuery(record, scan);
    m_context.sink.fieldsLine(site, text, scan);
}

void LogFileScanner::applyIncludeQuery(const core::SiteRecord& record, LogScanState& scan)
{
    if (!record.IncludeQuery)
        scan.columns.ColUriQuery = -1;
}

// Step 11 of a scan: after a start, today's part of the log is read again so the day's
// visitors and counters are rebuilt; what the previous run handled raises nothing a second time.
// After a crash the day is read again whatever its size: the visits open when it happened are
// only in the log, and the lines since the last stored one must meet them.
void LogFileScanner::startDayReread(int32_t site, core::SiteRecord& record)
{
    if (record.ScanCount != 1)
        return;
    const bool today = record.LastReadDateTime.dateOnly() == m_context.state.Today.dateOnly();
    const bool reread = today && record.LastReadPosDay > 0 &&
        (record.RecoverDay || int64_t(record.LogFileSize) - int64_t(record.LastReadPosDay) < REREAD_LIMIT);
    if (reread) {
        record.ResumePos = record.LastReadPos;
        record.LastReadPos = record.LastReadPosDay;
        record.Rereading = true;
        if (int64_t(record.ResumePos) - int64_t(record.LastReadPosDay) < LIVE_REREAD_LIMIT)
            record.LiveHits = true;
    } else if (today && !record.Cluster) {
        // The counters of the part of the day read before the start are not rebuilt: the last
        // run's stored counts are carried on, or its close would write the day over with less.
        m_context.host.LoadDaySummary(site);
    }
    // A day read again after a crash says so when it reaches the stored lines (handLine).
    if (!record.Cluster && !(reread && record.RecoverDay))
        record.RecoverDay = false;
    record.LastReadPosDay = 0;
    m_context.console.AddTrace(site, "Started First Scan Of The Day");
}

void LogFileScanner::ScanLogFile(int32_t site)
{
    // The event loop runs inside a scan (boxes, yields, FTP waits) and may add sites, which moves
    // the records: the record is looked up again after each such call.
    auto* record = &m_context.sites.site(site);
    if (m_context.host.tablesRefuse()) {
        waitForTables(*record);
        return;
    }
    m_context.state.Busy = true;
    m_stopped = false;
    m_held = false;
    record->Scanning = true;
    LogScanState& scan = scanState(site);
    scan.FirstScanRunning = false;

    if (record->LastReadPos == 0 && record->ScanCount == 1) {
        if (!m_context.host.trayIconShown() && !m_context.state.ServiceMode && !record->Cluster)
            m_context.prompter.show({m_context.appTitle,
                "The log file for site: " + record->Name + " is about to be scanned for the first time.\r\n\r\n" +
                    "This could take several minutes depending on the size of your log file. This will take "
                    "longer than subsequent scans.",
                platform::PromptButtons::Ok, platform::PromptIcon::Information});
        record = &m_context.sites.site(site);
        scan.FirstScanRunning = true;
        m_context.host.ShowStatus("Scanning for the first time. Please wait.....");
    }
    record->VisitorsAtScanStart = record->CurrentVisitors;
    if (m_context.settings.ChangeIconDuringScan)
        m_context.host.setSitePicture(site, core::PICTURE_SCANNING);
    applyFormat(site, *record, scan);

    m_context.host.scanBegins();
    if (!chooseFile(site, scan))
        return;
    record = &m_context.sites.site(site);
    if (!record->LastFields.empty())
        applyFieldsLine(site, record->LastFields, scan);

    if (m_context.sites.site(site).FTP) {
        scanFtp(site, scan);
    } else if (scanLocal(site, scan)) {
        EndScan(site);
    } else {
        return;  // failPath (or, for a stop inside a rotated file, EndScan) has run
    }
    auto& after = m_context.sites.site(site);
    if (after.RetryCount > 0)
        m_context.programLog.WriteProgramLog(
            "The log file " + after.LastLogFile + " of site " + after.Name + " is read again");
    after.RetryCount = 0;
    m_context.state.Busy = false;
}

// Step 8: the file to read. False when the scan took the failure path.
bool LogFileScanner::chooseFile(int32_t site, LogScanState& scan)
{
    auto* record = &m_context.sites.site(site);
    if (record->LookForNewest) {
        const std::string name = LogFileName(site);
        if (name.empty() && m_context.host.stopRequested()) {
            m_stopped = true;  // the FTP listing was cut short by the stop
            EndScan(site);
            return false;
        }
        if (name.empty()) {
            reportNoFile(*record);
            record = &m_context.sites.site(site);
            if (record->FTP && m_context.ftp)
                m_context.ftp->FTPClose(site);
            record->StatusText = "No log files found in folder";
            failPath(site, *record, 0);
            return false;
        }
        if (name != record->LastLogFile) {
            // The file being left may still hold lines written since the last scan.
            if (!record->FTP && scan.inode != 0 && scan.file == record->LastLogFile && !readRotatedTail(site, scan))
                return false;
            record = &m_context.sites.site(site);
            if (m_stopped || m_held) {
                // The rest of the rotated file comes first at the next scan.
                record->LookForNewest = true;
                EndScan(site);
                return false;
            }
            record->LastReadPos = 0;
            record->LastReadPosDay = 0;
            scan.fingerprint.clear();
            scan.head.clear();
            scan.skippingLongLine = false;
        }
        record->LastLogFile = name;
        m_context.host.ShowCurrentLogFile();
    } else if (record->FTP) {
        if (!m_context.ftp || !m_context.ftp->FTPConnect(site)) {
            if (m_context.host.stopRequested()) {
                m_stopped = true;
                EndScan(site);
                return false;
            }
            logError("Error connecting to FTP site: " + record->FTPDomain);
            failPath(site, *record, 0);
            return false;
        }
    }
    return true;
}

void LogFileScanner::reportNoFile(const core::SiteRecord& record)
{
    if (m_context.state.ServiceMode) {
        m_context.console.AddLogEvent(record.FTP
                ? "No log file was found in the FTP path:" + record.FTPPath
                : "No log file was found in the folder:" + record.Folder + " Using mask:" + record.Mask,
            platform::EventLevel::Error);
        return;
    }
    if (record.FTP) {
        const std::string text = "No log file was found in the FTP folder:" + record.FTPPath + " [" + record.Mask + "]";
        m_context.prompter.show(
            {m_context.appTitle, text, platform::PromptButtons::Ok, platform::PromptIcon::Critical});
        m_context.programLog.WriteProgramLog(text);
        return;
    }
    m_context.prompter.show({m_context.appTitle,
        "No log file was found in the folder:" + record.Folder + " Using mask:" + record.Mask +
            "\r\n\r\nTry changing the File Mask setting in the Site Properties.",
        platform::PromptButtons::Ok, platform::PromptIcon::Critical});
    m_context.programLog.WriteProgramLog(
        "No log file was found in the folder: " + record.Folder + " using mask: " + record.Mask);
}

void LogFileScanner::scanFtp(int32_t site, LogScanState& scan)
{
    auto& record = m_context.sites.site(site);
    startDayReread(site, record);
    scan.CurrentReadPos = record.LastReadPos;
    if (m_context.ftp)
        m_context.ftp->startDownload(site, record.LastReadPos, scan.FirstScanRunning ? 0 : int(m_ftpTimeout.count()));
    auto& after = m_context.sites.site(site);  // the download may have run the event loop
    if (after.LastReadPosDay == 0)
        after.LastReadPosDay = after.LastReadPos;
}

// Steps 10 to 14 for a local file. False when the scan took the failure path.
bool LogFileScanner::scanLocal(int32_t site, LogScanState& scan)
{
    FileDescriptor file;
    file.fd = ::open(m_context.sites.site(site).LastLogFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) {
        failPath(site, m_context.sites.site(site), errno);
        return false;
    }
    if (!followRotation(site, scan, file.fd))
        return false;
    auto& record = m_context.sites.site(site);
    struct stat info;
    if (::fstat(file.fd, &info) != 0) {
        failPath(site, record, errno);
        return false;
    }
    record.LogFileSize = decltype(record.LogFileSize)(info.st_size);
    startDayReread(site, record);

    const int64_t start = record.LastReadPos > 0 ? int64_t(record.LastReadPos) - 1 : 0;
    scan.CurrentReadPos = record.LastReadPos;
    LogFileReader reader(file.fd, start, record.Unix, scan.skippingLongLine);
    if (!readLines(site, scan, reader, info.st_size, false))
        return false;
    scan.skippingLongLine = reader.skipping();
    keepIdentity(m_context.sites.site(site), scan, file.fd);
    return true;
}

bool LogFileScanner::handLine(std::string_view line, int32_t site, LogScanState& scan)
{
    if (m_context.host.tablesRefuse())
        return false;
    scan.lineHeld = false;
    if (!line.empty() && line.front() == '#') {
        if (auto text = FieldsLineText(line)) {
            applyFieldsLine(site, *text, scan);
            auto& record = m_context.sites.site(site);
            record.LastFields = std::move(*text);
            record.HasFieldsLine = true;
        }
    } else if (m_context.sites.site(site).HasFieldsLine && !line.empty()) {
        m_context.sink.SplitLine(line, site, scan);
        if (scan.lineHeld)
            return false;
    }
    // Each complete line is handed over once: the saved position moves past it whatever the
    // decoder made of it. (The record is looked up after the sink, which may add sites.)
    auto& record = m_context.sites.site(site);
    record.LastReadPos = decltype(record.LastReadPos)(scan.CurrentReadPos);
    if (record.ResumePos > 0 && record.LastReadPos >= record.ResumePos) {
        record.ResumePos = 0;
        if (record.RecoverDay && !record.Cluster) {
            record.RecoverDay = false;
            m_context.programLog.WriteProgramLog("Site " + record.Name +
                ": the day is read again up to the last line stored before the crash; new lines from there");
        }
    }
    if (record.UncertainTo > 0 && record.LastReadPos > record.UncertainTo)
        record.UncertainTo = 0;
    return m_context.host.lineStored(scan.catchingUp());
}

// The read loop. `finished`: the file is no longer written, so its unterminated last line is
// complete too. False when a read failed (the failure path has run).
bool LogFileScanner::readLines(int32_t site, LogScanState& scan, LogFileReader& reader, int64_t size, bool finished)
{
    using Clock = std::chrono::steady_clock;
    auto lastProgress = Clock::now();
    int emptyLines = 0;
    int lineCount = 0;
    std::string_view line;
    bool cut = false;
    bool fileStart = reader.offset() == 0;
    if (size - reader.offset() > LogScanState::CATCH_UP_BYTES)
        m_context.host.catchUpBegins();
    for (;;) {
        const int64_t lineStart = reader.offset() + 1;
        const auto next = reader.GetNextLine(line, cut);
        if (next == LogFileReader::Next::Error) {
            failPath(site, m_context.sites.site(site), reader.errorNumber());
            return false;
        }
        if (next == LogFileReader::Next::End)
            break;
        if (cut)
            m_context.programLog.WriteProgramLog("A line longer than " + std::to_string(LogFileReader::MAX_LINE) +
                " bytes was cut in " + m_context.sites.site(site).LastLogFile + " at position " +
                std::to_string(scan.CurrentReadPos));
        // A UTF-8 byte-order mark written by some editors and tools would hide a header line.
        constexpr std::string_view BOM = "\xEF\xBB\xBF";
        if (fileStart && line.substr(0, BOM.size()) == BOM)
            line.remove_prefix(BOM.size());
        fileStart = false;
        scan.LineStartPos = lineStart;
        scan.CurrentReadPos = reader.offset() + 1;
        scan.BytesAhead = size - reader.offset();
        if (!handLine(line, site, scan)) {
            // A line held for a day not yet begun waits for the roll-over; with the tables
            // refusing writes the position is back at the last stored line.
            m_held = !m_context.host.tablesRefuse();
            return true;
        }
        emptyLines = line.empty() ? emptyLines + 1 : 0;
        if (emptyLines >= EMPTY_LINES_STOP)
            return true;  // the rest is read by the next scans
        if (++lineCount == LINES_PER_YIELD) {
            lineCount = 0;
            const auto now = Clock::now();
            if (now - lastProgress >= m_progressInterval && size > 0) {
                lastProgress = now;
                m_context.host.showScanProgress(site, int(reader.offset() * 100 / size));
            }
            if (!m_context.host.processEvents()) {
                m_stopped = true;
                return true;
            }
        }
    }
    scan.BytesAhead = 0;
    if (finished && !reader.tail().empty() && !reader.skipping()) {
        scan.LineStartPos = reader.offset() + 1;
        scan.CurrentReadPos = reader.offset() + int64_t(reader.tail().size()) + 1;
        if (!handLine(reader.tail(), site, scan))
            m_held = !m_context.host.tablesRefuse();
    }
    return true;
}

std::string noFieldsLineText(std::string_view siteName, std::string_view appTitle)
{
    return "The log file for site " + std::string(siteName) +
        " was scanned but no #Field definition lines were found so " + std::string(appTitle) +
        " cannot interpret the log file.";
}

void LogFileScanner::EndScan(int32_t site)
{
    auto& record = m_context.sites.site(site);
    LogScanState& scan = scanState(site);
    record.LastScanTime = m_context.clock.now();
    if (m_context.settings.ChangeIconDuringScan)
        m_context.host.setSitePicture(site, ownPicture(record));
    if (scan.FirstScanRunning && !record.HasFieldsLine) {
        const std::string text = noFieldsLineText(record.Name, m_context.appTitle);
        if (m_context.state.ServiceMode) {
            m_context.console.AddLogEvent(text + " ", platform::EventLevel::Error);
        } else {
            m_context.prompter.show({m_context.appTitle, text + std::string(NO_FIELDS_LINE_QUESTION),
                platform::PromptButtons::Ok, platform::PromptIcon::Exclamation});
            m_context.programLog.WriteProgramLog(text);
        }
        auto& after = m_context.sites.site(site);  // the box ran the event loop
        after.LastReadPos = 0;
        after.Paused = true;
        after.StatusText = "No #Field definition lines in log file";
    }
    finishScan(site, m_context.sites.site(site), scan);
}

void LogFileScanner::finishScan(int32_t site, core::SiteRecord& record, LogScanState& scan)
{
    m_context.sink.endScan(site, scan);
    // Until the next scan no line comes to store them.
    if (!m_context.host.scanStored())
        waitForTables(record);
    record.Scanning = false;
    // A stop before the day read again reached the stored lines keeps the mark: the positions
    // saved stay there, and what follows the lines read so far is not new.
    if (!(m_stopped && record.ResumePos > record.LastReadPos)) {
        record.Rereading = false;
        record.ResumePos = 0;
    }
    if (record.ScanCount > 1 && record.CurrentVisitors > record.PeakVisitors)
        record.PeakVisitors = record.CurrentVisitors;
    m_context.host.UpdateCounters(0);
    if (record.VisitorsAtScanStart != record.CurrentVisitors)
        m_context.host.UpdatePausedCaptions(site);
    record.VisitorsAtScanStart = record.CurrentVisitors;
    m_context.state.Busy = false;
    if (scan.FirstScanRunning)
        m_context.host.ShowStatus("");
    scan.FirstScanRunning = false;
}

void LogFileScanner::waitForTables(core::SiteRecord& record)
{
    record.StatusText = "Waiting: the tables refuse writes (is the data folder's disk full?); reading goes on "
                        "from the last stored line when they take writes again";
    record.LastScanTime = m_context.clock.now();
}

void LogFileScanner::failPath(int32_t site, core::SiteRecord& record, int errorNumber)
{
    m_context.sink.endScan(site, scanState(site));
    // The lines read before the failure are stored as at any scan's end.
    if (!m_context.host.scanStored())
        waitForTables(record);
    const std::string description = errorNumber ? std::strerror(errorNumber) : "";
    if (!record.FTPTransferRunning) {
        m_context.console.AddTrace(
            site, "ERROR:" + std::to_string(errorNumber) + " " + description + " " + record.LastLogFile);
        if (m_context.state.ServiceMode)
            m_context.console.AddTrace(site, "Check the Service has access to: " + record.Folder);
    }
    if (errorNumber > 0)
        record.StatusText = "Error: " + description + " - " + record.LastLogFile;
    // The trace is seldom on screen (never in a service): the program log says once why the site
    // stopped reading, and when it pauses.
    if (errorNumber > 0 && record.RetryCount == 0)
        m_context.programLog.WriteProgramLog(
            "The log file " + record.LastLogFile + " of site " + record.Name + " cannot be read: " + description);
    if (record.FTP && m_context.ftp)
        m_context.ftp->FTPClose(site);
    if (++record.RetryCount > 3 && !record.Paused) {
        record.Paused = true;
        m_context.programLog.WriteProgramLog(
            "Site " + record.Name + " is paused after " + std::to_string(record.RetryCount) + " failed scans in a row");
    }
    record.LastScanTime = m_context.clock.now();
    if (m_context.settings.ChangeIconDuringScan)
        m_context.host.setSitePicture(site, ownPicture(record));
    m_context.state.Busy = false;
    record.Scanning = false;
    m_context.host.ShowStatus("");
    m_context.host.UpdateCounters(0);
    m_context.host.UpdatePausedCaptions(site);
}

}  // namespace ostrel::engine
