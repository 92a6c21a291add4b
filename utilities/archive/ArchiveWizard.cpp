// SPDX-License-Identifier: GPL-3.0-or-later
// See ArchiveWizard.h. Pages: 1 the question (Next asks "Are you sure?"), 2 the run, 3 the
// result (Next is Finish). Back leads from 2 to 1 and from 3 to 2; after a run it stays off.
#include "ArchiveWizard.h"

#include "ArchiveSettings.h"
#include "ZipArchive.h"

#include "core/WildcardMatch.h"
#include "platform/FileNames.h"
#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace ostrel::archive {

namespace fs = std::filesystem;

namespace {

// Runs the archiving wizard without knowing its window: the click handlers move m_pages, and
// ArchiveNow() goes through the sites, Archive() through a site's folders and archiveFolder()
// through the files old enough. ZipAndDelete() adds one file, compares it with its entry and only
// then deletes it. pump() lets the window handle events in the middle of a run, so a click on
// Cancel arrives inside these calls and sets m_cancelled, which they check as they go on. A size
// that cannot be read is -1, shown as "Unknown" and counted as nothing.
int64_t sizeOf(const fs::path& file)
{
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    return ec ? -1 : int64_t(size);
}

/// The archive, its undo file and the temporary files beside it are never archive members themselves.
bool isArchiveFile(const std::string& name)
{
    // Tests the beginning of the name, so the undo file and temporary names made by adding a
    // suffix are caught too, in any case of letters.
    return values::startsWithNoCase(name, ArchiveWizard::ARCHIVE_NAME) ||
        values::startsWithNoCase(name, std::string(".") + ArchiveWizard::ARCHIVE_NAME);
}

}  // namespace

ArchiveWizard::ArchiveWizard(Parts parts) : m_parts(std::move(parts)) {}

std::string ArchiveWizard::caption() const
{
    return core::ReplaceAppPlaceholders("[APPTITLE] Log File Archive Wizard", m_parts.branding);
}

std::string ArchiveWizard::headerTitle() const
{
    return core::ReplaceAppPlaceholders("Welcome to the [APPTITLE] Archive Wizard", m_parts.branding);
}

std::string ArchiveWizard::headerLine()
{
    return "This wizard will archive your web server log files accourding to their age.";
}

void ArchiveWizard::pump()
{
    if (m_parts.processEvents)
        m_parts.processEvents();
}

void ArchiveWizard::WriteArchiveLog(std::string_view text) { m_parts.archiveLog.WriteProgramLog(text); }

// The count ends up in the program's exit code, so failures of a run should pass through here.
void ArchiveWizard::ReportError(std::string_view label, const values::Error& error)
{
    ++m_errorCount;
    WriteArchiveLog(m_parts.errors.ReportError(label, error));
}

// Gives every site a row in the order of the table, FTP sites too, although ArchiveNow() passes
// those over.
void ArchiveWizard::Load()
{
    m_minimumAge = effectiveMinimumAge(m_parts.minimumAge);
    txtArchiveDays = m_minimumAge;
    GridResults.clear();
    for (const core::SiteRecord& site : m_parts.sites.Sites) {
        if (site.FTP)
            GridResults.push_back({site.Name, "Not processed", "Cannot be used with FTP accessed log files"});
        else
            GridResults.push_back({site.Name, "Pending", site.Folder});
    }
}

void ArchiveWizard::Activate()
{
    pump();
    if (m_parts.automatic && !m_started) {
        // Set before the run starts, because its pump() can bring another Activate(), which would
        // start a second run inside the first.
        m_started = true;
        ArchiveNow();
    }
}

