// SPDX-License-Identifier: GPL-3.0-or-later
// See MessageBoxPrompter.h.
#include "MessageBoxPrompter.h"

#include <QApplication>
#include <QMessageBox>

namespace ostrel::uikit {

namespace {

// Shows a Prompt as a modal QMessageBox and turns the pressed button back into a PromptAnswer. The
// helpers translate the platform enums into Qt's. show() keeps each running box in m_open, and
// closeAll() sets m_closing and rejects those boxes, so that a show() still waiting comes back
// with its escape answer.
QMessageBox::StandardButton standardButton(platform::PromptAnswer answer)
{
    switch (answer) {
    case platform::PromptAnswer::Ok:
        return QMessageBox::Ok;
    case platform::PromptAnswer::Cancel:
        return QMessageBox::Cancel;
    case platform::PromptAnswer::Abort:
        return QMessageBox::Abort;
    case platform::PromptAnswer::Retry:
        return QMessageBox::Retry;
    case platform::PromptAnswer::Ignore:
        return QMessageBox::Ignore;
    case platform::PromptAnswer::Yes:
        return QMessageBox::Yes;
    case platform::PromptAnswer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon boxIcon(platform::PromptIcon icon)
{
    switch (icon) {
    case platform::PromptIcon::Critical:
        return QMessageBox::Critical;
    case platform::PromptIcon::Question:
        return QMessageBox::Question;
    case platform::PromptIcon::Exclamation:
        return QMessageBox::Warning;
    case platform::PromptIcon::Information:
        return QMessageBox::Information;
    case platform::PromptIcon::None:
        return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// Cancel wins over No whatever the order of the buttons: for Yes, No and Cancel the outer loop
// looks for Cancel first. With neither, the first button is the answer, so the list must not be
// empty.
platform::PromptAnswer escapeAnswer(const std::vector<platform::PromptAnswer>& buttons)
{
    for (platform::PromptAnswer escape : {platform::PromptAnswer::Cancel, platform::PromptAnswer::No})
        for (platform::PromptAnswer answer : buttons)
            if (answer == escape)
                return answer;
    return buttons.front();
}

}  // namespace

platform::PromptAnswer MessageBoxPrompter::show(const platform::Prompt& prompt)
{
    const std::vector<platform::PromptAnswer> buttons = platform::buttonsOf(prompt.buttons);
    if (m_closing)
        return escapeAnswer(buttons);
    QMessageBox box(boxIcon(prompt.icon), QString::fromStdString(prompt.title), QString::fromStdString(prompt.text),
        QMessageBox::NoButton, m_parent);
    for (platform::PromptAnswer answer : buttons)
        box.addButton(standardButton(answer));
    box.setDefaultButton(standardButton(platform::defaultAnswer(prompt)));
    // The box lives on this stack frame, so its pointer may stand in m_open only while exec()
    // runs. exec() has its own event loop, from which closeAll() can be reached.
    m_open.push_back(&box);
    const int pressed = box.exec();
    std::erase(m_open, &box);
    // Asked again because closeAll() may have run during exec().
    if (m_closing)
        return escapeAnswer(buttons);
    for (platform::PromptAnswer answer : buttons)
        if (pressed == standardButton(answer))
            return answer;
    // Closed by its frame: the box's escape answer, as the desktop gives it.
    return escapeAnswer(buttons);
}

void MessageBoxPrompter::closeAll()
{
    // Set before the boxes are rejected, so that a show() called while they unwind is answered at
    // once.
    m_closing = true;
    // Each box's own loop returns once the loops opened above it have.
    for (QMessageBox* box : m_open)
        box->reject();
}

void MessageBoxPrompter::beep() { QApplication::beep(); }

}  // namespace ostrel::uikit
