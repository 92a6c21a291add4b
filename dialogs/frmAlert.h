// SPDX-License-Identifier: GPL-3.0-or-later
// frmAlert: the alert rule editor's window over AlertEditor: the tabs "General", "Alert Criteria"
// and "Actions" and OK, Cancel and Help. Modal over the site properties dialog; closing it by its
// frame is Cancel, so a rule it created never stays behind unnamed.
#pragma once

#include "AlertEditor.h"
#include "DialogChoosers.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace ostrel::dialogs {

class frmAlert final : public QDialog {
    Q_OBJECT
public:
    frmAlert(AlertEditor& model, DialogChoosers choosers, QWidget* parent);

    /// Opens the editor modally for the site and alert number (0: a new rule).
    static void open(DialogParts& parts, const std::vector<core::SearchEngine>& engines, const DialogChoosers& choosers,
        QWidget* parent, int32_t site, int16_t alertIndex);

    void reject() override;

private:
    void fromModel();
    void toModel();
    void showSwatch();
    void followChecks();

    AlertEditor& m_model;
    DialogChoosers m_choosers;
    QLineEdit *m_txtName, *m_txtAlertSound, *m_txtEmailAddress, *m_txtMessage, *m_txtEXE, *m_txtNetUser;
    QCheckBox *m_chkEnabled, *m_chkSound, *m_chkEmail, *m_chkRun, *m_chkNetMessage;
    QLabel* m_lblForeColor;
    QPushButton *m_btnPickAlertSound, *m_btnPickEXE;
    QTableWidget *m_gridDNS, *m_gridWORDS, *m_gridPAGES;
    QListWidget* m_listRef;
};

}  // namespace ostrel::dialogs
