// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor program reading logs: visitors of a growing log reach the tables while it runs, a
// shut-down in the middle of a long scan loses and repeats no line (the tables after a restart
// match the replay of the whole log), and the day roll-over on a shifted clock stores the ending
// day's summary once.
// The engine's headers first: Qt's keyword macros (slots) would break them.
#include "ReplayMonitor.h"
#include "TableDump.h"

#include "MonitorDay.h"
#include "MonitorFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace ostrel;
using namespace ostrel::test;
namespace tables = core::VisitTables;

namespace {

/// The process has the file open: its scan is reading it.
bool holdsOpen(qint64 pid, const std::filesystem::path& file)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (std::filesystem::read_symlink(entry.path(), error) == file)
            return true;
    }
    return false;
}

/// Fields a visit gets when it ends, which the replay does for every visit at its end.
const std::initializer_list<std::string_view> VISIT_END_FIELDS = {
    "Active", "LastPage", "PagesSeen", "MinsOn", "HackRaised", "Flags"};

TEST(MonitorScanProgram, VisitorsOfAGrowingLogReachTheTablesWithinTheSitesInterval)
{
    MonitorFolders folders;
    std::filesystem::create_directories(folders.root / "logs");
    constexpr int FREQUENCY = 3;
    writeSites(folders, FREQUENCY);
    const std::string day = generatedDay(6, 3);
    const size_t half = day.find('\n', day.size() / 2) + 1;
    folders.root.write("logs/access.log", day.substr(0, half));

    QProcess monitor;
    folders.start(monitor);
    ASSERT_TRUE(waitFor(
        [&] { return !tools::readTableRecords(folders.data, tables::Visitor).empty(); }, std::chrono::seconds(30)));
    const size_t firstVisitors = tools::readTableRecords(folders.data, tables::Visitor).size();

    // The web server writes on; the next scan falls due within the interval, and what it
    // records is visible to another program within about a second.
    std::ofstream(folders.root / "logs/access.log", std::ios::app) << day.substr(half);
    const auto written = std::chrono::steady_clock::now();
    tools::ReplayMonitor replay(
        folders.root / "replay", *values::Date::parseIso(localDate() + " 00:00:00"), tools::ReplaySite{.Type = 2});
    replay.scan().SystemTimeOffsetSeconds = localOffsetSeconds();
    replay.decoder().beginScan(1, replay.scan());
    replay.feedText(day);
    const size_t allVisitors = replay.records(tables::Visitor).size();
    ASSERT_GT(allVisitors, firstVisitors);
    // Interval, one tick of the schedule, one flush; generous for a loaded machine.
    const auto limit = std::chrono::seconds(3 * (FREQUENCY + 2 + 1));
    ASSERT_TRUE(
        waitFor([&] { return tools::readTableRecords(folders.data, tables::Visitor).size() == allVisitors; }, limit));
    std::cout
        << "[          ] the appended visitors were in the tables after "
        << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - written).count()
        << " ms\n";
    stop(monitor);
    EXPECT_EQ(savedReadPos(folders), int64_t(day.size()) + 1);
}

/// The replay of the whole day, one run through the decoder, as the tables should hold it.
struct ReplayedDay {
    std::vector<std::string> pages;
    std::vector<std::string> visits;
    std::vector<std::string> visitors;
};

ReplayedDay replayed(const MonitorFolders& folders, const std::string& day)
{
    tools::ReplayMonitor replay(
        folders.root / "replay", *values::Date::parseIso(localDate() + " 00:00:00"), tools::ReplaySite{.Type = 2});
    replay.scan().SystemTimeOffsetSeconds = localOffsetSeconds();
    replay.decoder().beginScan(1, replay.scan());
    replay.feedText(day);
    return {replay.records(tables::Pages), replay.records(tables::Visits, VISIT_END_FIELDS),
        replay.records(tables::Visitor, {"LastVDate", "LastVTime"})};
}

// A stop request reaches a monitor in the middle of a long first scan: the scan stops after the
// line it has handed over, the position saved is that line's, and the next start reads on.
TEST(MonitorScanProgram, ATerminationInTheMiddleOfAScanLosesAndRepeatsNoLine)
{
    MonitorFolders folders;
    std::filesystem::create_directories(folders.root / "logs");
    writeSites(folders, 2);
    // Long enough to take seconds to read, small enough for the day's re-read after a restart.
    const std::string day = generatedDay(7000, 7);
    ASSERT_LT(day.size(), 10'000'000u);
    folders.root.write("logs/access.log", day);
    const ReplayedDay expected = replayed(folders, day);

    QProcess first;
    folders.start(first);
    // The stop is sent as soon as the scan has the log open: far sooner than it can read it all.
    const std::filesystem::path log = std::filesystem::canonical(folders.root / "logs/access.log");
    ASSERT_TRUE(waitFor(
        [&] { return holdsOpen(first.processId(), log); }, std::chrono::seconds(60), std::chrono::milliseconds(1)));
    stop(first);
    const int64_t stoppedAt = savedReadPos(folders);
    ASSERT_GT(stoppedAt, 1);
    ASSERT_LT(stoppedAt, int64_t(day.size()) + 1) << "the first run was to end in the middle of its scan";
    // The position saved is just after a complete line.
    EXPECT_EQ(day[size_t(stoppedAt - 2)], '\n');

    QProcess second;
    folders.start(second);
    ASSERT_TRUE(
        waitFor([&] { return tools::readTableRecords(folders.data, tables::Pages).size() >= expected.pages.size(); },
            std::chrono::seconds(120)));
    stop(second);
    EXPECT_EQ(savedReadPos(folders), int64_t(day.size()) + 1);
    EXPECT_EQ(differences(tools::readTableRecords(folders.data, tables::Pages), expected.pages), "");
    EXPECT_EQ(
        differences(tools::readTableRecords(folders.data, tables::Visits, VISIT_END_FIELDS), expected.visits), "");
    EXPECT_EQ(differences(tools::readTableRecords(folders.data, tables::Visitor, {"LastVDate", "LastVTime"}),
                  expected.visitors),
        "");
}

// The monitor's clock is shifted to just before midnight and runs ten times as fast, so the
// roll-over minute comes within seconds; the ticks of that minute store the ending day once.
TEST(MonitorScanProgram, TheDayRollsOverOnceOnAShiftedClock)
{
    if (!std::filesystem::exists(test::FAKETIME_LIBRARY))
        GTEST_SKIP() << "libfaketime is not installed (scripts/install-deps installs it)";
    MonitorFolders folders;
    std::filesystem::create_directories(folders.root / "logs");
    writeSites(folders, 60);
    folders.root.write("logs/access.log", "");
    QProcess monitor;
    folders.start(monitor, {}, test::shiftedClock("@2026-03-09 23:59:40 x10"));
    ASSERT_TRUE(folders.waitForLog("Database opened in "));
    // 00:01 is 80 fake seconds away: eight real ones; the minute itself lasts six.
    std::this_thread::sleep_for(std::chrono::seconds(16));
    stop(monitor);

    const auto days = tools::readTableRecords(folders.data, tables::DaySum);
    int ending = 0;
    int next = 0;
    for (const std::string& record : days) {
        ending += record.find("Dated=2026-03-09") != std::string::npos ? 1 : 0;
        next += record.find("Dated=2026-03-10") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(ending, 1) << ::testing::PrintToString(days);
    EXPECT_EQ(next, 1) << ::testing::PrintToString(days);  // today's, at the shut-down
}

}  // namespace
