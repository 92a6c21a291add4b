// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewerFixture.h"

#include "core/registry/RegSettings.h"
#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <QProcess>

#include <regex>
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
    writer.start(MONITOR_WRITER,
        {QString::fromStdString(dataFolder().string()), QString::fromStdString(machine.path().string()),
            QString::fromStdString(user.path().string()), "100000", "20240309"});
    ASSERT_TRUE(writer.waitForReadyRead(30000)) << writer.readAllStandardError().toStdString();
    lists->ToolClick("miVisitors");  // reading while the writer runs
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished(10000));
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);

    const std::regex dateTime(R"(2024-03-09 \d\d:\d\d:\d\d)");
    for (int round = 0; round < 2; ++round) {
        lists->ToolClick("miRefresh");
        EXPECT_GT(lists->DayVisitors, 0);
        for (int row = 1; row < lists->logGrid.rowCount(); ++row) {
            EXPECT_FALSE(values::trim(lists->logGrid.rowData(row)).empty()) << row;
            EXPECT_GT(values::Val(lists->logGrid.text(row, 2)), 0) << row;
            EXPECT_TRUE(std::regex_match(lists->logGrid.text(row, 4), dateTime)) << row;
        }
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
