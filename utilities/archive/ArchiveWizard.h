// SPDX-License-Identifier: GPL-3.0-or-later
// ArchiveWizard: everything of the archiving utility's window frmOTZIP but the widgets, and the
// run it drives (ArchiveNow): for every site with archiving on and its logs in local folders,
// each log file older than the minimum age goes into ARCHIVE.ZIP in its own folder, one file per
// session, and is deleted once the archive is on disk and reads back equal to it. Every step is an entry of
// ARCHIVE.LOG. Interactive: page 1 asks, page 2 shows the run, page 3 the result; automatic
// ("AUTO"): the run starts when the window is first shown and the window closes after it.
// Plain C++; "let pending window events run" is a callback of the window's.
#pragma once

#include "ZipArchive.h"

#include "core/ErrorsLog.h"
#include "core/ProgramLog.h"
#include "core/WizardPages.h"
#include "core/registry/Branding.h"
#include "core/settings/SiteTable.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "values/Date.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::archive {

/// One log file of a folder, as listed before any of them is archived.
struct ArchiveFile {
    std::filesystem::path Path;
    int64_t Size = -1;       // -1 when it cannot be read
    values::Date LastWrite;  // local time; the zero date when it cannot be read
};

/// One row of the site grid.
struct SiteRow {
    std::string name;
    std::string status;
    std::string folder;
};

class ArchiveWizard {
public:
    static constexpr int PAGE_COUNT = 3;
    static constexpr const char* LOG_FILE = "ARCHIVE.LOG";
    static constexpr const char* ARCHIVE_NAME = "ARCHIVE.ZIP";

    struct Parts {
        core::Branding branding;
        core::SiteTable& sites;
        int32_t minimumAge = 0;  // the setting; 0 is taken as 30
        bool automatic = false;
        core::ProgramLog& archiveLog;  // ARCHIVE.LOG
        core::ErrorsLog& errors;
        platform::Prompter& prompter;
        const platform::Clock& clock;
        std::function<void()> processEvents;  // lets pending window events run
        ZipSteps steps = nullptr;             // the tests' record of what reached the disk, and when
    };

    explicit ArchiveWizard(Parts parts);

    // --- the window ---
    std::string caption() const;
    std::string headerTitle() const;
    static std::string headerLine();
    const core::WizardPages& pages() const { return m_pages; }
    int page() const { return m_pages.page; }
    bool backEnabled() const { return m_pages.backEnabled; }
    bool nextEnabled() const { return m_pages.nextEnabled; }
    const std::string& nextCaption() const { return m_pages.nextCaption; }
    bool busy() const { return m_busy; }
    bool closed() const { return m_closed; }

    int32_t txtArchiveDays = 0;  // shown; the run uses the minimum age of the settings
    std::vector<SiteRow> GridResults;
    std::string lblProc = "Archiving...";
    int progress = 0;
    std::string lblResults = "Archived xx log files saving [bytes] space.";
    int currentSite = 0;

    /// Loading the window: the minimum age and the site grid.
    void Load();
    /// The window has been shown: in automatic mode the run starts, once.
    void Activate();
    void btnNext_Click();
    void btnPrev_Click();
    void btnCancel_Click();

    // --- the run ---
    void ArchiveNow();
    int archivedCount() const { return m_archivedCount; }
    /// The errors the run reported; an unattended run that had any ends with a failure code.
    int errorCount() const { return m_errorCount; }
    double savedBytes() const { return m_savedBytes; }
    /// The log files of a folder that the site's mask takes, in name order.
    std::vector<ArchiveFile> LogFileName(int site, const std::filesystem::path& folder);

    void WriteArchiveLog(std::string_view text);

    static std::string FormatFileSize(double bytes);
    /// "Finished. Time taken=" and the elapsed time in seconds, or in minutes above a minute.
    static std::string timeTakenText(double seconds);
    /// The line of 87 hyphens that frames a run in ARCHIVE.LOG.
    static std::string rule() { return std::string(87, '-'); }

private:
    void Archive(int site);
    bool archiveFolder(int site, const std::filesystem::path& folder);
    /// 0 when the file went into the archive and was deleted; else the error's code (the file stays).
    int ZipAndDelete(int site, const std::filesystem::path& archive, const ArchiveFile& file);
    int fail(int site, std::string_view label, const values::Error& error);
    void ReportError(std::string_view label, const values::Error& error);
    void pump();
    SiteRow& row(int site) { return GridResults[size_t(site - 1)]; }

    Parts m_parts;
    int32_t m_minimumAge = 30;
    core::WizardPages m_pages{PAGE_COUNT};
    bool m_busy = false;
    bool m_closed = false;
    bool m_cancelled = false;
    bool m_started = false;
    int m_archivedCount = 0;
    int m_errorCount = 0;
    double m_savedBytes = 0;
};

}  // namespace ostrel::archive