void ArchiveWizard::btnNext_Click()
{
    // On the last page this button is Finish.
    if (m_pages.page == PAGE_COUNT) {
        m_closed = true;
        return;
    }
    m_pages.nextCaption = "Next";
    m_pages.nextEnabled = true;
    if (m_pages.page == 1) {
        const auto answer = m_parts.prompter.show({m_parts.branding.AppTitle, "Are you sure?",
            platform::PromptButtons::YesNoCancel, platform::PromptIcon::Question, 0});
        // No and Cancel both stay on page 1.
        if (answer != platform::PromptAnswer::Yes)
            return;
        // The age the user sees is the age the run uses.
        m_minimumAge = effectiveMinimumAge(txtArchiveDays);
    }
    // From page 1 this gives 2, and ArchiveNow() has moved on to 3 by the time it returns. The
    // checks below then see the last page and set Finish with Back off.
    ++m_pages.page;
    if (m_pages.page == 2)
        ArchiveNow();
    // A cancel during the run has closed the wizard, so its buttons no longer matter.
    if (m_closed)
        return;
    if (m_pages.page > 1)
        m_pages.backEnabled = true;
    if (m_pages.page == PAGE_COUNT) {
        m_pages.nextCaption = "Finish";
        m_pages.backEnabled = false;
    }
}

void ArchiveWizard::btnPrev_Click() { m_pages.back(); }

// During a run this is called from within pump(), with ArchiveNow() still on the stack, so it only
// sets flags and lets the run end by itself.
void ArchiveWizard::btnCancel_Click()
{
    if (m_busy) {
        const auto answer = m_parts.prompter.show(
            {m_parts.branding.AppTitle, "the Wizard is currently processing. Are you sure you want to cancel?",
                platform::PromptButtons::YesNo, platform::PromptIcon::Question, 0});
        if (answer != platform::PromptAnswer::Yes)
            return;
        m_cancelled = true;  // the zip session aborts, and the run stops at its next step
    }
    m_closed = true;
}

// Units are powers of 1000: 9500 is given in bytes, 250000 as "250 K" and 2500000 as "2.50 Mb".
std::string ArchiveWizard::FormatFileSize(double bytes)
{
    if (bytes < 0)
        return "Unknown";
    if (bytes <= 10000)
        return values::Str(bytes) + " Bytes";
    if (bytes <= 1000000)
        return values::Format(bytes / 1000, "###") + " K";
    return values::Format(bytes / 1000000, "###.00") + " Mb";
}

std::string ArchiveWizard::timeTakenText(double seconds)
{
    const double elapsed = std::round(seconds * 100) / 100;
    const bool minutes = elapsed > 60;
    const float shown = float(minutes ? elapsed / 60 : elapsed);  // single precision, as logged
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", double(shown));
    return std::string("Finished. Time taken=") + text + (minutes ? " Minutes" : " Seconds");
}

void ArchiveWizard::ArchiveNow()
{
    // While this is set, Cancel asks before it stops the run.
    m_busy = true;
    m_pages.nextEnabled = false;
    m_pages.backEnabled = false;
    // An automatic run comes here straight from page 1, without a click on Next.
    m_pages.page = 2;
    m_archivedCount = 0;
    m_errorCount = 0;
    m_savedBytes = 0;
    const auto started = std::chrono::steady_clock::now();  // a run may pass midnight
    WriteArchiveLog(rule());
    WriteArchiveLog(m_parts.branding.AppTitle + " Archiving Started");
    WriteArchiveLog(rule());
    pump();
    // Sites are numbered from 1. A cancel lets the current site return and starts no other.
    for (int site = 1; site <= m_parts.sites.SiteCount() && !m_cancelled; ++site) {
        currentSite = site;
        const core::SiteRecord& record = m_parts.sites.site(site);
        if (record.AutoArchive && !record.FTP) {
            row(site).status = "Archiving";
            pump();
            Archive(site);
            if (!m_cancelled)
                row(site).status = "Complete";
        } else {
            WriteArchiveLog("Site: " + record.Name + " ARCHIVING NOT ENABLED - ignored.");
        }
    }
    if (m_cancelled)
        WriteArchiveLog("Archiving cancelled by the user.");
    WriteArchiveLog("");
    WriteArchiveLog("Archiving Finished");
    m_pages.nextEnabled = true;
    m_pages.backEnabled = true;
    m_pages.page = 3;
    if (m_archivedCount < 1)
        lblResults = "No new log files were added to the archives.";
    else
        lblResults = "Archived" + values::Str(m_archivedCount) + " log files saving " +
            FormatFileSize(std::round(m_savedBytes)) + ".";
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    WriteArchiveLog(lblResults);
    WriteArchiveLog(timeTakenText(elapsed.count()));
    WriteArchiveLog(rule());
    WriteArchiveLog("");
    m_busy = false;
    // Nobody is there to press Finish, so an automatic run closes the wizard itself.
    if (m_parts.automatic)
        m_closed = true;
}

