// SPDX-License-Identifier: GPL-3.0-or-later
// Button sets and default answers of message boxes; see Prompter.h.
#include "Prompter.h"

namespace ostrel::platform {

// Lists a set's answers from left to right and takes the default by index from that same list, so
// reordering one changes both.
std::vector<PromptAnswer> buttonsOf(PromptButtons buttons)
{
    using A = PromptAnswer;
    switch (buttons) {
    case PromptButtons::Ok:
        return {A::Ok};
    case PromptButtons::OkCancel:
        return {A::Ok, A::Cancel};
    case PromptButtons::AbortRetryIgnore:
        return {A::Abort, A::Retry, A::Ignore};
    case PromptButtons::YesNoCancel:
        return {A::Yes, A::No, A::Cancel};
    case PromptButtons::YesNo:
        return {A::Yes, A::No};
    case PromptButtons::RetryCancel:
        return {A::Retry, A::Cancel};
    }
    // Reached only by a value outside the enum; the list is never empty, so set[0] in
    // defaultAnswer stays valid.
    return {A::Ok};
}

PromptAnswer defaultAnswer(const Prompt& prompt)
{
    const auto set = buttonsOf(prompt.buttons);
    // With YesNo, 1 gives No, while 2 or -1 falls back to Yes.
    const bool inSet = prompt.defaultButton >= 0 && size_t(prompt.defaultButton) < set.size();
    return set[inSet ? size_t(prompt.defaultButton) : 0];
}

}  // namespace ostrel::platform
