// SPDX-License-Identifier: GPL-3.0-or-later
// SiteImportWizard: everything of the site import's wizard window frmSitelore but the widgets:
// its four pages and buttons, the list of the web server's sites not yet monitored (FillGrid),
// the new site records with their default rule (DoImport) and their saving on Finish (WriteINI).
// The window is a thin view that shows the texts and rows here and calls the button handlers.
// Plain C++; boxes go through the Prompter, errors through the ErrorsLog.
#pragma once

#include "IISSite.h"

#include "core/ErrorsLog.h"
#include "core/WizardPages.h"
#include "core/registry/Branding.h"
#include "core/settings/SettingsFiles.h"
#include "core/settings/SiteTable.h"
#include "platform/Prompter.h"

#include <array>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace ostrel::siteimport {

/// One row of the site list: the tick, the IIS site it shows and its columns 1 to 7 (0 unused).
struct SiteListRow {
    bool ticked = false;
    int site = 0;  // number in the IIS site table, from 1
    std::array<std::string, 8> cells;
};

/// One row of the results list.
struct ResultRow {
    bool imported = false;  // picks the success or the failure picture
    std::string name;
    std::string result;
};

/**
 * The wizard's state. Owned by the program's wiring class; UI thread. `readSites` refills the
 * IIS site table (the web servers' configurations); tests hand in their own.
 */
class SiteImportWizard {
public:
    static constexpr int PAGE_COUNT = 4;
    /// Columns of the site list: headers and widths in characters.
    static constexpr std::array<const char*, 8> SITE_HEADERS = {
        "^Import", "Name", "Status", "Host Header", "Logging", "Frequency", "Type", "Log Files Path"};
    static constexpr std::array<int, 8> SITE_WIDTHS = {7, 36, 8, 33, 7, 9, 7, 128};

    /// Refills the sites and the notes on what was passed over and why.
    using SiteReader = std::function<void(std::vector<IISSite>&, std::vector<std::string>&)>;

    /// `programLog`, when given, gets each note once (QVM.LOG, where the monitor's notes go too).
    SiteImportWizard(core::Branding branding, const core::SettingsFiles& files, std::filesystem::path dataFolder,
        SiteReader readSites, platform::Prompter& prompter, core::ErrorsLog& errors,
        core::ProgramLog* programLog = nullptr);

    // --- program-wide tables ---
    std::vector<IISSite> IISSites;
    std::vector<std::string> Notes;  // what the latest reading passed over, and why
    core::SiteTable Sites;           // the sites file as read at start
    core::SiteTable NewSites;        // the sites and rules built by the latest DoImport
    void ReadIISSites();
    /// Reads the sites file; a file that cannot be read leaves the table empty (the names it
    /// holds are then not checked) and is reported.
    void ReadINI();

    // --- the window ---
    std::string caption() const;
    std::string headerTitle() const { return "Welcome to the otSiteImport Wizard"; }
    std::string headerLine() const;
    /// The text of a label with the placeholders replaced.
    std::string text(std::string_view raw) const;

    const core::WizardPages& pages() const { return m_pages; }
    int page() const { return m_pages.page; }
    const std::string& helpText() const { return m_helpText; }
    bool backEnabled() const { return m_pages.backEnabled; }
    bool nextEnabled() const { return m_pages.nextEnabled; }
    const std::string& nextCaption() const { return m_pages.nextCaption; }
    /// True once the wizard has asked to be closed (the program then ends).
    bool closed() const { return m_closed; }

    bool chkIIS = false;  // "Are you running ... on this computer?"
    std::vector<SiteListRow> SitesGrid;
    std::vector<ResultRow> GridResults;
    int listedCount() const { return int(SitesGrid.size()); }

    /// Builds the site list; run each time the window is activated.
    void FillGrid();
    void btnNext_Click();
    void btnPrev_Click();
    void btnCancel_Click();
    void ShowPageText(int page);
    void DoImport();
    /// Appends the new sites to the sites file; false (reported) when they were not saved.
    bool WriteINI();

private:
    bool alreadyMonitored(const IISSite& site) const;
    bool nameInUse(const std::string& name) const;
    void info(const std::string& text, platform::PromptIcon icon);

    core::Branding m_branding;
    const core::SettingsFiles& m_files;
    std::filesystem::path m_dataFolder;
    SiteReader m_readSites;
    platform::Prompter& m_prompter;
    core::ErrorsLog& m_errors;
    core::ProgramLog* m_programLog;
    std::set<std::string> m_loggedNotes;
    core::WizardPages m_pages{PAGE_COUNT};
    std::string m_helpText;
    bool m_closed = false;
};

}  // namespace ostrel::siteimport
