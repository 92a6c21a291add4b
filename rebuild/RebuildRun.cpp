// SPDX-License-Identifier: GPL-3.0-or-later
// See RebuildRun.h.
#include "RebuildRun.h"

#include "ArchiveExtract.h"
#include "RebuildEngine.h"
#include "RebuildFolder.h"

#include "core/WildcardMatch.h"
#include "core/visits/VisitTables.h"
#include "engine/scan/LogFileScanner.h"
#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace ostrel::rebuild {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string text)
{
    // The characters go through unsigned char because tolower is undefined for negative values,
    // which bytes above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

/// A site's log folders: its one folder, or each of a site whose logs lie in several.
std::vector<fs::path> siteFolders(const core::SiteRecord& site)
{
    std::vector<fs::path> folders;
    if (!site.Cluster) {
        folders.emplace_back(site.Folder);
        return folders;
    }
    // Splits at semicolons and drops empty parts: "/a; /b;" gives "/a" and "/b". After the last
    // semicolon start equals the text's length, which the loop condition still admits; the empty
    // remainder is skipped and the loop ends.
    size_t start = 0;
    while (start <= site.Folder.size()) {
        const size_t end = site.Folder.find(';', start);
        const std::string folder(values::trim(
            std::string_view(site.Folder).substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (!folder.empty())
            folders.emplace_back(folder);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return folders;
}

/// The archive of a folder, whatever the case of its name; empty when there is none.
fs::path findArchive(const fs::path& folder)
{
    std::error_code code;
    // With the error code passed in, a folder that cannot be opened yields an empty iteration
    // instead of an exception. If two names differ only in case, the first one the system lists is
    // taken.
    for (const auto& entry : fs::directory_iterator(folder, code))
        if (entry.is_regular_file(code) && lower(entry.path().filename().string()) == "archive.zip")
            return entry.path();
    return {};
}

LogFile describe(const fs::path& path)
{
    LogFile file;
    file.Name = path.filename().string();
    file.path = path;
    struct stat info;
    // When stat fails the file stays in the list with Size at -1, which sizeText() shows as
    // "Unknown".
    if (::stat(path.c_str(), &info) == 0) {
        file.Size = int64_t(info.st_size);
        file.Modified = values::Date::fromTimePoint(std::chrono::system_clock::from_time_t(info.st_mtime));
    }
    return file;
}

void sortByName(std::vector<LogFile>& files)
{
    // The sort is stable, so names that differ only in case keep the order they came in.
    std::stable_sort(
        files.begin(), files.end(), [](const LogFile& a, const LogFile& b) { return lower(a.Name) < lower(b.Name); });
}

}  // namespace

RebuildRun::RebuildRun(RebuildParts parts, RebuildView view) : m_parts(std::move(parts)), m_view(std::move(view)) {}

RebuildRun::~RebuildRun() = default;

std::vector<LogFile> RebuildRun::listLogFiles(const fs::path& folder, const std::string& mask)
{
    std::vector<LogFile> files;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened gives the same empty list as one without matching files.
    if (!dir)
        return files;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Hidden files are no logs, and the archive is read through its entries.
        if (name.empty() || name[0] == '.' || lower(name) == "archive.zip")
            continue;
        if (!core::WildcardMatch(name, mask, core::WildcardRules::FileMask))
            continue;
        std::error_code code;
        if (!fs::is_regular_file(folder / name, code))
            continue;
        files.push_back(describe(folder / name));
    }
    ::closedir(dir);
    sortByName(files);
    return files;
}

bool RebuildRun::cancelled()
{
    // Polls the view and remembers its first "stop": from then on yield is not called again and
    // the answer stays true. Without a yield callback the run cannot be cancelled. Code that must
    // not run window events reads m_cancelled directly.
    if (!m_cancelled && m_view.yield && !m_view.yield())
        m_cancelled = true;
    return m_cancelled;
}

bool RebuildRun::fail(std::string_view label, const std::string& text)
{
    // The text is kept for the result box as well as logged. The result is always false so that
    // callers can return it or assign it to ok in one statement; a later failure replaces the
    // earlier text.
    m_failure = text;
    (void)m_parts.errorsLog.ReportError(label, {values::ERR_DEVICE_IO, text});
    return false;
}

RebuildRun::Outcome RebuildRun::RunScan(bool reverseDns)
{
    const auto started = std::chrono::steady_clock::now();
    const fs::path dataFolder = m_parts.settings.DDFPath;
    // Leftovers of an earlier run are settled first, as begin() clears the folder.
    RebuildFolder folder(dataFolder);
    if (auto recovered = folder.recover(); !recovered) {
        fail("InitDatabase", recovered.error().message);
        return Outcome::Failed;
    } else if (!recovered->empty()) {
        m_parts.programLog.WriteProgramLog("otDBCreate: " + *recovered);
    }
    if (auto begun = folder.begin(); !begun) {
        fail("InitDatabase", begun.error().message);
        return Outcome::Failed;
    }

    // The engine gets a changed copy whose DDFPath is the rebuild folder, so its tables are
    // created there. m_parts.settings keeps the real data folder, which scanSite() needs for its
    // extraction folder and which is passed to the engine separately. The copy lives until after
    // the engine is reset below.
    core::GlobalSettings settings = m_parts.settings;
    settings.DDFPath = folder.folder().string() + "/";
    settings.ReverseDNS = reverseDns;
    // The callbacks use m_engine, which is assigned only when the constructor has returned, so the
    // engine must not call them while it is being constructed. In the first one cancelled() comes
    // before flushDue(), so no flush is started through it once the run is cancelled.
    m_engine = std::make_unique<RebuildEngine>(RebuildEngineParts{settings, m_parts.exTypes, m_parts.countries,
        m_parts.robots, m_parts.programLog, m_parts.branding, m_parts.clock, m_parts.programFolder,
        m_parts.systemTimeOffsetSeconds, dataFolder, [this] { return !cancelled() && m_engine->flushDue(); },
        [this](int64_t position) {
            if (m_view.fileProgress)
                m_view.fileProgress(position);
        },
        [this] { (void)waitForLookups(); }});
    if (m_view.stepText)
        m_view.stepText("Initializing....");
    bool ok = m_engine->open();
    if (!ok)
        fail("CreateDatabase", "The new tables cannot be created in " + folder.folder().string());

    // Site numbers count from 1: index 0 is site 1. The loop ends at the first site that fails, or
    // when the view asks to stop.
    for (size_t i = 0; ok && i < m_parts.sites.Sites.size() && !cancelled(); ++i)
        ok = scanSite(int32_t(i + 1));

    // Only a run with reverse look-ups waits here. A cancel during the wait sets m_cancelled,
    // which the next step tests, since the returned value does not show it.
    if (ok && !m_cancelled && reverseDns)
        ok = waitForLookups();
    if (ok && !m_cancelled) {
        // The stored records are counted while the tables are still open and before finish(),
        // because refusedInserts() reads them through the engine's database.
        m_statistics.RefusedInserts = refusedInserts();
        (void)m_engine->finish();
        // Any refusal since the run began, also one a later flush no longer reports.
        if (const int32_t status = m_engine->refusedStatus(); status != 0)
            ok = fail("CloseDatabase",
                "The new tables refuse writes (status " + std::to_string(status) +
                    "; is the data folder's disk full?)");
    }
    // The counters are copied before the engine is destroyed, for cancelled and failed runs as
    // well.
    m_statistics.LinesRead = m_engine->linesRead();
    m_statistics.VisitsAdded = m_engine->visitsAdded();
    m_statistics.PagesAdded = m_engine->pagesAdded();
    m_statistics.ExceptionsAdded = m_engine->exceptionsAdded();
    // The tables are closed before commit() syncs and renames their files, so that nothing is
    // written to them after the sync.
    m_engine->close();
    m_engine.reset();

    // The flag is tested again because a callback may have set it during finish().
    if (ok && !m_cancelled) {
        if (auto committed = folder.commit(); !committed)
            ok = fail("Timer1", committed.error().message);
    }
    if (!ok || m_cancelled)
        folder.discard();
    // Records found missing do not change the outcome by themselves: they are logged here and
    // shown in the statistics text.
    if (m_statistics.RefusedInserts > 0)
        (void)m_parts.errorsLog.ReportError("CloseDatabase",
            {values::ERR_DEVICE_IO,
                std::to_string(m_statistics.RefusedInserts) + " records were refused by the new tables"});
    m_statistics.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Cancellation takes precedence over a failure. It cannot hide a finished swap, because
    // commit() is not reached once m_cancelled is set and does not poll the view.
    if (m_cancelled)
        return Outcome::Cancelled;
    return ok ? Outcome::Finished : Outcome::Failed;
}

// Returns false only when the tables refuse writes, which ends the whole run. A skipped site, one
// without files and a cancel all return true; RunScan() tells the cancel apart by m_cancelled.
bool RebuildRun::scanSite(int32_t siteNumber)
{
    const core::SiteRecord& site = m_parts.sites.site(siteNumber);
    if (site.FTP || site.Deleted)
        return true;
    if (m_view.siteCaption)
        m_view.siteCaption("Scanning Site: " + site.Name);
    if (m_view.fileList)
        m_view.fileList({});
    if (cancelled())
        return true;

    // The site's archived logs go to the data folder's Temp/, never into the log folder, and
    // leave it again however the site's reading ends.
    const fs::path temp = fs::path(m_parts.settings.DDFPath) / TEMP_FOLDER;
    std::error_code code;
    // Clears what an earlier run may have left, so old extracts cannot mix with this site's.
    fs::remove_all(temp, code);
    std::vector<fs::path> extracted;
    // Its destructor covers every return below. It holds references, so it sees the files added to
    // extracted later, and it is declared after both objects it refers to, so it is destroyed
    // before them. The folder is removed with remove, not remove_all, and so goes only if it is
    // empty.
    struct Cleanup {
        const fs::path& folder;
        std::vector<fs::path>& files;
        ~Cleanup()
        {
            std::error_code ignored;
            for (const fs::path& file : files)
                fs::remove(file, ignored);
            fs::remove(folder, ignored);
        }
    } cleanup{temp, extracted};

    std::vector<LogFile> files;
    for (const fs::path& folder : siteFolders(site)) {
        std::vector<LogFile> folderFiles = listLogFiles(folder, site.Mask);
        if (const fs::path archive = findArchive(folder); !archive.empty()) {
            fs::create_directories(temp, code);
            if (m_view.statusText)
                m_view.statusText("Moving Files Out Of The Archive:");
            if (m_view.archiveProgress)
                m_view.archiveProgress(0);
            // The callback's result tells the extraction whether to go on, so a long archive can
            // be cancelled between reports.
            const ExtractResult result = extractArchive(archive, temp, [this](const std::string& name, int percent) {
                if (m_view.archiveProgress)
                    m_view.archiveProgress(percent);
                if (m_view.statusText && !name.empty())
                    m_view.statusText("Moving Files Out Of The Archive: " + name);
                return !cancelled();
            });
            // Recorded before the cancel test below, so that files extracted up to a cancel are
            // removed too.
            extracted.insert(extracted.end(), result.files.begin(), result.files.end());
            for (const std::string& problem : result.problems)
                (void)m_parts.errorsLog.ReportError("UnZipArchive", {values::ERR_PATH_ACCESS, problem});
            if (m_cancelled)
                return true;
            // The mask is applied only after extraction; entries that do not match are left out of
            // the scan but still cleaned up.
            for (const fs::path& file : result.files)
                if (core::WildcardMatch(file.filename().string(), site.Mask, core::WildcardRules::FileMask))
                    folderFiles.push_back(describe(file));
            // The folder's own files and the archive's are merged into one name order. With
            // several folders, each is sorted by itself and they follow one another in the site's
            // order.
            sortByName(folderFiles);
            if (m_view.statusText)
                m_view.statusText("");
        }
        files.insert(files.end(), folderFiles.begin(), folderFiles.end());
    }
    // Sent before the first fileBegins, whose row is an index into this list.
    if (m_view.fileList)
        m_view.fileList(files);
    // A site without files is reported and passed over; the run goes on with the next one.
    if (files.empty()) {
        m_parts.prompter.show(
            {m_parts.branding.AppTitle, "No log files were found for site: " + site.Name + " in " + site.Folder,
                platform::PromptButtons::Ok, platform::PromptIcon::Exclamation});
        return true;
    }

    std::vector<core::AlertRule> rules;
    // The engine is handed one site at a time, so the rules kept for it are renumbered: a rule of
    // site 3 goes in with Site 1. The loop takes copies, which leaves the shared site table
    // unchanged.
    for (core::AlertRule rule : m_parts.sites.AlertRules)
        if (rule.Site == siteNumber) {
            rule.Site = 1;
            rules.push_back(std::move(rule));
        }
    m_engine->beginSite(site, rules);
    for (size_t row = 0; row < files.size(); ++row) {
        const LogFile& file = files[row];
        if (m_view.stepText)
            m_view.stepText(file.path.string());
        if (m_view.fileBegins)
            m_view.fileBegins(row, file.Size);
        if (cancelled())
            return true;
        int errorNumber = 0;
        const bool read = m_engine->readFile(file.path, errorNumber);
        // An unreadable file is logged and the scan goes on with the next file; only refused
        // writes stop the run.
        if (!read)
            (void)m_parts.errorsLog.ReportError("ReadLogFile",
                {values::ERR_PATH_ACCESS, file.path.string() + " cannot be read: " + std::strerror(errorNumber)});
        if (m_engine->refusedStatus() != 0)
            return fail("ReadLogFile",
                "The new tables refuse writes (status " + std::to_string(m_engine->refusedStatus()) +
                    "; is the data folder's disk full?)");
        // Reads the flag without polling: a cancel noticed by the engine's callback during
        // readFile() is already recorded in it.
        if (m_cancelled)
            return true;
        // A file that could not be read says so in errors.log alone.
        if (read && !m_engine->fieldsKnown())
            m_parts.prompter.show({m_parts.branding.AppTitle,
                engine::noFieldsLineText(site.Name, m_parts.branding.AppTitle) +
                    std::string(engine::NO_FIELDS_LINE_QUESTION),
                platform::PromptButtons::Ok, platform::PromptIcon::Exclamation});
        m_engine->endFile();
    }
    m_engine->endSite();
    // Shown just before the return, when the cleanup object's destructor deletes the extracted
    // files.
    if (m_view.statusText && !extracted.empty())
        m_view.statusText("Removing Tempory Files");
    return true;
}

// Called at the end of the run and also by the engine through its callback. It returns true when
// the look-ups are done, when DNS_WAIT runs out and when the run is cancelled, so true does not
// mean that none are pending.
bool RebuildRun::waitForLookups()
{
    if (m_engine->pendingLookups() == 0)
        return true;
    if (m_view.statusText)
        m_view.statusText("Paused While Resolving DNS");
    // A steady clock is used so that a change of the system time neither shortens nor extends the
    // wait.
    const auto until = std::chrono::steady_clock::now() + DNS_WAIT;
    while (m_engine->pendingLookups() > 0 && std::chrono::steady_clock::now() < until && !cancelled()) {
        // The completions arrive through the event loop.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        if (m_view.pendingDns)
            m_view.pendingDns(m_engine->pendingLookups());
    }
    if (m_view.statusText)
        m_view.statusText("");
    return true;
}

// Compares what the engine counted as added with what the tables hold after a flush. With 500
// visits counted and 497 stored, 3 are missing. Each table's difference is held at zero or above,
// so a surplus in one cannot hide a loss in another.
int64_t RebuildRun::refusedInserts()
{
    core::VisitDatabase& db = m_engine->database();
    (void)m_engine->flush();
    const int64_t visits = db.TBVISITS.TotalRecords();
    const int64_t pages = db.TBPG.TotalRecords();
    const int64_t exceptions = db.TBEXP.TotalRecords();
    const int64_t missing = std::max<int64_t>(0, m_engine->visitsAdded() - visits) +
        std::max<int64_t>(0, m_engine->pagesAdded() - pages) +
        std::max<int64_t>(0, m_engine->exceptionsAdded() - exceptions);
    return missing;
}

// Units are decimal and the limits belong to the smaller unit: 10000 gives " 10000Bytes", 1000000
// gives "1000K" and 1500000 gives "1.50Mb". Only the byte form begins with a space.
std::string RebuildRun::sizeText(int64_t size)
{
    if (size < 0)
        return "Unknown";
    if (size <= 10000)
        return " " + std::to_string(size) + "Bytes";
    if (size <= 1000000)
        return values::Format(double(size) / 1000.0, "###") + "K";
    return values::Format(double(size) / 1000000.0, "###.00") + "Mb";
}

std::string RebuildRun::statisticsText(const RebuildStatistics& s, bool reverseDns)
{
    // Halves go to the even neighbour, as the run-time's rounding does.
    const auto even = [](double value) { return int64_t(std::nearbyint(value)); };
    std::string timeText;
    // The unrounded value chooses the form, so 59.7 seconds reads " 60 Seconds" and not one
    // minute.
    if (s.seconds < 60) {
        timeText = " " + std::to_string(even(s.seconds)) + " Seconds";
    } else {
        // Minutes come from the rounded total so that the remainder never shows as 60: 119.6
        // rounds to 120, which gives 2 minutes, and the remaining -0.4 rounds to 0.
        const int64_t minutes = even(s.seconds) / 60;
        timeText = " " + std::to_string(minutes) + " Minutes " +
            std::to_string(even(s.seconds - 60.0 * double(minutes))) + " seconds";
    }
    const int64_t whole = even(s.seconds);
    // Uses the rounded seconds: 1000 lines in 2.5 seconds are divided by 2 and give 500. A run of
    // half a second or less rounds to 0, and the test avoids a division by zero.
    const int64_t rate = whole == 0 ? 0 : s.LinesRead / whole;
    std::string text = "Scan Complete. \r\n\r\nScanned " + std::to_string(s.LinesRead) + " lines";
    // With reverse look-ups the time and rate are left out, since the elapsed time then includes
    // waiting for DNS.
    if (!reverseDns)
        text += " in" + timeText + "\r\n" + std::to_string(rate) + " lines per second.";
    else
        text += ".";
    text += "\r\n\r\n" + std::to_string(s.VisitsAdded) + " visit records added.\r\n" + std::to_string(s.PagesAdded) +
        " page view records added.\r\n" + std::to_string(s.ExceptionsAdded) + " exception records added.\r\n";
    if (s.RefusedInserts > 0)
        text += std::to_string(s.RefusedInserts) + " records refused by the tables (see errors.log).\r\n";
    return text;
}

}  // namespace ostrel::rebuild