void ArchiveWizard::Archive(int site)
{
    const core::SiteRecord& record = m_parts.sites.site(site);
    // A site may list several folders: "/a; /b/" is archived as "/a/" and then "/b/", each with
    // its own archive. Empty parts are skipped.
    for (std::string_view part : values::split(record.Folder, ";")) {
        std::string folder(values::trim(part));
        if (folder.empty())
            continue;
        if (folder.back() != '/')
            folder += '/';
        WriteArchiveLog("Site: " + record.Name + " - " + folder);
        // A folder without a matching file ends the site's archiving here.
        if (!archiveFolder(site, folder) || m_cancelled)
            return;
    }
    WriteArchiveLog("");
}

// Lists the folder's files that fit the site's mask, with size and time of last write. Age is not
// looked at here; archiveFolder() decides on it.
std::vector<ArchiveFile> ArchiveWizard::LogFileName(int site, const fs::path& folder)
{
    row(site).status = "Getting File Info";
    pump();
    const std::string& mask = m_parts.sites.site(site).Mask;
    std::vector<ArchiveFile> files;
    std::error_code ec;
    // A folder that cannot be opened gives an empty walk through ec, and so no files.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // Links are passed over: archiving one would delete the link and keep what it points to.
        if (!entry.is_regular_file(ec) || entry.is_symlink(ec) || isArchiveFile(name))
            continue;
        // An empty mask takes every file.
        if (!mask.empty() && !core::WildcardMatch(name, mask, core::WildcardRules::FileMask))
            continue;
        ArchiveFile file;
        file.Path = entry.path();
        file.Size = sizeOf(file.Path);
        const auto written = fs::last_write_time(file.Path, ec);
        if (!ec)
            file.LastWrite =
                values::Date::fromTimePoint(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                    std::chrono::file_clock::to_sys(written)));
        files.push_back(std::move(file));
    }
    // A directory walk has no fixed order, so the files are sorted by path.
    std::sort(files.begin(), files.end(), [](const ArchiveFile& a, const ArchiveFile& b) { return a.Path < b.Path; });
    return files;
}

