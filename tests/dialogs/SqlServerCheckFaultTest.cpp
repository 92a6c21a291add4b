// SPDX-License-Identifier: GPL-3.0-or-later
// The SQL Server check when its log cannot be written.
#include "dialogs/frmSQLServerCheck.h"

#include "core/fakes/RecordingConsole.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingPrompter.h"

#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ostrel;
using namespace ostrel::dialogs;
using ostrel::test::TempDir;
using ostrel::test::waitUntil;

// 2026-12-18, issue 42: an attempt whose SQLCHECK.LOG line the disk refuses is reported in the
// program log, and the exception and the band tool still follow.
TEST(SqlServerCheckFault, ALogLineTheDiskRefusesIsReported)
{
    TempDir data, logs;
    platform::FakeClock clock;
    core::ProgramLog log{logs.path(), clock};
    platform::RecordingPrompter prompter;
    core::RecordingConsole console;
    core::ErrorReporter errors{log, prompter, console, [] { return false; }, "Ostrel"};
    core::GlobalSettings settings;
    settings.SQLServerMins = 1;
    std::vector<int> raised;
    std::vector<bool> tool;
    frmSQLServerCheck check(
        SqlCheckParts{settings, clock, errors, [&] { return data.path(); },
            [&](int16_t number, const std::string&) { raised.push_back(number); },
            [&](bool shown) { tool.push_back(shown); }},
        [](const SqlLoginTarget&) {
            return SqlLoginOutcome{false, "Unable to connect"};
        },
        nullptr);

    // A folder in the log's place refuses the append whoever runs the test (root included).
    std::filesystem::create_directory(data / "SQLCHECK.LOG");
    check.Timer();
    ASSERT_TRUE(waitUntil([&] { return !check.busy(); }));

    EXPECT_EQ(raised, std::vector<int>{180});
    EXPECT_EQ(tool, std::vector<bool>{true});
    const std::string programLog = TempDir::read(log.filePath());
    EXPECT_NE(programLog.find("SQLCHECK.LOG"), std::string::npos) << programLog;
    EXPECT_NE(programLog.find("frmSQLServerCheck.Timer"), std::string::npos) << programLog;
}
