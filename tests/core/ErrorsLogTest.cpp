// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ErrorsLog.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingPrompter.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::core;

// Checks the log that appends each error to errors.log, beeps and shows a box unless boxes are
// turned off. ReportError builds its line from the clock, the prefix given at construction, the
// description and the label, and returns the text it tried to write, without the line break.
TEST(ErrorsLog, LineCarriesPrefixDescriptionAndLabelAndTheBoxTellsWhereItWent)
{
    test::TempDir data;
    platform::FakeClock clock{*values::Date::fromParts(2024, 6, 30, 23, 59, 58)};
    platform::RecordingPrompter prompter;
    ErrorsLog errors{data.path(), clock, prompter, "otSiteImport:", "Ostrel"};
    const std::string line = errors.ReportError("Engine.WriteINI", {75, "Disk full"});
    EXPECT_EQ(line, "2024-06-30 23:59:58 otSiteImport:Disk full FROM Engine.WriteINI");
    // An empty description is left out without a substitute, giving "otSiteImport: FROM Main".
    errors.ReportError("Main", {5, ""});
    EXPECT_EQ(test::TempDir::read(data / "errors.log"), line + "\n2024-06-30 23:59:58 otSiteImport: FROM Main\n");
    EXPECT_EQ(prompter.beeps, 2);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].title, "Ostrel");
    EXPECT_EQ(prompter.shown[0].icon, platform::PromptIcon::Critical);
    // The box has neither time nor prefix, and writes "From" where the file has "FROM".
    EXPECT_EQ(prompter.shown[0].text,
        "Error!\n\nDisk full From Engine.WriteINI\n\nThis information has been saved in the \\Data\\errors.log file.");
}

TEST(ErrorsLog, UnattendedRunsShowNoBoxAndAMissingFolderLosesOnlyTheLine)
{
    test::TempDir data;
    platform::FakeClock clock;
    platform::RecordingPrompter prompter;
    // The folder does not exist and is not created, so the write fails; the caller still gets the
    // line.
    ErrorsLog errors{data / "gone", clock, prompter, "ZIPWIZARD:", "Ostrel"};
    errors.setShowBox(false);
    EXPECT_FALSE(errors.ReportError("Archive", {70, "Permission denied"}).empty());
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_FALSE(std::filesystem::exists(data / "gone"));
}
