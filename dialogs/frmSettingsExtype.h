// SPDX-License-Identifier: GPL-3.0-or-later
// frmSettingsExtype: the exception type editor's window over ExTypeEditor: the tabs "General",
// "Email", "SMS Text", "Net Message", "Event Log" and "Run Program", and OK, Cancel and Help. Modal
// over the options dialog; closing it by its frame is Cancel.
#pragma once

#include "DialogChoosers.h"
#include "ExTypeEditor.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace ostrel::dialogs {

class frmSettingsExtype final : public QDialog {
    Q_OBJECT
public:
    frmSettingsExtype(ExTypeEditor& model, DialogChoosers choosers, QWidget* parent);

    /// Opens the editor modally for the type `exTypeNo`; true when OK stored it.
    static bool open(DialogParts& parts, std::vector<core::ExType>& exTypes, const DialogChoosers& choosers,
        QWidget* parent, int16_t exTypeNo);

    void reject() override;

private:
    void fromModel();
    void toModel();

    ExTypeEditor& m_model;
    DialogChoosers m_choosers;
    QLineEdit *m_txtNumber, *m_txtDesc, *m_txtValue, *m_txtEmailAddress, *m_txtSMSName, *m_txtNetName, *m_txtEXE;
    QLabel* m_lblValue;
    QCheckBox *m_chkRaise, *m_chkEmail, *m_chkSMS, *m_chkNetMSG, *m_chkEventLog, *m_chkRunProgram;
    QComboBox* m_cmboET_LEVEL;
};

}  // namespace ostrel::dialogs
