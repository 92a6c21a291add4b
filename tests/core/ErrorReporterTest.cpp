// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ErrorReporter.h"
#include "core/fakes/RecordingConsole.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingEventLog.h"
#include "platform/fakes/RecordingPrompter.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::core;

namespace {

/// The reporter wired as in the monitor: the console's AddLogEvent writes the event log and the
/// program log.
struct Reporter {
    // Declared first, as the log below writes into this folder and must be gone before the folder
    // is.
    test::TempDir data;
    // A fixed time makes the stamp of each line exact, so whole files can be compared.
    platform::FakeClock clock{*values::Date::fromParts(2024, 6, 30, 23, 59, 58)};
    ProgramLog log{data.path(), clock};
    platform::RecordingPrompter prompter;
    platform::RecordingEventLog eventLog;
    RecordingConsole console{eventLog, log};
    bool serviceMode = false;
    // The mode is passed as a function, not a value, so the reporter sees later changes of
    // serviceMode. The function holds this object's address, which means a Reporter must stay
    // where it was built.
    ErrorReporter reporter{log, prompter, console, [this] { return serviceMode; }, "Ostrel"};

    std::string qvmLog() const { return test::TempDir::read(data / "QVM.LOG"); }
};

// Only the description reaches the expected texts; the number 53 appears in none of them.
const values::Error FILE_NOT_FOUND{53, "File not found"};

}  // namespace

// The reporter writes its own line to QVM.LOG and then hands the error to the console, whose
// AddLogEvent writes the event log and the same line once more. That is why two equal lines are
// expected.
TEST(ErrorReporter, AsAServiceTheErrorGoesToTheEventLogAndTwiceToTheProgramLog)
{
    Reporter r;
    r.serviceMode = true;
    r.reporter.ReportError("frmProperties.cmdOK_Click", true, FILE_NOT_FOUND);

    EXPECT_TRUE(r.prompter.shown.empty());  // no box, though one was asked for
    EXPECT_EQ(r.prompter.beeps, 1);
    EXPECT_EQ(r.eventLog.entries,
        (std::vector<platform::RecordingEventLog::Entry>{
            {"File not found From frmProperties.cmdOK_Click", platform::EventLevel::Error}}));
    EXPECT_EQ(r.qvmLog(),
        "2024-06-30 23:59:58 File not found From frmProperties.cmdOK_Click\n"
        "2024-06-30 23:59:58 File not found From frmProperties.cmdOK_Click\n");
}

TEST(ErrorReporter, OutsideServiceModeWithoutABoxOnlyTheProgramLogGetsIt)
{
    Reporter r;
    r.reporter.ReportError("Engine.BubbleSortStringArray", false, {9, "Subscript out of range"});

    EXPECT_TRUE(r.prompter.shown.empty());
    EXPECT_TRUE(r.eventLog.entries.empty());
    // Without service mode the console is not called at all, so the file holds one line and not
    // two.
    EXPECT_TRUE(r.console.logEvents.empty());
    EXPECT_EQ(r.prompter.beeps, 1);
    EXPECT_EQ(r.qvmLog(), "2024-06-30 23:59:58 Subscript out of range From Engine.BubbleSortStringArray\n");
}

TEST(ErrorReporter, OutsideServiceModeTheBoxShowsTheErrorWhenAskedFor)
{
    Reporter r;
    // Replaces the title "Ostrel" given at construction; the box must carry the new one.
    r.reporter.setAppTitle("Acme Monitor");
    r.reporter.ReportError("frmProperties.cmdOK_Click", true, FILE_NOT_FOUND);

    // Stops the test here when no box was shown, since the next line takes the first entry.
    ASSERT_EQ(r.prompter.shown.size(), 1u);
    const platform::Prompt& box = r.prompter.shown[0];
    EXPECT_EQ(box.title, "Acme Monitor");
    EXPECT_EQ(box.icon, platform::PromptIcon::Critical);
    EXPECT_EQ(box.buttons, platform::PromptButtons::Ok);
    EXPECT_EQ(box.text,
        "Error!\n\nFile not found From frmProperties.cmdOK_Click\n\n"
        "This information has been saved in the \\Data\\QVM.LOG file.");
    EXPECT_TRUE(r.eventLog.entries.empty());
    EXPECT_EQ(r.qvmLog(), "2024-06-30 23:59:58 File not found From frmProperties.cmdOK_Click\n");
}

// The mode is off, on and off again over three reports. Only B may reach the console; a mode
// remembered from construction would let none through. The beep does not depend on it and sounds
// three times.
TEST(ErrorReporter, ServiceModeIsReadAtEachReport)
{
    Reporter r;
    r.reporter.ReportError("A", false, FILE_NOT_FOUND);
    r.serviceMode = true;
    r.reporter.ReportError("B", false, FILE_NOT_FOUND);
    r.serviceMode = false;
    r.reporter.ReportError("C", false, FILE_NOT_FOUND);

    ASSERT_EQ(r.console.logEvents.size(), 1u);
    EXPECT_EQ(r.console.logEvents[0].text, "File not found From B");
    EXPECT_EQ(r.prompter.beeps, 3);
}
