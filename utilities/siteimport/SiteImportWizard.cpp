// SPDX-License-Identifier: GPL-3.0-or-later
// See SiteImportWizard.h. The pages: 1 the question whether a web server runs here, 2 the site
// list, 3 the results of the import, 4 the end. Next moves forward (DoImport on entering 3,
// WriteINI on leaving 4); Back returns from 2 and 3 to 1 and from 4 to 3.
#include "SiteImportWizard.h"

#include "SitesFileAppend.h"

#include "core/WildcardMatch.h"
#include "core/settings/SitesFile.h"
#include "values/FixedText.h"

namespace ostrel::siteimport {

namespace {

// clang-format off
constexpr const char* PAGE_HELP[] = {
    "If you are running Apache or nginx on this computer, you can quickly import all or some of your sites into [APPTITLE] for monitoring. ",
    "The above grid shows a list of web server sites that are not currently being monitored by [APPTITLE]. Check the 'Import' column to import the site details into [APPTITLE].",
    "",
    "The selected sites have been added to [APPTITLE]. To start monitoring a site, right-click the site in the sites tree and choose 'Start Monitoring'.",
};
// clang-format on

constexpr size_t MAX_NAME_CHARS = 20;
// Counted in bytes, while MAX_NAME_CHARS counts characters: a name with accented letters can fit
// 20 characters and still be longer than this key.
constexpr size_t SITE_KEY_BYTES = 20;  // the site name's width in the visit tables

// Several states share one word, such as 3 and 4 for "Stopped". A state outside 1 to 7 leaves the
// Status cell blank rather than showing a number.
std::string statusText(int16_t state)
{
    switch (state) {
    case 1:
        return "Starting";
    case 2:
        return "Started";
    case 3:
    case 4:
        return "Stopped";
    case 5:
    case 6:
        return "Paused";
    case 7:
        return "Continuing";
    default:
        return "";
    }
}

// Takes the period numbers as text, the way LogRotation gives them. An empty or other period
// leaves the Frequency cell blank.
std::string frequencyText(std::string_view period)
{
    if (period == "1")
        return "Daily";
    if (period == "2")
        return "Weekly";
    if (period == "3")
        return "Monthly";
    if (period == "4")
        return "Hourly";
    return "";
}

/// A folder as compared: trimmed, upper-cased, without its final "/".
std::string folderKey(std::string_view folder)
{
    // Upper-casing makes the comparison ignore case: "/var/log/nginx/" and "/var/log/Nginx" both
    // become "/VAR/LOG/NGINX". The key is for comparing only, never for opening or showing a
    // folder.
    std::string key = values::toUpper(values::trim(folder));
    // The length test keeps a lone "/" as it is, so the root folder does not turn into the key of
    // an empty folder.
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return key;
}

}  // namespace

SiteImportWizard::SiteImportWizard(core::Branding branding, const core::SettingsFiles& files,
    std::filesystem::path dataFolder, SiteReader readSites, platform::Prompter& prompter, core::ErrorsLog& errors,
    core::ProgramLog* programLog)
    : m_branding(std::move(branding)), m_files(files), m_dataFolder(std::move(dataFolder)),
      m_readSites(std::move(readSites)), m_prompter(prompter), m_errors(errors), m_programLog(programLog)
{
    ShowPageText(1);
}

void SiteImportWizard::ReadIISSites()
{
    Notes.clear();
    m_readSites(IISSites, Notes);
    // FillGrid runs this reading again and again, so the same notes come back each time. Notes
    // holds the latest set, while m_loggedNotes lives as long as the wizard and lets a note into
    // the program log only the first time.
    for (const std::string& note : Notes)
        if (m_programLog && m_loggedNotes.insert(note).second)
            m_programLog->WriteProgramLog("otSiteImport: passed over: " + note);
}

void SiteImportWizard::ReadINI()
{
    auto found = core::ReadINI(m_files, Sites);
    if (!found) {
        // Drops whatever the failed read may have left. With no sites here alreadyMonitored
        // matches nothing, so every host is listed as new.
        Sites.clear();
        m_errors.ReportError("Main", found.error());
    }
}

std::string SiteImportWizard::caption() const { return m_branding.AppTitle + " otSiteImport Wizard"; }

std::string SiteImportWizard::headerLine() const
{
    return text("This wizard will import your web server's site settings into [APPTITLE] for monitoring.");
}

std::string SiteImportWizard::text(std::string_view raw) const { return core::ReplaceAppPlaceholders(raw, m_branding); }

void SiteImportWizard::ShowPageText(int page)
{
    // Page 3 has no text in PAGE_HELP because its count comes from NewSites, which DoImport must
    // have filled before. A page outside 1 to PAGE_COUNT leaves the previous text standing.
    if (page == 3)
        m_helpText = std::to_string(NewSites.SiteCount()) + " Sites imported. Click Next to save the settings.";
    else if (page >= 1 && page <= PAGE_COUNT)
        m_helpText = text(PAGE_HELP[page - 1]);
}

bool SiteImportWizard::alreadyMonitored(const IISSite& site) const
{
    // Many hosts log into one folder here, so a host is monitored when a site reads its folder
    // with a mask that takes the host's log file.
    const std::string folder = folderKey(site.LogFileDirectory);
    // The host's mask without its final "*" is the name of its current log. For "access.log*" that
    // gives "access.log", which a monitored mask "*.log" takes; with the star left on, the name
    // would not end in ".log" and the host would be listed again.
    std::string logFile = site.LogFileMask;
    if (!logFile.empty() && logFile.back() == '*')
        logFile.pop_back();
    for (const core::SiteRecord& monitored : Sites.Sites) {
        // A monitored site can name several folders separated by ";", and one that matches is
        // enough.
        for (std::string_view part : values::split(monitored.Folder, ";")) {
            if (folderKey(part) != folder)
                continue;
            // A site without a mask is taken to read all files of its folder, so it covers each
            // host that logs there.
            const std::string mask = monitored.Mask.empty() ? "*" : monitored.Mask;
            if (values::equalsNoCase(mask, site.LogFileMask) ||
                core::WildcardMatch(logFile, mask, core::WildcardRules::FileMask))
                return true;
        }
    }
    return false;
}

void SiteImportWizard::FillGrid()
{
    // The sites are read again before the rows are built, because each row refers to its site by
    // number in IISSites. Both must be renewed together, or a row could point to another host.
    // Ticks go back to the offered ones.
    ReadIISSites();
    SitesGrid.clear();
    // The logs already claimed by a ticked row, as folder key, "/" and mask. The insert stands
    // last in the condition below, so a host that fails an earlier test claims nothing and a later
    // host of the same log can still be ticked. Of two started hosts on one log, the first is
    // ticked and the second is not.
    std::set<std::string> tickedLogs;
    for (size_t n = 0; n < IISSites.size(); ++n) {
        const IISSite& site = IISSites[n];
        if (alreadyMonitored(site))
            continue;
        SiteListRow row;
        // Counts all sites read, not the rows: when site 1 is already monitored, the first row
        // carries 2.
        row.site = int(n + 1);
        // Offered ticked: an enabled host whose log the monitor reads and no ticked row reads
        // already (two sites of one log would count each visit twice). The others are shown for
        // the user to tick.
        row.ticked = site.LogEnabled && site.LogFormatKnown && site.ServerState == SERVER_STARTED &&
            tickedLogs.insert(folderKey(site.LogFileDirectory) + '/' + site.LogFileMask).second;
        row.cells[1] = site.Name + " " + site.ServerComment;
        row.cells[2] = statusText(site.ServerState);
        row.cells[3] = site.HostHeader;
        row.cells[4] = site.LogEnabled ? "Yes" : "No";
        row.cells[5] = frequencyText(site.LogFilePeriod);
        row.cells[6] = site.LogFormatKnown ? "NCSA" : "Unknown";
        // Folder and mask are joined without a separator, so the path reads correctly only when
        // LogFileDirectory ends in "/".
        row.cells[7] = site.LogEnabled ? site.LogFileDirectory + site.LogFileMask : "(logging not enabled)";
        SitesGrid.push_back(std::move(row));
    }
}

void SiteImportWizard::info(const std::string& text, platform::PromptIcon icon)
{
    m_prompter.show({m_branding.AppTitle, text, platform::PromptButtons::Ok, icon, 0});
}

void SiteImportWizard::btnNext_Click()
{
    if (m_pages.page == 1) {
        const std::string& title = m_branding.AppTitle;
        if (!chkIIS) {
            info("The Wizard can only import settings from a web server running on this computer. You can setup "
                 "sites individually from within " +
                    title + " by clicking the New Site button.",
                platform::PromptIcon::Information);
            m_closed = true;
            return;
        }
        // Tested before the row count, since no sites also means no rows and the user would be
        // told that all sites are already monitored.
        if (IISSites.empty()) {
            info("No web server sites were found. Either Apache or nginx is not installed on this machine or "
                 "security settings do not allow its configuration to be read. The Wizard cannot continue.",
                platform::PromptIcon::Critical);
            m_closed = true;
            return;
        }
        if (listedCount() == 0) {
            info("No new web server sites were found. All the sites setup in the web server are already being "
                 "monitored by " +
                    title + ". The Wizard cannot continue.",
                platform::PromptIcon::Information);
            m_closed = true;
            return;
        }
    } else if (m_pages.page == PAGE_COUNT) {
        // The sections stay unsaved while the monitor runs; the user may close it and try again.
        if (WriteINI())
            m_closed = true;
        // The last page never advances. After a failed save the wizard stays here with NewSites
        // intact, and Finish tries again.
        return;
    }
    m_pages.nextCaption = "Next";
    m_pages.nextEnabled = true;
    ++m_pages.page;
    if (m_pages.page > 1)
        m_pages.backEnabled = true;
    if (m_pages.page == PAGE_COUNT)
        m_pages.nextCaption = "Finish";
    // Must come before ShowPageText, which counts the new sites. Coming forward to this page again
    // builds the import anew from the current ticks.
    if (m_pages.page == 3)
        DoImport();
    ShowPageText(m_pages.page);
}

void SiteImportWizard::btnPrev_Click()
{
    m_pages.back();
    // Going back from 4 to 3 shows the results already there; DoImport runs only on the way
    // forward.
    ShowPageText(m_pages.page);
}

void SiteImportWizard::btnCancel_Click()
{
    const auto answer =
        m_prompter.show({m_branding.AppTitle, "Are you sure you want to cancel the otSiteImport Wizard?",
            platform::PromptButtons::YesNo, platform::PromptIcon::Question, 0});
    if (answer == platform::PromptAnswer::Yes)
        m_closed = true;
}

bool SiteImportWizard::nameInUse(const std::string& name) const
{
    // The visit tables keep a name's first bytes only: two names alike there would share records.
    const std::string_view key = values::cutBytes(name, SITE_KEY_BYTES);
    // NewSites is searched too, and it grows while DoImport runs, so the second of two ticked
    // hosts with the same name is refused. By the key, "intranet.example.com" also collides with
    // an existing "intranet.example.com-old": the first 20 bytes are equal.
    for (const core::SiteTable* table : {&Sites, &NewSites})
        for (const core::SiteRecord& site : table->Sites)
            if (site.Name == name || values::cutBytes(site.Name, SITE_KEY_BYTES) == key)
                return true;
    return false;
}

void SiteImportWizard::DoImport()
{
    // Starting from empty tables keeps a repeated import from adding the same sites twice or
    // finding its own earlier names in use.
    NewSites.clear();
    GridResults.clear();
    for (const SiteListRow& row : SitesGrid) {
        if (!row.ticked || row.site < 1 || row.site > int(IISSites.size()))
            continue;
        const IISSite& site = IISSites[size_t(row.site - 1)];
        // Trimmed before cutting, so that leading blanks do not use up the 20 characters.
        const std::string name(values::cutChars(values::trim(site.ServerComment), MAX_NAME_CHARS));
        ResultRow result;
        result.name = name;
        // A refused name costs only its own row: the user gets a box, the row records the reason
        // and the loop goes on.
        if (nameInUse(name)) {
            const std::string& title = m_branding.AppTitle;
            info("The Site " + name + " " + site.HostHeader +
                    " cannot be imported because the name is already using in " + title +
                    ".\r\n\r\nSite names have to be unique in " + title +
                    ". Please change the server name of this site in the web server and re-import.",
                platform::PromptIcon::Information);
            result.result = "Name already used in " + title;
        } else {
            core::SiteRecord added;
            added.Name = name;
            added.Domain = site.HostHeader;
            added.Folder = site.LogFileDirectory;
            // The monitor's list is separated by ";": "index.html,index.php" becomes
            // "index.html;index.php".
            added.HomePage = values::replaceAll(site.DefaultDoc, ",", ";");
            // Imported sites wait until the user starts them, as the text of page 4 explains.
            added.Paused = true;
            added.WebAccess = true;
            added.FTP = false;
            added.Type = site.LogFormat;
            added.Mask = site.LogFileMask;
            NewSites.Sites.push_back(std::move(added));
            // The site must already be in the table: SiteCount() is then its number, counted from
            // 1, and ties the rule to it. The next line relies on the new rule being the last one.
            core::AddDefaultAlert(NewSites, NewSites.SiteCount(), core::DEFAULT_ALERT_NAME);
            core::AlertRule& rule = NewSites.AlertRules.back();
            rule.AllEngines = true;
            rule.AlertEnabled = true;
            result.imported = true;
            result.name += " (" + site.HostHeader + ")";
            result.result = "Imported OK";
        }
        GridResults.push_back(std::move(result));
    }
    ShowPageText(3);
}

bool SiteImportWizard::WriteINI()
{
    // Nothing to add counts as saved, so Finish closes the wizard even when every import was
    // refused.
    auto written = appendSites(m_files, m_dataFolder, NewSites);
    if (written)
        return true;
    m_errors.ReportError("Engine.WriteINI", written.error());
    return false;
}

}  // namespace ostrel::siteimport
