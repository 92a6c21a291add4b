// SPDX-License-Identifier: GPL-3.0-or-later
// MessageBoxPrompter: the Prompter of the windowed programs, a QMessageBox with the system's
// title, text, buttons, icon and default button, and the desktop's beep.
#pragma once

#include "platform/Prompter.h"

class QWidget;

namespace ostrel::uikit {

/** Modal boxes over an optional parent window; UI thread. */
class MessageBoxPrompter final : public platform::Prompter {
public:
    explicit MessageBoxPrompter(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    platform::PromptAnswer show(const platform::Prompt& prompt) override;
    void beep() override;

private:
    QWidget* m_parent;
};

}  // namespace ostrel::uikit
