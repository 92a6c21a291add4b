// SPDX-License-Identifier: GPL-3.0-or-later
#include "WriterProcess.h"

#include "core/registry/RegSettings.h"

#include <chrono>
#include <fstream>
#include <iostream>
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
    // A kill between a commit's last log frame and its note in the shared index leaves that
    // commit unseen until a new open recovers the log: the new start may list more, never fewer.
    EXPECT_GE(relisted->DayVisitors, seen);
}

}  // namespace

namespace {

struct DamagedTable {
    const char* table;
    bool rowsKept;  ///< a damaged Visitor page costs names, not rows
};

class DamagedPageTest : public ViewerTest, public ::testing::WithParamInterface<DamagedTable> {};

// 2026-12-18, issue 35: a damaged page of a table the day list reads is reported (box and
// QVM.LOG), never shown as a short day or as rows that silently lost their names.
TEST_P(DamagedPageTest, IsReportedNotShownAsAShortDayOrNamelessRows)
{
    prepareInstall();
    {
        auto m = monitor();
        for (int i = 0; i < 3000; ++i)
            m->visit({.site = "alpha",
                .ip = "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250),
                .start = at(1, 0, i),
                .dns = "host" + std::to_string(i) + ".example",
                .ended = true});
        m->commit();
    }
    const std::filesystem::path file = dataFolder() / (std::string(GetParam().table) + ".DBF");
    const uintmax_t middlePage = std::filesystem::file_size(file) / 2 / 4096;
    {
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(std::streamoff(middlePage * 4096));
        const std::string zeros(4096, '\0');
        out.write(zeros.data(), std::streamsize(zeros.size()));
    }
    auto viewer = startViewer();
    auto lists = dayLists(*viewer);
    lists->Form_Load();
    lists->ToolClick("miVisitors");
    ASSERT_EQ(prompter.shown.size(), 1U) << "said once, however many rows it touched";
    const std::string said = "The table " + std::string(GetParam().table) + " could not be read";
    EXPECT_NE(prompter.shown[0].text.find(said), std::string::npos) << prompter.shown[0].text;
    EXPECT_NE(log().find("OstelViewer: " + said), std::string::npos) << log();
    if (GetParam().rowsKept)
        EXPECT_EQ(lists->DayVisitors, 3000);
    else
        EXPECT_LT(lists->DayVisitors, 3000);
}

INSTANTIATE_TEST_SUITE_P(Viewer, DamagedPageTest,
    ::testing::Values(DamagedTable{"Visits", false}, DamagedTable{"Visitor", true}),
    [](const auto& named) { return std::string(named.param.table); });

}  // namespace
