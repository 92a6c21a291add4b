// SPDX-License-Identifier: GPL-3.0-or-later
#include "WriterProcess.h"

#include <chrono>
#include <thread>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Reads the day lists again and again while a second process fills the same tables, checking that
// rows are whole and that the day's counts do not fall. Once the writer has ended, a pause lets a
// fresh snapshot be read and the exact totals compared. VISITS is passed to the writer and also
// used for the expected totals, so both sides must share out the visits alike.
constexpr int VISITS = 1500;

// 2026-12-17, issue 25: the viewer reads while the monitor's layer writes in another process.
TEST_F(ViewerTest, LoadsAndRefreshesWhileAnotherProgramWritesTheTables)
{
    prepareInstall();
    auto viewer = startViewer();
    auto lists = dayLists(*viewer);
    lists->Form_Load();

    QProcess writer;
    ASSERT_TRUE(startWriter(writer, *this, VISITS));

    const std::regex dateTime(R"(2024-03-09 \d\d:\d\d:\d\d)");
    const std::regex timeOnly(R"(\d\d:\d\d:\d\d)");
    int32_t lastVisitors = 0;
    int32_t lastExceptions = 0;
    int rounds = 0;
    while (writer.state() != QProcess::NotRunning || rounds < 2) {
        // Paces the rounds and also lets QProcess notice the writer's end, since no event loop
        // runs here.
        writer.waitForFinished(50);
        lists->ToolClick("miVisitors");
        lists->ToolClick("miRefresh");
        expectWholeRows(lists->logGrid, 2, 3, 4, dateTime);
        expectWholeRows(lists->EXGrid, 0, 2, 1, dateTime, false);
        EXPECT_GE(lists->DayVisitors, lastVisitors);
        EXPECT_GE(lists->DayExceptions, lastExceptions);
        lastVisitors = lists->DayVisitors;
        lastExceptions = lists->DayExceptions;
        lists->ToolClick("miCurrent");
        expectWholeRows(lists->CurrentGrid, 1, 2, 5, timeOnly);
        ++rounds;
        if (writer.state() == QProcess::NotRunning)
            ++rounds;
    }
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    EXPECT_GE(rounds, 2);

    // Reads close together share one snapshot of the tables for a tenth of a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    lists->ToolClick("miVisitors");
    lists->ToolClick("miRefresh");
    // One visit in three is not alpha's: 1500 - 500 leaves 1000, with 1500 / 5 = 300 exceptions.
    const int32_t alphaVisits = VISITS - VISITS / 3;
    EXPECT_EQ(lists->DayVisitors, alphaVisits);
    EXPECT_EQ(lists->DayExceptions, VISITS / 5);
    lists->ToolClick("miCurrent");
    EXPECT_GT(lists->LiveVisitors, 0);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(log().find("Failed"), std::string::npos) << log();
    EXPECT_FALSE(std::filesystem::exists(dataFolder() / "DBERROR.LOG")) << TempDir::read(dataFolder() / "DBERROR.LOG");
}

}  // namespace
