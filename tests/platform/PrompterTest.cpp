// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Prompter.h"

#include <gtest/gtest.h>

using namespace ostrel::platform;

TEST(Prompter, HeadlessPrompterAnswersTheDefaultButton)
{
    struct Case {
        PromptButtons buttons;
        int defaultButton;
        PromptAnswer answer;
    };
    // The default button is an index from 0 within its own set, so 2 in YesNoCancel is Cancel.
    // OkCancel has only indexes 0 and 1, so 2 falls back to Ok, and a negative index falls back in
    // the same way.
    const Case cases[] = {
        {PromptButtons::Ok, 0, PromptAnswer::Ok},
        {PromptButtons::YesNo, 0, PromptAnswer::Yes},
        {PromptButtons::YesNo, 1, PromptAnswer::No},
        {PromptButtons::YesNoCancel, 2, PromptAnswer::Cancel},
        {PromptButtons::AbortRetryIgnore, 1, PromptAnswer::Retry},
        {PromptButtons::RetryCancel, 1, PromptAnswer::Cancel},
        {PromptButtons::OkCancel, 2, PromptAnswer::Ok},  // beyond the set: the first button
        {PromptButtons::YesNo, -1, PromptAnswer::Yes},
    };
    HeadlessPrompter prompter;
    for (const auto& c : cases) {
        Prompt p{"Ostrel", "Sure?", c.buttons, PromptIcon::Question, c.defaultButton};
        EXPECT_EQ(prompter.show(p), c.answer) << int(c.buttons) << " " << c.defaultButton;
    }
}

TEST(Prompter, HeadlessPrompterPrintsNothing)
{
    HeadlessPrompter prompter;
    // The capture lasts until GetCapturedStdout ends it and returns the text, so both calls under
    // test must stand between the two. Standard error is not captured.
    testing::internal::CaptureStdout();
    prompter.show({"Ostrel", "Error!", PromptButtons::Ok, PromptIcon::Critical, 0});
    prompter.beep();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
