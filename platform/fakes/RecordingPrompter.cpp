// SPDX-License-Identifier: GPL-3.0-or-later
// See RecordingPrompter.h.
#include "RecordingPrompter.h"

namespace ostrel::platform {

// Records the prompt before an answer is chosen, so a box that falls back to its default button is
// recorded too.
PromptAnswer RecordingPrompter::show(const Prompt& prompt)
{
    shown.push_back(prompt);
    if (answers.empty())
        return defaultAnswer(prompt);
    const PromptAnswer a = answers.front();
    answers.pop_front();
    return a;
}

}  // namespace ostrel::platform
