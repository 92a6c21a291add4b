// SPDX-License-Identifier: GPL-3.0-or-later
// See SiteProperties.h.
#include "SiteProperties.h"

#include "core/settings/ClusterRecords.h"
#include "values/FixedText.h"

#include <algorithm>
#include <charconv>

namespace ostrel::dialogs {

using platform::PromptIcon;

namespace {

// Moves a site's settings between its stored record and the dialog's controls. Load turns stored
// values into list positions, with a default where a value has no entry, and writeRecord turns the
// positions back. In between the edits live in m_c alone, so a refused OK leaves the record
// untouched. btnOK runs the steps in a needed order: checks, rename question, copy of the table,
// comparison with the old record, writing, and the touch start only after a successful save.
constexpr int HOURS = 23;  // the hour lists hold 1:00 to 23:00

// The list starts at 1:00, so a position is the hour less one: 1 gives 0 and 23 gives 22. Hour 0
// gives -1, and the caller picks the default.
int hourPosition(values::Date time)
{
    const int hour = time.hour();
    return hour >= 1 && hour <= HOURS ? hour - 1 : -1;
}

/// The whole number of the minutes box; an empty box is 0, a number too large the largest.
int16_t wholeMinutes(std::string_view text)
{
    text = values::trim(text);
    int64_t value = 0;
    // Parsing stops at the first character that is not a digit, so "12abc" gives 12, while text
    // without a leading number reports an error and ends as 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range)
        return INT16_MAX;
    if (error != std::errc())
        return 0;
    // The clamp keeps the cast within range: "-5" becomes 0 and "40000" becomes 32767.
    return int16_t(std::clamp<int64_t>(value, 0, INT16_MAX));
}

}  // namespace

int frequencyPosition(int32_t seconds)
{
    // 0 is not in the table but shares the first entry with 5 seconds, so such a site is stored
    // with 5 after the next OK.
    if (seconds == 0)
        return 0;
    const auto it = std::find(FREQUENCIES.begin(), FREQUENCIES.end(), seconds);
    // The position is the index in FREQUENCIES: 300 gives 5, while 7 is not listed and gives -1.
    return it == FREQUENCIES.end() ? -1 : int(it - FREQUENCIES.begin());
}

SiteProperties::SiteProperties(DialogParts& parts, int32_t siteNo) : m_parts(parts), m_siteNo(siteNo) {}

void SiteProperties::Load()
{
    // Site numbers run from 1 to SiteCount; for any other number the controls keep their initial
    // values.
    if (m_siteNo < 1 || m_siteNo > m_parts.sites.SiteCount())
        return;
    const core::SiteRecord& site = m_parts.sites.site(m_siteNo);
    m_c.txtName = site.Name;
    m_c.txtLog = site.Folder;
    m_c.txtDomain = site.Domain;
    m_c.txtHomePage = site.HomePage;
    m_c.txtExcludePages = site.ExcludePages;
    // Position 1, which is 10 seconds, remains when the stored interval is not in the list.
    m_c.cmboFreq = 1;
    if (const int position = frequencyPosition(site.Frequency); position >= 0)
        m_c.cmboFreq = position;
    // A stored type or selection method outside its list falls back to the first entry, so the
    // window never gets a position it cannot show.
    m_c.cmboType = site.Type >= 0 && site.Type <= 5 ? site.Type : 0;
    m_c.cmboSelect = site.SelectMethod >= 0 && site.SelectMethod <= 2 ? site.SelectMethod : 0;
    m_c.chkFTP = site.FTP;
    m_c.chkFTPPassive = site.FTPPassive;
    m_c.chkAutoArchive = site.AutoArchive;
    m_c.txtFTPDomain = site.FTPDomain;
    m_c.txtFTPUser = site.FTPUserName;
    m_c.txtFTPPw = site.FTPPassword;
    m_c.txtFTPPath = site.FTPPath;
    size_t row = 0;
    for (std::string_view entry : values::split(site.Exclude, ";")) {
        // An empty list must not fill a row, even if splitting it yields one empty entry. Entries
        // beyond the grid's 100 rows are not loaded, and OK then writes the list from the grid
        // alone.
        if (site.Exclude.empty() || row >= EXCLUDE_ROWS)
            break;
        m_c.exclude[row] = std::string(entry);
        // The host name is looked up for display; excludeList reads only the patterns, so it is
        // not stored.
        m_c.excludeDNS[row] = m_parts.lookupDNS ? m_parts.lookupDNS(entry) : std::string();
        ++row;
    }
    m_c.chkWebAccess = site.WebAccess;
    m_c.chkWebReferrers = site.WebReferrers;
    m_c.chkLocalTime = site.UseLocalTime;
    m_c.chkTouch = site.Touch;
    m_c.chkQuery = site.IncludeQuery;
    m_c.chkEmailGlobalAlso = site.EmailGlobalAlso;
    m_c.chkEmailDaily = site.EmailDailyReport;
    m_c.chkEmailNoExceptions = site.EmailNoExceptions;
    m_c.chkSleepMode = site.SleepMode;
    m_c.chkUnix = site.Unix;
    m_c.txtWebUser = site.WebUserName;
    m_c.txtWebPass = site.WebPassword;
    m_c.txtLogo = fileNamePart(site.WebLogo);
    m_c.txtTouchPage = site.TouchPage;
    m_c.txtTouchMins = std::to_string(site.TouchEvery);
    m_c.txtEXT = site.Mask;
    m_c.txtEmailAddress = site.EmailAddress;
    // Each list on its own: a stored hour 0 has no entry and takes the list's default.
    const int start = hourPosition(site.SleepStart);
    const int end = hourPosition(site.SleepEnd);
    m_c.cmboCloseAll = start >= 0 ? start : 0;
    m_c.cmboWakeUp = end >= 0 ? end : 1;
}

std::string SiteProperties::touchPreview() const
{
    std::string domain(values::trim(m_c.txtDomain));
    // Only the first four letters are compared, in any case, so a domain typed with https keeps
    // its own prefix.
    if (values::toLower(domain.substr(0, 4)) != "http")
        domain = "http://" + domain;
    if (domain.empty() || domain.back() != '/')
        domain += '/';
    return domain + m_c.txtTouchPage;
}

std::string SiteProperties::excludeList() const
{
    std::string list;
    // Blank rows are skipped, so gaps in the grid close up: "a", blank, "b" gives "a;b", and the
    // next Load shows them in rows 1 and 2.
    for (const std::string& cell : m_c.exclude)
        if (!values::trim(cell).empty())
            list += cell + ";";
    if (!list.empty())
        list.pop_back();
    return list;
}

// Stops at the first entry that fails, so the user gets one message at a time. It is not const
// because it shortens txtLogo to a file name, and that change stays even when OK is refused.
bool SiteProperties::checks()
{
    if (!m_c.chkFTP) {
        if (m_c.txtLog.empty()) {
            tell(m_parts, "You must specify a log file location.");
            return false;
        }
        // A true result means that the folders were not accepted, so it refuses the OK.
        if (CheckLogFolders(m_parts, m_c.txtLog))
            return false;
    } else if (m_c.txtFTPDomain.empty()) {
        tell(m_parts, "You must specify an FTP Domain.");
        return false;
    }
    const std::string name(values::trim(m_c.txtName));
    if (name.empty()) {
        tell(m_parts, "You must specify a name.");
        return false;
    }
    if (!safeSiteName(name)) {
        tell(m_parts, BAD_NAME_TEXT);
        return false;
    }
    // Two sections of one name would be read back as one site.
    for (int32_t n = 1; n <= m_parts.sites.SiteCount(); ++n) {
        const core::SiteRecord& other = m_parts.sites.site(n);
        // The site itself is left out, or saving under an unchanged name would be refused. Deleted
        // sites do not block the reuse of their names.
        if (n != m_siteNo && !other.Deleted && other.Name == name) {
            tell(m_parts, "The Site Name must be unique.");
            return false;
        }
    }
    const std::string_view domain = values::trim(m_c.txtDomain);
    if (domain.empty()) {
        tell(m_parts, "You must specify a domain name.");
        return false;
    }
    if (domain.find(' ') != std::string_view::npos) {
        tell(m_parts, "The domain name cannot contain spaces.");
        return false;
    }
    if (!singleLineText(domain)) {
        tell(m_parts, BAD_DOMAIN_TEXT);
        return false;
    }
    // An empty box counts as 0 minutes and is refused too, but only while touching is switched on.
    if (m_c.chkTouch && wholeMinutes(m_c.txtTouchMins) < 2) {
        tell(m_parts, "The minimum touch interval is 2 minutes.", PromptIcon::Information);
        return false;
    }
    if (!m_c.txtLogo.empty()) {
        // Only the file name is kept, so the logo is always looked for in the Images folder,
        // wherever the typed path pointed.
        m_c.txtLogo = fileNamePart(m_c.txtLogo);
        std::error_code error;
        const std::filesystem::path logo = m_parts.programFolder / "Images" / m_c.txtLogo;
        // Shortening a path that ends in a separator can leave no name, hence the second test for
        // empty. With the error code argument a file system error gives false and does not throw.
        if (m_c.txtLogo.empty() || !std::filesystem::is_regular_file(logo, error)) {
            tell(m_parts,
                "Logo file does not exist. All graphic files must be in the " + (m_parts.programFolder / "").string() +
                    "Images/ folder.");
            return false;
        }
    }
    return true;
}

// Must run while the record still holds its old values. Switching between folder and FTP counts as
// a change by itself; a new FTP user, password or passive setting does not, so the scan goes on
// where it stood.
bool SiteProperties::logSourceChanged(const core::SiteRecord& site) const
{
    bool changed = false;
    if (!m_c.chkFTP)
        changed = m_c.txtLog != site.Folder || m_c.cmboType != site.Type || site.FTP;
    else
        changed = values::trim(m_c.txtFTPDomain) != site.FTPDomain || values::trim(m_c.txtFTPPath) != site.FTPPath ||
            m_c.cmboType != site.Type || !site.FTP;
    return changed || m_c.cmboSelect != site.SelectMethod || m_c.txtEXT != site.Mask;
}

// Forgets the read position, the last entries seen and the counters, which all belong to the old
// log source and would be wrong for a new one.
void SiteProperties::resetScanState(core::SiteRecord& site)
{
    site.LookForNewest = true;
    site.LastReadPos = 0;
    site.ResumePos = 0;
    site.LastFields.clear();
    site.HasFieldsLine = false;
    site.LastIP.clear();
    site.LastPage.clear();
    site.LastFileCheck = values::Date();
    site.LastReadDateTime = values::Date();
    site.CurrentVisitors = 0;
    site.TotalVisitors = site.TotalAlerts = site.TotalSpiders = site.TotalExceptions = 0;
    site.DayVisitors = site.DayAlerts = site.DaySpiders = site.DayExceptions = 0;
    site.HitCount = 0;
    site.ScanCount = 0;
    // Puts the last scan one full interval back, so no wait is left over: with 300 seconds it is
    // set to five minutes ago. Frequency must already hold its new value.
    site.LastScanTime = m_parts.clock.now().addSeconds(-int64_t(site.Frequency));
}

void SiteProperties::writeRecord(core::SiteRecord& site, bool sourceChanged)
{
    // Only the fields of the chosen source are written; those of the other one stay in the record,
    // so switching back finds them again.
    if (m_c.chkFTP) {
        site.FTP = true;
        site.FTPDomain = values::trim(m_c.txtFTPDomain);
        site.FTPUserName = values::trim(m_c.txtFTPUser);
        site.FTPPassword = values::trim(m_c.txtFTPPw);
        site.FTPPath = values::trim(m_c.txtFTPPath);
        site.FTPPassive = m_c.chkFTPPassive;
    } else {
        site.FTP = false;
        site.Folder = values::trim(m_c.txtLog);
        // A ";" in the folder text means more than one folder, which marks the site as a cluster.
        site.Cluster = m_c.txtLog.find(';') != std::string::npos;
    }
    site.Type = int16_t(m_c.cmboType);
    site.Name = values::trim(m_c.txtName);
    std::string domain(values::trim(m_c.txtDomain));
    // One trailing slash is dropped from the stored domain; touchPreview adds its own for display.
    if (!domain.empty() && domain.back() == '/')
        domain.pop_back();
    site.Domain = domain;
    site.HomePage = m_c.txtHomePage;
    site.ExcludePages = m_c.txtExcludePages;
    site.Deleted = false;
    site.Mask = m_c.txtEXT;
    site.SelectMethod = int16_t(m_c.cmboSelect);
    // The clamp keeps the index inside the table: a position of -1 gives 5 seconds and one past
    // the end gives 1800.
    site.Frequency = FREQUENCIES[size_t(std::clamp(m_c.cmboFreq, 0, int(FREQUENCIES.size()) - 1))];
    // Comes after Frequency is set, because the reset works out the last scan time from it.
    if (sourceChanged)
        resetScanState(site);
    site.Exclude = excludeList();
    site.WebAccess = m_c.chkWebAccess;
    site.WebReferrers = m_c.chkWebReferrers;
    site.Touch = m_c.chkTouch;
    site.UseLocalTime = m_c.chkLocalTime;
    site.IncludeQuery = m_c.chkQuery;
    site.EmailGlobalAlso = m_c.chkEmailGlobalAlso;
    site.EmailDailyReport = m_c.chkEmailDaily;
    site.EmailNoExceptions = m_c.chkEmailNoExceptions;
    site.SleepMode = m_c.chkSleepMode;
    if (m_c.chkSleepMode) {
        // Reverses hourPosition: position 0 is 1:00 and position 22 is 23:00. With sleep mode off
        // the stored hours are left alone.
        site.SleepStart = values::Date::fromTime(std::clamp(m_c.cmboCloseAll, 0, HOURS - 1) + 1, 0, 0);
        site.SleepEnd = values::Date::fromTime(std::clamp(m_c.cmboWakeUp, 0, HOURS - 1) + 1, 0, 0);
    }
    site.Unix = m_c.chkUnix;
    site.AutoArchive = m_c.chkAutoArchive;
    site.WebUserName = m_c.txtWebUser;
    site.WebPassword = m_c.txtWebPass;
    site.WebLogo = m_c.txtLogo;
    site.TouchPage = m_c.txtTouchPage;
    site.TouchEvery = wholeMinutes(m_c.txtTouchMins);
    site.EmailAddress = m_c.txtEmailAddress;
}

SiteProperties::Outcome SiteProperties::btnOK()
{
    if (m_siteNo < 1 || m_siteNo > m_parts.sites.SiteCount())
        return Outcome::Refused;
    if (!checks())
        return Outcome::Refused;
    m_parts.state.DialogCancelled = false;
    const core::SiteRecord& old = m_parts.sites.site(m_siteNo);
    // Only a changed name brings up the question, and any answer but Yes ends here with the record
    // untouched.
    if (values::trim(m_c.txtName) != old.Name) {
        const platform::PromptAnswer answer = m_parts.prompter.show({m_parts.branding.AppTitle,
            "Are you sure you want to change the Site Name? Existing entries in the " + m_parts.branding.AppTitle +
                " database refer to the old site name.",
            platform::PromptButtons::YesNoCancel, PromptIcon::Information});
        if (answer != platform::PromptAnswer::Yes)
            return Outcome::Refused;
    }
    // The table as it was, so a save that fails leaves no half-changed site behind.
    core::SiteTable before = m_parts.sites;
    core::SiteRecord& site = m_parts.sites.site(m_siteNo);
    // old and site refer to the same record. This works because the argument is evaluated before
    // writeRecord starts to overwrite it.
    writeRecord(site, logSourceChanged(old));
    core::UpdateClusterRecords(m_parts.sites, m_siteNo);
    // A missing writer is handled as a failed save, so the changes made in memory are taken back
    // as well.
    values::Result<void> written = m_parts.writeSites
        ? m_parts.writeSites()
        : values::Result<void>(values::Error{values::ERR_INTERNAL, "no writer"});
    if (!written) {
        m_parts.sites = before;  // copied in place: records keep their addresses
        m_parts.errors.ReportError("frmProperties.btnOK_Click", !m_parts.state.ServiceMode,
            {written.error().code, "The site was not saved: " + written.error().message});
        return Outcome::Failed;
    }
    // Reached only after the sites were written, so touching never starts for settings that were
    // rolled back.
    if (site.Touch && m_parts.startTouch)
        m_parts.startTouch();
    return Outcome::Saved;
}

void SiteProperties::btnCancel() { m_parts.state.DialogCancelled = true; }

}  // namespace ostrel::dialogs