// False means only that no file matched, which ends the site. A failure is reported on the way and
// still gives true, so the site's next folder gets its turn.
bool ArchiveWizard::archiveFolder(int site, const fs::path& folder)
{
    const std::vector<ArchiveFile> files = LogFileName(site, folder);
    if (files.empty())
        return false;
    const fs::path archive = platform::findFileNoCase(folder, ARCHIVE_NAME);
    // A session a crash or a power cut broke off is undone before anything is added.
    if (auto recovered = recoverArchive(archive); !recovered) {
        fail(site, "Archive", recovered.error());
        return true;
    } else if (*recovered) {
        WriteArchiveLog(archive.string() + ": the unfinished changes of an earlier run were undone.");
    }
    // Measured after the recovery, which can change the archive's size. An archive not there yet
    // counts as 0.
    const int64_t growthBase = std::max<int64_t>(sizeOf(archive), 0);
    const int64_t today = m_parts.clock.now().dayNumber();
    const std::string total = values::Str(double(files.size()));
    int archived = 0;
    for (size_t t = 0; t < files.size() && !m_cancelled; ++t) {
        const ArchiveFile& file = files[t];
        row(site).status = "Archiving" + values::Str(double(t + 1)) + " Of" + total;
        const int64_t age = today - file.LastWrite.dayNumber();
        // The age must exceed the minimum: with 30, a log of 30 days stays and one of 31 is
        // archived. A file dated in the future has a negative age and stays.
        const bool isReady = age > m_minimumAge;
        WriteArchiveLog("Log File: " + file.Path.string() + " (" + FormatFileSize(double(file.Size)) +
            ") Age=" + values::Str(double(age)) + " Days -- " + (isReady ? "" : "NOT ") + "ready for archiving.");
        if (!isReady)
            continue;
        const int result = ZipAndDelete(site, archive, file);
        // An unreadable log is passed over. Other failures and a cancel end this folder, and the
        // logs not yet reached stay where they are.
        if (result == 0)
            ++archived;
        else if (result != ERR_ZIP_UNREADABLE)  // one unreadable log does not hold up the others
            break;
    }
    // ZipAndDelete() has added the full size of each deleted log; the archive's growth is taken
    // off here. A log of 1000 bytes that makes the archive 150 bytes longer saves 850.
    if (archived > 0)
        m_savedBytes -= double(std::max<int64_t>(sizeOf(archive), 0) - growthBase);
    return true;
}

// Shows the error in the row and the progress text, reports it and returns its code. The result is
// never 0, which archiveFolder() would count as an archived file.
int ArchiveWizard::fail(int site, std::string_view label, const values::Error& error)
{
    lblProc = row(site).status = "ERROR:" + error.message;
    ReportError(label, error);
    return error.code != 0 ? error.code : values::ERR_INTERNAL;
}

int ArchiveWizard::ZipAndDelete(int site, const fs::path& archive, const ArchiveFile& file)
{
    lblProc = "Archiving: " + file.Path.string() + " (" + FormatFileSize(double(file.Size)) + ") " +
        values::Format(file.LastWrite, "Short Date");
    WriteArchiveLog("Zipping: " + file.Path.string());
    progress = 0;
    pump();
    // The pump() above may have brought a cancel; nothing has been written yet.
    if (m_cancelled)
        return ERR_ZIP_ABORTED;
    // The entry name starts empty; after addToArchive() it is used to find the member again for
    // the comparison.
    std::vector<ZipMember> members{{file.Path, {}}};
    auto added = addToArchive(
        archive, members,
        [this](int percent) {
            // Called as the zip work goes on. Handling events here is what lets a cancel through,
            // and returning false then aborts the session.
            progress = percent;
            pump();
            return !m_cancelled;
        },
        m_parts.steps);
    if (!added && added.error().code == ERR_ZIP_ABORTED)
        return ERR_ZIP_ABORTED;  // the user's own cancel, not an error
    if (!added)
        return fail(site, "ZipAndDelete", added.error());
    // Deleted only when the archive, on disk, records the very bytes the file holds now.
    if (!entryMatches(archive, members[0].entry, file.Path))
        return fail(site, "ZipAndDelete",
            {values::ERR_PATH_ACCESS,
                file.Path.string() + " was kept: " + members[0].entry + " of " + archive.string() +
                    " does not read back equal to it"});
    std::error_code ec;
    // remove() gives false without an error when the file is already gone; that is reported as a
    // failure too, and the file is not counted.
    if (!fs::remove(file.Path, ec) || ec)
        return fail(site, "ZipAndDelete",
            {values::ERR_PATH_ACCESS, "Cannot delete " + file.Path.string() + ": " + (ec ? ec.message() : "gone")});
    if (m_parts.steps)
        m_parts.steps(ZipStep::LogDeleted, file.Path);
    WriteArchiveLog("Deleted: " + file.Path.string());
    ++m_archivedCount;
    // Uses the size noted when the folder was listed; an unknown size of -1 adds nothing.
    m_savedBytes += double(std::max<int64_t>(file.Size, 0));
    return 0;
}

}  // namespace ostrel::archive
