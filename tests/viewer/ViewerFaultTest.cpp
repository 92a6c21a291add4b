// SPDX-License-Identifier: GPL-3.0-or-later
#include "WriterProcess.h"

#include "core/registry/RegSettings.h"

#include <chrono>
#include <thread>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// 2026-12-17, issue 25: the monitor dies (kill -9) in the middle of its writes while the viewer
// reads; what the viewer lists is whole records, and it starts again afterwards.
TEST_F(ViewerTest, AWriterKilledMidWriteLeavesOnlyWholeRowsToRead)
{
    prepareInstall();
    auto viewer = startViewer();
    auto lists = dayLists(*viewer);
    lists->Form_Load();

    QProcess writer;
    ASSERT_TRUE(startWriter(writer, *this, 100000));
    lists->ToolClick("miVisitors");  // reading while the writer runs
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished(10000));
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);

    const std::regex dateTime(R"(2024-03-09 \d\d:\d\d:\d\d)");
    for (int round = 0; round < 2; ++round) {
        lists->ToolClick("miRefresh");
        EXPECT_GT(lists->DayVisitors, 0);
        expectWholeRows(lists->logGrid, 2, 3, 4, dateTime);
        lists->ToolClick("miCurrent");
        lists->ToolClick("miVisitors");
    }
    EXPECT_TRUE(prompter.shown.empty());

    // A new start of the viewer over the tables the killed writer left.
    const int32_t seen = lists->DayVisitors;
    lists.reset();
    viewer.reset();
    auto again = startViewer();
    auto relisted = dayLists(*again);
    core::SaveSetting(again->registry(), "Quorvane", "OstrelViewer", "ViewType", "0");
    relisted->Form_Load();
    EXPECT_EQ(relisted->DayVisitors, seen);
}

}  // namespace
