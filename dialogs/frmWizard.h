// SPDX-License-Identifier: GPL-3.0-or-later
// frmWizard: the new-site wizard's window over NewSiteWizard: the header band, the eight pages
// on a stack the user moves through only by Next and Back, and Help, Back, Next and Cancel.
// Modeless and owned by the main window, a new one for every use; it deletes itself when
// closed. The FTP test runs while the window's events go on; the folder picker is modal over it.
#pragma once

#include "DialogChoosers.h"
#include "NewSiteWizard.h"

#include "uikit/WizardFrame.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace ostrel::dialogs {

class frmWizard final : public QDialog {
    Q_OBJECT
public:
    frmWizard(DialogParts& parts, FtpProbe& ftp, DialogChoosers choosers, QWidget* parent);

    NewSiteWizard& model() { return m_model; }
    /// Shows the page as Next and Back would reach it (for screenshots).
    void showPage(int page);

    void reject() override;

private:
    QWidget* page(const QString& heading, QLayout*& body);
    void toModel();
    void fromModel();
    void onNext();
    void onPrev();

    DialogParts& m_parts;
    DialogChoosers m_choosers;
    NewSiteWizard m_model;
    QStackedWidget* m_pages = nullptr;
    uikit::WizardButtons m_buttons;
    QLineEdit *m_txtName, *m_txtDomain, *m_txtMask, *m_txtLoc, *m_txtFTPDomain, *m_txtFTPUser, *m_txtFTPPw,
        *m_txtFTPPath;
    QButtonGroup *m_optType, *m_optAccess;
    QWidget *m_localSet, *m_ftpSet;
    QListWidget* m_ftpList;
    QLabel* m_lblFTPTest;
    QCheckBox *m_chkWebAccess, *m_chkArchive;
};

}  // namespace ostrel::dialogs
