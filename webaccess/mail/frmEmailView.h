// SPDX-License-Identifier: GPL-3.0-or-later
// frmEmailView: the small window that mails one grid view: an editable list of recipients and
// a Send button, over EmailViewModel. A thin view; the model decides and sends.
#pragma once

#include "EmailViewModel.h"

#include "platform/Prompter.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace ostrel::webaccess {

/**
 * Opened modeless, owned by the window that opened it, and deleted when closed; GUI thread.
 * Closing it without Send sends nothing.
 */
class frmEmailView final : public QDialog {
    Q_OBJECT
public:
    frmEmailView(EmailViewParts parts, MailedView view, platform::Prompter& prompter, QWidget* owner = nullptr);

    /// Makes the window for `view` and shows it; the window deletes itself when closed.
    static frmEmailView* open(
        EmailViewParts parts, MailedView view, platform::Prompter& prompter, QWidget* owner = nullptr);

    EmailViewModel& model() { return m_model; }
    QComboBox& cmboEmail() { return *m_cmboEmail; }
    QPushButton& btnSend() { return *m_btnSend; }

    void btnSend_Click();

private:
    EmailViewModel m_model;
    platform::Prompter& m_prompter;
    std::string m_appTitle;
    QComboBox* m_cmboEmail;
    QPushButton* m_btnSend;
};

}  // namespace ostrel::webaccess
