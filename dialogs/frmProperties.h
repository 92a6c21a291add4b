// SPDX-License-Identifier: GPL-3.0-or-later
// frmProperties: the site properties window over SiteProperties and AlertList: nine pages, OK,
// Cancel and Help. Modeless and owned by the main window; it deletes itself when closed. The
// alert rule editor and the log folder picker it opens are modal over it. `saved` says the site
// was written (the main window then refreshes its tree).
#pragma once

#include "AlertList.h"
#include "DialogChoosers.h"
#include "SiteProperties.h"

#include "core/settings/LookupLists.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace ostrel::dialogs {

class frmProperties final : public QDialog {
    Q_OBJECT
public:
    frmProperties(DialogParts& parts, const std::vector<core::SearchEngine>& engines, DialogChoosers choosers,
        int32_t siteNo, QWidget* parent);

    SiteProperties& model() { return m_model; }
    QTabWidget* pages() const { return m_tabs; }

signals:
    void saved();

private:
    QWidget* generalPage();
    QWidget* logFilesPage();
    QWidget* locationPage();
    QWidget* exclusionsPage();
    QWidget* alertsPage();
    QWidget* emailPage();
    QWidget* webPage();
    QWidget* touchPage();
    QWidget* sleepPage();
    void fromModel();
    void toModel();
    void showSwitches();
    void fillAlerts();
    void onOK();

    DialogParts& m_parts;
    const std::vector<core::SearchEngine>& m_engines;
    DialogChoosers m_choosers;
    SiteProperties m_model;
    AlertList m_alerts;
    QTabWidget* m_tabs = nullptr;
    QLineEdit *m_txtName, *m_txtDomain, *m_txtHomePage, *m_txtExcludePages, *m_txtEXT, *m_txtLog;
    QLineEdit *m_txtFTPDomain, *m_txtFTPUser, *m_txtFTPPw, *m_txtFTPPath;
    QLineEdit *m_txtEmailAddress, *m_txtWebUser, *m_txtWebPass, *m_txtLogo, *m_txtTouchPage, *m_txtTouchMins;
    QCheckBox *m_chkQuery, *m_chkUnix, *m_chkLocalTime, *m_chkFTP, *m_chkFTPPassive, *m_chkAutoArchive;
    QCheckBox *m_chkEmailGlobalAlso, *m_chkEmailDaily, *m_chkEmailNoExceptions, *m_chkWebAccess, *m_chkWebReferrers;
    QCheckBox *m_chkTouch, *m_chkSleepMode;
    QComboBox *m_cmboType, *m_cmboFreq, *m_cmboSelect, *m_cmboCloseAll, *m_cmboWakeUp;
    QLabel *m_lblLoc, *m_lblCluster, *m_lblFTPDomain, *m_lblFTPUser, *m_lblFTPPw, *m_lblFTPPath, *m_lblWebUser,
        *m_lblWebPass, *m_lblfullURL;
    QPushButton* m_btnPick;
    QTableWidget *m_gridExclude, *m_gridAlerts;
};

}  // namespace ostrel::dialogs
