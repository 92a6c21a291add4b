// SPDX-License-Identifier: GPL-3.0-or-later
// RecordingPrompter: a Prompter for tests that keeps every box shown and answers from a queue
// the test fills (the default button once the queue is empty).
#pragma once

#include "platform/Prompter.h"

#include <deque>
#include <vector>

namespace ostrel::platform {

class RecordingPrompter final : public Prompter {
public:
    PromptAnswer show(const Prompt& prompt) override;
    void beep() override { ++beeps; }

    std::vector<Prompt> shown;
    std::deque<PromptAnswer> answers;
    int beeps = 0;
};

}  // namespace ostrel::platform
