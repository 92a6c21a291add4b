// SPDX-License-Identifier: GPL-3.0-or-later
// Prompter: the message boxes of the system (a title, a text, a set of buttons, an icon, the
// button that is the default) and the system beep, behind one interface. Libraries never show a
// box themselves; they are handed a Prompter by the program's wiring class. The Qt box lives in
// uikit; here are the interface and the headless answerer used by services and tests.
#pragma once

#include <string>
#include <vector>

namespace ostrel::platform {

/// Button sets, in the order and numbering of the system's message-box styles.
enum class PromptButtons { Ok = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5 };

enum class PromptIcon { None, Critical, Question, Exclamation, Information };

/// The answer of a box: the button the user pressed (numbered as the system's answers).
enum class PromptAnswer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct Prompt {
    std::string title;
    std::string text;
    PromptButtons buttons = PromptButtons::Ok;
    PromptIcon icon = PromptIcon::None;
    /// 0 = first button, 1 = second, 2 = third; an index beyond the set means the first.
    int defaultButton = 0;
};

/// The buttons of a set, left to right.
std::vector<PromptAnswer> buttonsOf(PromptButtons buttons);
/// The answer of the prompt's default button.
PromptAnswer defaultAnswer(const Prompt& prompt);

/**
 * Shows message boxes. Called on the UI thread only; show() returns when the box is closed.
 */
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual PromptAnswer show(const Prompt& prompt) = 0;
    /// The system beep that accompanies an error; may do nothing where there is no sound.
    virtual void beep() = 0;
};

/**
 * Prompter for a service or any run without a screen: every box is answered at once with its
 * default button, and nothing is printed (a service's standard output is not a user).
 */
class HeadlessPrompter final : public Prompter {
public:
    PromptAnswer show(const Prompt& prompt) override { return defaultAnswer(prompt); }
    void beep() override {}
};

}  // namespace ostrel::platform
