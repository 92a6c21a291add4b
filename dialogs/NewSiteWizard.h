// SPDX-License-Identifier: GPL-3.0-or-later
// NewSiteWizard: the headless new-site wizard (frmWizard): eight pages (site details, log format,
// mask, location, FTP test, web access, archiving, done), the Next and Back rules that pass over
// the FTP test page for a local site and the archiving page for an FTP site, the check of a local
// location (every listed folder exists; a folder without a file of the mask is only a warning)
// and the FTP test (passive first, then active), and SavelogFile, which creates the site paused
// with its default alert rule and folder records and writes the sites file. A save that fails
// takes the new site out again and keeps the wizard open. UI thread.
#pragma once

#include "DialogParts.h"
#include "FtpProbe.h"

#include "core/WizardPages.h"

#include <vector>

namespace ostrel::dialogs {

struct NewSiteWizardControls {
    std::string txtName, txtDomain = "www.";
    int optType = 0;  ///< the log format: 0, 1, 2, 3 or 5
    std::string txtMask = "ex*.log";
    int optAccess = 0;  ///< 0 a local folder, 1 FTP
    std::string txtLoc, txtFTPDomain, txtFTPUser, txtFTPPw, txtFTPPath;
    bool chkWebAccess = true, chkArchive = true;
    std::vector<std::string> ftpList;  ///< the FTP test's trail
    bool ftpListShown = false;
    std::string lblFTPTest;
};

/// The default mask of each log format the wizard offers.
std::string defaultMask(int logFormat);

class NewSiteWizard {
public:
    static constexpr int PAGES = 8;

    NewSiteWizard(DialogParts& parts, FtpProbe& ftp);

    /// The window's load: the name proposed, page 1, Back disabled, Next enabled.
    void Load();
    NewSiteWizardControls& controls() { return m_c; }
    const NewSiteWizardControls& controls() const { return m_c; }
    const core::WizardPages& pages() const { return m_pages; }
    bool LocationVerified() const { return m_locationVerified; }
    bool PassiveFTPWorked() const { return m_passiveFTPWorked; }
    /// True once Finish has created the site or Cancel was pressed: the window closes.
    bool closed() const { return m_closed; }

    void optTypeClick(int format);
    void optAccessClick(int access) { m_c.optAccess = access; }
    bool localFieldsShown() const { return m_c.optAccess == 0; }

    void btnNext();
    void btnPrev();
    void btnCancel();

    bool CheckLogLocation();
    /// True when a folder of the list is missing (after telling the user).
    bool CheckLocalLogFiles(std::string_view folders);
    bool TestPassiveFTP();
    bool TestActiveFTP();
    void SavelogFile();

private:
    FtpProbeRequest ftpRequest(bool passive) const;
    FtpProbeEvents ftpEvents();
    bool refused();
    void testSucceeded(bool passive);
    void finishCaption();

    DialogParts& m_parts;
    FtpProbe& m_ftp;
    NewSiteWizardControls m_c;
    core::WizardPages m_pages{PAGES};
    bool m_locationVerified = false;
    bool m_filesListed = false;
    bool m_passiveFTPWorked = false;
    bool m_closed = false;
};

}  // namespace ostrel::dialogs
