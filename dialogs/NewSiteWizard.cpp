// SPDX-License-Identifier: GPL-3.0-or-later
// See NewSiteWizard.h.
#include "NewSiteWizard.h"

#include "core/WildcardMatch.h"
#include "core/settings/ClusterRecords.h"
#include "values/FixedText.h"

namespace ostrel::dialogs {

using platform::PromptIcon;

namespace {

// Leads the user through the pages of a new site and adds the finished record to the site table.
// btnNext() drives it: leaving page 4 checks a local location, page 5 runs the FTP test, and page
// 8 saves. Local sites skip page 5 and FTP sites skip page 7, in both directions. The checks share
// m_locationVerified, without which the Finish button stays disabled. Saving changes the table
// first and takes the change back if the sites file cannot be written.
constexpr int LOCAL = 0;
constexpr int FTP_ACCESS = 1;
constexpr int FORMAT_NCSA = 2;
constexpr int FORMAT_PROXY = 3;
constexpr const char* EXAMPLE_FTP_SERVER = "ftp.example.com";
constexpr const char* EXAMPLE_DOMAIN = "proxy.example.com";
constexpr const char* TEST_SUCCESSFUL = "Test Successful. Click Next to continue.";

// Compares the names in the folder itself and does not go down into subfolders. The error_code
// forms keep an unreadable folder from throwing; it counts as having no match.
bool anyFileMatches(const std::filesystem::path& folder, std::string_view mask)
{
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (core::WildcardMatch(it->path().filename().string(), mask, core::WildcardRules::FileMask))
            return true;
    return false;
}

}  // namespace

// The mask proposed for a log format. Formats without a case of their own, such as 0 or 4, get
// "ex*.log".
std::string defaultMask(int logFormat)
{
    switch (logFormat) {
    case 1:
        return "in*.log";
    case 2:
        return "access*.*";
    case 3:
        return "W3*.log";
    case 5:
        return "web*.log";
    default:
        return "ex*.log";
    }
}

NewSiteWizard::NewSiteWizard(DialogParts& parts, FtpProbe& ftp) : m_parts(parts), m_ftp(ftp) {}

// Sets the proposal and the first page. With 3 records in the table the name is "Site4"; whether
// it is free is checked by refused() at saving.
void NewSiteWizard::Load()
{
    // Deleted sites count: the proposal follows the table's records, as the site numbers do.
    m_c.txtName = "Site" + std::to_string(m_parts.sites.SiteCount() + 1);
    m_pages = core::WizardPages(PAGES);
    m_locationVerified = m_filesListed = m_passiveFTPWorked = false;
}

// Choosing a format replaces the mask, including one the user has typed.
void NewSiteWizard::optTypeClick(int format)
{
    m_c.optType = format;
    m_c.txtMask = defaultMask(format);
}

// The last page can be finished only with a verified location.
void NewSiteWizard::finishCaption()
{
    m_pages.nextCaption = "Finish";
    m_pages.nextEnabled = m_locationVerified;
}

void NewSiteWizard::btnNext()
{
    // A reference into m_pages, so the steps below see a page change at once and several can act
    // in one click.
    int& page = m_pages.page;
    // Old FTP results are cleared here because the location may have changed since the last test.
    if (page == 4) {
        m_c.ftpList.clear();
        m_c.ftpListShown = false;
        m_c.lblFTPTest.clear();
        if (!CheckLogLocation())
            return;
        // A local site moves to 5 here and to 6 by the common step below, so one click passes over
        // the FTP test page.
        if (m_c.optAccess == LOCAL)
            page = 5;
    }
    // TestPassiveFTP() returns false even after a success, so the click that runs the test stays
    // on page 5 and the user can read the result. The next click finds m_locationVerified set,
    // skips the test and goes on to page 6.
    if (page == 5 && m_c.optAccess == FTP_ACCESS && !m_locationVerified && !TestPassiveFTP())
        return;
    // Returns early because the common step below would set the caption back to "Next" and move
    // the page again.
    if (page == 6 && m_c.optAccess == FTP_ACCESS) {
        page = 8;
        finishCaption();
        return;
    }
    if (page == 8) {
        SavelogFile();
        return;
    }
    m_pages.nextCaption = "Next";
    m_pages.nextEnabled = true;
    if (page < PAGES)
        ++page;
    if (page > 1)
        m_pages.backEnabled = true;
    if (page == PAGES)
        finishCaption();
}

void NewSiteWizard::btnPrev()
{
    int& page = m_pages.page;
    // Undoes the skips of btnNext(): for FTP 8 becomes 7 here and 6 below, for a local site 6
    // becomes 5 and then 4.
    if (page == 8 && m_c.optAccess == FTP_ACCESS)
        --page;
    if (page == 6 && m_c.optAccess == LOCAL)
        --page;
    if (page > 1)
        --page;
    if (page == 1)
        m_pages.backEnabled = false;
    m_pages.nextCaption = "Next";
    // Also the way out of a failed FTP test, which leaves Next disabled.
    m_pages.nextEnabled = true;
}

void NewSiteWizard::btnCancel()
{
    m_parts.state.DialogCancelled = true;
    m_closed = true;
}

// Drops an earlier success first, so going forward from page 4 again means a new check. For FTP it
// passes with the flag still false, which makes btnNext() run the test on page 5.
bool NewSiteWizard::CheckLogLocation()
{
    m_locationVerified = false;
    if (m_c.optAccess == FTP_ACCESS)
        return true;
    const std::string_view folders = values::trim(m_c.txtLoc);
    if (folders.empty()) {
        tell(m_parts, "You must specify a log file location.");
        return false;
    }
    // The result is inverted: true means that a folder was refused and the user has been told.
    if (CheckLocalLogFiles(folders))
        return false;
    m_locationVerified = true;
    return true;
}

// Returns true at the first folder refused, false when the list may be used. In "/a;;/b" the empty
// middle part is skipped and both folders are checked in order.
bool NewSiteWizard::CheckLocalLogFiles(std::string_view folders)
{
    for (std::string_view folder : values::split(folders, ";")) {
        if (folder.empty())
            continue;
        // Tested before the disk is asked, since a relative path would depend on the program's
        // working folder. Control characters are replaced in the message.
        if (!singleLineText(folder) || !std::filesystem::path(std::string(folder)).is_absolute()) {
            tell(m_parts,
                "The log file folder: " + values::replaceControlChars(folder) +
                    " is not a full path. Enter it from the root, such as /var/log/apache2.");
            return true;
        }
        std::error_code error;
        const std::filesystem::path path{std::string(folder)};
        if (!std::filesystem::exists(path, error)) {
            tell(m_parts, "The log file folder: " + std::string(folder) + " does not exist.");
            return true;
        }
        // The final "/" is added for the message alone. back() needs a character, which the skip
        // of empty parts ensures.
        std::string shown(folder);
        if (shown.back() != '/')
            shown += '/';
        // A mask without a match is a warning and not a refusal: the site may be set up before its
        // first log file exists.
        if (!anyFileMatches(path, m_c.txtMask))
            tell(m_parts,
                "WARNING:\r\n\r\nThere does not appear to be any files with a " + m_c.txtMask + " mask in the folder " +
                    shown + ". Use the Site Properties to edit the mask used for your log files.",
                PromptIcon::Information);
    }
    return false;
}

FtpProbeRequest NewSiteWizard::ftpRequest(bool passive) const
{
    // The values fill FtpProbeRequest by position, so their order must follow its fields; 15 is
    // the timeout in seconds for each operation.
    return {m_c.txtFTPDomain, m_c.txtFTPUser, m_c.txtFTPPw, m_c.txtFTPPath, m_c.txtMask, passive, 15};
}

// Builds the handlers that turn the probe's reports into lines of the FTP list. They capture this
// wizard, so they must not be called after it is gone.
FtpProbeEvents NewSiteWizard::ftpEvents()
{
    FtpProbeEvents events;
    events.trail = [this](int direction, std::string_view text) {
        // The log-on's PASS line carries the password.
        if (text.find("PASS") != std::string_view::npos)
            return;
        static constexpr const char* MARKS[] = {">", "<", "i"};
        // A direction outside 0 to 2 is shown as information, which keeps the index within MARKS.
        m_c.ftpList.push_back(std::string(MARKS[direction >= 0 && direction <= 2 ? direction : 2]) + " " +
            values::replaceControlChars(text));
    };
    events.dirEntry = [this](std::string_view line, std::string_view name, bool isFolder) {
        // A folder appears as its whole listing line in brackets, a file by its name alone.
        m_c.ftpList.push_back(
            values::replaceControlChars(isFolder ? "[" + std::string(line) + "]" : std::string(name)));
        m_filesListed = true;
    };
    events.error = [this](int code, std::string_view description) {
        m_c.ftpList.push_back(std::to_string(code) + " " + values::replaceControlChars(description));
        // The box for a failed connection comes from here, so the test methods set just the label.
        tell(m_parts, std::string(description));
    };
    return events;
}

// Shared end of both FTP tests. An empty listing brings a warning but still verifies the location,
// because the connection itself worked.
void NewSiteWizard::testSucceeded(bool passive)
{
    if (!m_filesListed)
        tell(m_parts,
            "WARNING! \r\n\r\nThere does not appear to be any files with a " + m_c.txtMask +
                " mask in this FTP location. Use the Site Properties to edit the File Mask used for your log files.",
            PromptIcon::Information);
    m_locationVerified = true;
    m_c.lblFTPTest = TEST_SUCCESSFUL;
    m_pages.nextEnabled = true;
    // Kept for SavelogFile(), which stores the mode that worked in the site.
    m_passiveFTPWorked = passive;
}

// Tries passive mode and, if that fails, active mode. Its result tells btnNext() to stay on the
// page and says nothing about the test; success is read from m_locationVerified.
bool NewSiteWizard::TestPassiveFTP()
{
    m_c.lblFTPTest.clear();
    if (values::trim(m_c.txtFTPDomain).empty()) {
        tell(m_parts, std::string("You must specify an FTP location, such as ") + EXAMPLE_FTP_SERVER,
            PromptIcon::Critical);
        return false;
    }
    // Next stays disabled unless one of the modes succeeds and testSucceeded() enables it again. A
    // missing server name returns before this point, so Next can be clicked again once it is
    // typed.
    m_pages.nextEnabled = false;
    m_filesListed = false;
    m_c.ftpListShown = true;
    m_c.ftpList = {"Testing Passive FTP Connection"};
    if (!m_ftp.run(ftpRequest(true), ftpEvents())) {
        m_c.lblFTPTest = "First Test Failed.. Now Trying None Passive Mode.";
        (void)TestActiveFTP();
        return false;
    }
    testSucceeded(true);
    return false;
}

// Adds to the list started by the passive attempt, so the user sees both dialogues.
bool NewSiteWizard::TestActiveFTP()
{
    m_c.ftpList.push_back("Trying None Passive FTP Connection");
    if (!m_ftp.run(ftpRequest(false), ftpEvents())) {
        m_c.lblFTPTest = "Test Failed. Click Back and check your connection settings.";
        return false;
    }
    testSucceeded(false);
    return true;
}

// True when the entries cannot be saved, after telling the user why. It works on trimmed copies
// and changes neither the controls nor the table.
bool NewSiteWizard::refused()
{
    const std::string name(values::trim(m_c.txtName));
    std::string domain(values::trim(m_c.txtDomain));
    if (domain.find(' ') != std::string::npos) {
        tell(m_parts, "The domain name cannot contain spaces.");
        return true;
    }
    // Matches the form SavelogFile() stores, so "example.com/" is found to be the same as a stored
    // "example.com". A lone "/" becomes empty and is refused below.
    if (!domain.empty() && domain.back() == '/')
        domain.pop_back();
    // A site without a name would never reach the sites file, and one without a domain could not
    // be told apart on the web pages.
    if (name.empty()) {
        tell(m_parts, "You must specify a name.");
        return true;
    }
    if (!safeSiteName(name)) {
        tell(m_parts, BAD_NAME_TEXT);
        return true;
    }
    if (domain.empty()) {
        tell(m_parts, "You must specify a domain name.");
        return true;
    }
    if (!singleLineText(domain)) {
        tell(m_parts, BAD_DOMAIN_TEXT);
        return true;
    }
    const std::string_view folder = values::trim(m_c.txtLoc);
    for (const core::SiteRecord& site : m_parts.sites.Sites) {
        // The name, domain and folder of a deleted site may be used again.
        if (site.Deleted)
            continue;
        if (name == site.Name) {
            tell(m_parts, "The Site Name must be unique.");
            return true;
        }
        if (domain == site.Domain) {
            tell(m_parts,
                m_c.optType != FORMAT_PROXY
                    ? std::string("This Domain is already being monitored. The Domain name must be unique.")
                    : std::string("The Domain Name must be unique. Specify a different domain name EG: ") +
                        EXAMPLE_DOMAIN);
            return true;
        }
        // FTP sites are passed over, as SavelogFile() stores them with an empty folder.
        if (!site.FTP && folder == site.Folder) {
            tell(m_parts, "This log file folder is already being monitored on: (" + site.Name + ")");
            return true;
        }
    }
    return false;
}

void NewSiteWizard::SavelogFile()
{
    if (refused())
        return;
    const bool ftp = m_c.optAccess == FTP_ACCESS;
    core::SiteRecord site;
    site.Name = values::trim(m_c.txtName);
    site.Domain = values::trim(m_c.txtDomain);
    // back() has a character here because refused() has turned away an empty domain.
    if (site.Domain.back() == '/')
        site.Domain.pop_back();
    site.Type = int16_t(m_c.optType);
    site.Unix = m_c.optType == FORMAT_NCSA;
    site.Mask = m_c.txtMask;
    site.SelectMethod = 1;
    site.FTP = ftp;
    site.Folder = ftp ? std::string() : std::string(values::trim(m_c.txtLoc));
    // False for a local site, and for an FTP site that was reached in active mode.
    site.FTPPassive = ftp && m_passiveFTPWorked;
    if (ftp) {
        site.FTPDomain = values::trim(m_c.txtFTPDomain);
        site.FTPUserName = values::trim(m_c.txtFTPUser);
        site.FTPPassword = values::trim(m_c.txtFTPPw);
        site.FTPPath = values::trim(m_c.txtFTPPath);
    }
    site.HomePage = "index.htm;default.htm";
    site.Frequency = ftp ? 60 : 5;
    site.Paused = true;
    site.WebAccess = m_c.chkWebAccess;
    site.WebReferrers = true;
    site.TouchEvery = 20;
    site.AutoArchive = m_c.chkArchive;
    site.LookForNewest = true;
    // As the start-up prepares every site: the no-visitor exceptions count from now, not from 1899.
    const values::Date now = m_parts.clock.now();
    site.NoVisitorsSince122 = site.NoVisitorsSince123 = site.NextTouchTime = now;

    // The copy must be taken before the new record goes in, as it is what a failed write restores.
    // It covers the whole table because alert rules and cluster records change below too.
    core::SiteTable before = m_parts.sites;
    const int32_t previousSite = m_parts.state.CurrentSite;
    m_parts.sites.Sites.push_back(std::move(site));
    // Read after the push, so the count is the new site's own 1-based number.
    const int32_t number = m_parts.sites.SiteCount();
    core::AddDefaultAlert(m_parts.sites, number, core::DEFAULT_ALERT_NAME);
    // Relies on AddDefaultAlert() having just put its rule at the end; another rule added in
    // between would get the flag instead.
    m_parts.sites.AlertRules.back().AllEngines = true;
    core::UpdateClusterRecords(m_parts.sites, number);
    m_parts.state.CurrentSite = number;
    if (m_parts.refreshExceptionConstants)
        m_parts.refreshExceptionConstants();
    // A missing writer is treated as a failed write, so the site is not left in memory alone.
    values::Result<void> written = m_parts.writeSites
        ? m_parts.writeSites()
        : values::Result<void>(values::Error{values::ERR_INTERNAL, "no writer"});
    if (!written) {
        m_parts.sites = before;  // copied in place: records keep their addresses
        // The selection goes back with the table, since the new number no longer has a record.
        // m_closed is untouched, so the wizard stays open for another try.
        m_parts.state.CurrentSite = previousSite;
        m_parts.errors.ReportError("frmWizard.SaveLogFile", !m_parts.state.ServiceMode,
            {written.error().code, "The site was not saved: " + written.error().message});
        return;
    }
    // Waits for the successful write, so the tree does not show a site that is then taken back.
    if (m_parts.siteTreeChanged)
        m_parts.siteTreeChanged();
    m_parts.state.DialogCancelled = false;
    m_closed = true;
}

}  // namespace ostrel::dialogs
