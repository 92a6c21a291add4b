// SPDX-License-Identifier: GPL-3.0-or-later
// SiteProperties: the headless site properties dialog (frmProperties). Load fills its controls
// from one existing site; the FTP and sleep switches and the touch preview say what the window
// shows; btnOK checks the entries in their fixed order, asks before a rename, writes the record
// (resetting the scan state when the log source changed), starts the touch check, rebuilds the
// site's folder records and rewrites the sites file. Until then nothing of the record changes.
// A save that fails puts the whole site table back as it was and keeps the dialog open. The
// alert rules of the "Alerts" page are edited in the table directly (AlertList.h). UI thread.
#pragma once

#include "DialogParts.h"

#include <array>
#include <cstdint>
#include <string>

namespace ostrel::dialogs {

/// The scan intervals of cmboFreq, in seconds, by position.
inline constexpr std::array<int32_t, 9> FREQUENCIES = {5, 10, 30, 60, 120, 300, 600, 900, 1800};
/// The rows of the exclusions grid.
inline constexpr size_t EXCLUDE_ROWS = 100;

/// The controls of the nine pages, by the names of the window.
struct SitePropertiesControls {
    // "General"
    std::string txtName, txtDomain = "www.", txtHomePage = "index.htm;default.htm", txtExcludePages;
    bool chkQuery = false;
    // "Log Files"
    int cmboType = 0, cmboFreq = 1, cmboSelect = 0;
    std::string txtEXT = "*.log";
    bool chkUnix = false, chkLocalTime = false;
    // "Log Files Location"
    std::string txtLog;
    bool chkFTP = false;
    std::string txtFTPDomain, txtFTPUser, txtFTPPw, txtFTPPath;
    bool chkFTPPassive = false, chkAutoArchive = false;
    // "Exclusions": column 1 (the address pattern) and column 2 (its host name) of rows 1..100
    std::array<std::string, EXCLUDE_ROWS> exclude{}, excludeDNS{};
    // "Email Settings"
    std::string txtEmailAddress;
    bool chkEmailGlobalAlso = false, chkEmailDaily = false, chkEmailNoExceptions = false;
    // "Web Access"
    bool chkWebAccess = false, chkWebReferrers = false;
    std::string txtWebUser, txtWebPass, txtLogo;
    // "Touch"
    bool chkTouch = false;
    std::string txtTouchPage = "index.htm", txtTouchMins;
    // "Sleep Mode": positions of the hours 1..23
    bool chkSleepMode = false;
    int cmboCloseAll = 0, cmboWakeUp = 1;
};

class SiteProperties {
public:
    enum class Outcome { Refused, Saved, Failed };

    SiteProperties(DialogParts& parts, int32_t siteNo);

    int32_t SiteNo() const { return m_siteNo; }
    SitePropertiesControls& controls() { return m_c; }
    const SitePropertiesControls& controls() const { return m_c; }

    /// Fills the controls from the site's record (the window's load).
    void Load();

    /// FTP switch: the FTP labels, fields and passive box shown; else the folder set, its button,
    /// the cluster hint and the auto-archive box.
    bool ftpFieldsShown() const { return m_c.chkFTP; }
    /// Sleep switch: the two hour lists usable.
    bool sleepHoursEnabled() const { return m_c.chkSleepMode; }
    /// The site's own web login matters only when web access needs a login.
    bool webLoginEnabled() const { return m_parts.webAccessControl; }
    /// The touch preview (lblfullURL), built when txtTouchPage changes.
    std::string touchPreview() const;

    /// OK: Refused (a check or the rename question stopped it; the window stays open, nothing
    /// written), Saved (the window closes) or Failed (the sites file could not be written: the
    /// user was told, the table is as before OK, the window stays open with the entries).
    Outcome btnOK();
    /// Cancel: sets DialogCancelled; the record stays as it was (alert rules edited stay so).
    void btnCancel();

    /// The exclusion list of the grid's filled rows, ";"-separated.
    std::string excludeList() const;

private:
    bool checks();
    bool logSourceChanged(const core::SiteRecord& site) const;
    void writeRecord(core::SiteRecord& site, bool sourceChanged);
    void resetScanState(core::SiteRecord& site);

    DialogParts& m_parts;
    int32_t m_siteNo;
    SitePropertiesControls m_c;
};

/// The position of a Frequency in cmboFreq (0 for 0 or 5 seconds); -1 for a value not listed.
int frequencyPosition(int32_t seconds);

}  // namespace ostrel::dialogs
