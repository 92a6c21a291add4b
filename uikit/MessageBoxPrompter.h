// SPDX-License-Identifier: GPL-3.0-or-later
// MessageBoxPrompter: the Prompter of the windowed programs, a QMessageBox with the system's
// title, text, buttons, icon and default button, and the desktop's beep.
#pragma once

#include "platform/Prompter.h"

#include <vector>

class QMessageBox;
class QWidget;

namespace ostrel::uikit {

/** Modal boxes over an optional parent window; UI thread. */
class MessageBoxPrompter final : public platform::Prompter {
public:
    explicit MessageBoxPrompter(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    platform::PromptAnswer show(const platform::Prompt& prompt) override;
    void beep() override;

    /// The program is ending: every open box closes with its escape answer (Cancel or No where
    /// it has one, else its first button), as if closed by its frame, and later boxes are not
    /// shown but answered so at once. A box waits in a loop of its own, so without this a stop
    /// would wait for the user.
    void closeAll();

private:
    QWidget* m_parent;
    std::vector<QMessageBox*> m_open;
    bool m_closing = false;
};

}  // namespace ostrel::uikit
