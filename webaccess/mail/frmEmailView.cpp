// SPDX-License-Identifier: GPL-3.0-or-later
// The e-mailed views window; see frmEmailView.h.
#include "frmEmailView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ostrel::webaccess {

namespace {

// Shows the model's addresses in an editable list and passes the text in it to the model when Send
// is clicked. The constructor builds the widgets, loads the model and only then fills the list and
// the caption from it. btnSend_Click() turns the model's outcome into a message box or a closed
// window. Text crosses between std::string and QString as UTF-8 in both directions.
QString qText(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

// `parts` is copied into the model, not moved, because its appTitle is read again for m_appTitle.
frmEmailView::frmEmailView(EmailViewParts parts, MailedView view, platform::Prompter& prompter, QWidget* owner)
    : QDialog(owner), m_model(parts, std::move(view)), m_prompter(prompter), m_appTitle(parts.appTitle),
      m_cmboEmail(new QComboBox(this)), m_btnSend(new QPushButton(QStringLiteral("&Send"), this))
{
    setObjectName(QStringLiteral("frmEmailView"));
    setWindowTitle(QStringLiteral("Email View"));
    QFont font(QStringLiteral("Tahoma"));
    // Only the family changes; the size stays the one the dialog already had. `this->` is needed
    // because the local `font` hides the method.
    font.setPointSizeF(this->font().pointSizeF());
    setFont(font);

    auto* label1 = new QLabel(QStringLiteral("Email This View To:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto* lbl = new QLabel(QStringLiteral("Recipients: (Separate multiple addresses with ;)"), this);
    lbl->setObjectName(QStringLiteral("lbl"));
    m_cmboEmail->setObjectName(QStringLiteral("cmboEmail"));
    m_cmboEmail->setEditable(true);
    // Enter in the edit field must not add the typed text as an item: the list shows what the
    // model holds.
    m_cmboEmail->setInsertPolicy(QComboBox::NoInsert);
    m_cmboEmail->setMinimumWidth(320);
    m_btnSend->setObjectName(QStringLiteral("btnSend"));
    m_btnSend->setDefault(true);
    label1->setBuddy(m_cmboEmail);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label1, 0, 0, 1, 2);
    layout->addWidget(m_cmboEmail, 1, 0);
    layout->addWidget(m_btnSend, 1, 1);
    layout->addWidget(lbl, 2, 0, 1, 2);
    connect(m_btnSend, &QPushButton::clicked, this, &frmEmailView::btnSend_Click);

    // Must come before items(), selected() are read: until then the list is empty and the
    // selection is -1.
    m_model.load();
    for (const std::string& item : m_model.items())
        m_cmboEmail->addItem(qText(item));
    if (m_model.selected() >= 0)
        m_cmboEmail->setCurrentIndex(m_model.selected());
    // Replaces the general title set at the top with the view's own.
    setWindowTitle(qText(m_model.caption()));
}

frmEmailView* frmEmailView::open(EmailViewParts parts, MailedView view, platform::Prompter& prompter, QWidget* owner)
{
    auto* window = new frmEmailView(std::move(parts), std::move(view), prompter, owner);
    // Set here and not in the constructor, so a window made directly is not deleted on close. The
    // pointer returned below is dead once the user closes the window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(false);
    window->show();
    return window;
}

void frmEmailView::btnSend_Click()
{
    // The text as edited, which need not be one of the items.
    const std::string recipients = m_cmboEmail->currentText().toStdString();
    switch (m_model.send(recipients)) {
    case EmailViewModel::Outcome::NoMailServer:
        m_prompter.show({m_appTitle, EmailViewModel::NO_MAIL_SERVER, platform::PromptButtons::Ok,
            platform::PromptIcon::Exclamation});
        return;
    case EmailViewModel::Outcome::NoRecipient:
        m_prompter.show(
            {m_appTitle, EmailViewModel::NO_RECIPIENT, platform::PromptButtons::Ok, platform::PromptIcon::Exclamation});
        // The window stays open with the cursor where the address is missing.
        m_cmboEmail->setFocus();
        return;
    case EmailViewModel::Outcome::Queued:
    // Closes as well: the model has already reported the failure to the error reporter.
    case EmailViewModel::Outcome::NotWritten:
        close();
        return;
    }
}

}  // namespace ostrel::webaccess
