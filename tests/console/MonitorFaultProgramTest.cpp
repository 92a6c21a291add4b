// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor program when its run ends badly: killed at random moments during a busy day, its
// data folder filling up mid-scan, restarted on a day too large to read again. Each time the
// tables end as an uninterrupted scan leaves them: nothing lost, nothing counted twice.
// The engine's headers first: Qt's keyword macros (slots) would break them.
#include "TableDump.h"

#include "../engine/SmtpPeer.h"
#include "MonitorDay.h"
#include "MonitorFolders.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sys/mount.h>

using namespace ostrel;
using namespace ostrel::test;
namespace tables = core::VisitTables;

namespace {

using namespace std::chrono_literals;

/// The site's position in READPOS.DAT (the positions saved with the tables), -1 when none.
int64_t checkpointPos(const MonitorFolders& folders)
{
    std::ifstream in(folders.data / "READPOS.DAT");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Replay\t", 0) == 0) {
            size_t field = 0;
            size_t at = 0;
            while (field < 3 && (at = line.find('\t', at) + 1) != 0)
                ++field;
            return field == 3 ? std::stoll(line.substr(at)) : -1;
        }
    return -1;
}

/// Exceptions each scan raises again with the clock's time while a count lasts (active visitors,
/// no visitors): how many there are depends on the scans a run made, not on the lines.
bool raisedByTheClock(const std::string& record)
{
    for (const char* number : {" Number=110 ", " Number=120 ", " Number=122 ", " Number=123 "})
        if (record.find(number) != std::string::npos)
            return true;
    return false;
}

/// Every table the monitor writes, as sorted text records.
std::map<std::string, std::vector<std::string>> allTables(const std::filesystem::path& data)
{
    std::map<std::string, std::vector<std::string>> out;
    for (const core::VisitTableDef* table : tables::created()) {
        auto records = tools::readTableRecords(data, *table);
        std::erase_if(records, raisedByTheClock);
        std::sort(records.begin(), records.end());
        out[std::string(table->TableName)] = std::move(records);
    }
    return out;
}

void expectSameTables(
    const std::filesystem::path& data, const std::map<std::string, std::vector<std::string>>& expected)
{
    const auto actual = allTables(data);
    for (const auto& [name, records] : expected) {
        const std::string diff = differences(actual.at(name), records);
        EXPECT_EQ(diff.substr(0, 4000), "")
            << name << ": " << actual.at(name).size() << " records, expected " << records.size();
    }
}

constexpr const char* DAY_READ_AGAIN = "the day is read again up to the last line stored before the crash";

/// Runs the monitor until it has read the whole log (size bytes) and stored it, then lets two idle
/// sweeps pass and stops it normally. Returns how long the reading took. After a crash the day is
/// read again first: the positions saved may already stand at the end.
std::chrono::milliseconds scanToTheEnd(const MonitorFolders& folders, size_t size, bool afterACrash = false)
{
    QProcess monitor;
    const size_t recovered = folders.logCount(DAY_READ_AGAIN);
    // Kills that all came before the first checkpoint leave nothing stored to read again up to.
    const bool anythingStored = checkpointPos(folders) > 0;
    const auto started = std::chrono::steady_clock::now();
    folders.start(monitor);
    EXPECT_TRUE(waitFor([&] { return checkpointPos(folders) == int64_t(size) + 1; }, 300s, 20ms))
        << checkpointPos(folders);
    if (afterACrash && anythingStored) {
        EXPECT_TRUE(waitFor([&] { return folders.logCount(DAY_READ_AGAIN) > recovered; }, 300s, 20ms));
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // The second timer ends idle visits every five seconds: both runs see it happen.
    std::this_thread::sleep_for(11s);
    stop(monitor);
    return took;
}

/// The day of the tests: past the day re-read limit, so only the positions saved with the
/// tables can bring a restart back to where the records end.
struct BusyDay {
    std::string text = generatedDay(200'000, 17, true);
};

const BusyDay& busyDay()
{
    static const BusyDay day;
    return day;
}

void prepare(const MonitorFolders& folders, const std::string& day, const std::string& sites = "")
{
    std::filesystem::create_directories(folders.root / "logs");
    writeSites(folders, 60, sites);
    folders.root.write("logs/access.log", day);
}

/// The tables after one run reads the day to its end.
std::map<std::string, std::vector<std::string>> uninterruptedTables(
    const std::string& day, const std::string& sites = "")
{
    MonitorFolders reference;
    prepare(reference, day, sites);
    scanToTheEnd(reference, day.size());
    return allTables(reference.data);
}

// 2026-12-18, issue 33: read positions reached the disk only at a clean stop, so each restart
// after a kill counted again everything read since (exceptions stored up to twelve times, hack
// counts inflated, day counts out of step with the tables).
TEST(MonitorFaultProgram, TenKillsDuringABusyDayLeaveTheTablesOfAnUninterruptedScan)
{
    const std::string& day = busyDay().text;
    ASSERT_GT(day.size(), 10'000'000u) << "a day within the re-read limit is read again whole and hides the fault";

    MonitorFolders reference;
    prepare(reference, day);
    const auto scanTime = scanToTheEnd(reference, day.size());
    const auto expected = allTables(reference.data);
    ASSERT_FALSE(expected.at("Exceptions").empty());

    MonitorFolders killed;
    prepare(killed, day);
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int64_t> moment(200, std::max<int64_t>(400, scanTime.count()));
    for (int kill = 1; kill <= 10; ++kill) {
        QProcess monitor;
        killed.start(monitor);
        const auto after = std::chrono::milliseconds(moment(random));
        monitor.waitForFinished(int(after.count()));
        ASSERT_EQ(monitor.state(), QProcess::Running) << "kill " << kill;
        monitor.kill();  // SIGKILL: no checkpoint, no close
        ASSERT_TRUE(monitor.waitForFinished(10'000));
        std::cout << "[          ] kill " << kill << " after " << after.count() << " ms, stored up to "
                  << checkpointPos(killed) << " of " << day.size() << "\n";
    }
    scanToTheEnd(killed, day.size(), true);
    expectSameTables(killed.data, expected);
}

// 2026-12-18, issue 33: a restart that did not read the day again began its counts at 0 and the
// close wrote them over the stored day summary (Visitors 12,531 -> 0).
TEST(MonitorFaultProgram, ARestartOnADayPastTheRereadLimitKeepsTheDaySummary)
{
    const std::string& day = busyDay().text;
    MonitorFolders folders;
    prepare(folders, day);
    scanToTheEnd(folders, day.size());
    const auto stored = tools::readTableRecords(folders.data, tables::DaySum);
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].find("Visitors=0"), std::string::npos) << stored[0];

    scanToTheEnd(folders, day.size());  // nothing new to read
    EXPECT_EQ(tools::readTableRecords(folders.data, tables::DaySum), stored);
}

// 2026-12-18, issue 33: a clean restart that read the day again found the robots the first run
// had learned that day in robots.dat, took their robots.txt requests for known robots and did not
// count their new-robot exceptions again: the day summary's Exceptions came out short.
TEST(MonitorFaultProgram, ACleanRestartThatReadsTheDayAgainLeavesTheTablesOfAnUninterruptedScan)
{
    const std::string day = generatedDay(6'000, 31, true);
    ASSERT_LT(day.size(), 10'000'000u) << "the restart must read the day again";
    // Visitors from search engines raise an alert: every counter of the day summary has a count.
    const std::string rule = "Alert=Searchers\nAlertNo=1\nAlertEnabled=True\nAlertENGINEALL=Y\n";
    const auto expected = uninterruptedTables(day, rule);
    const auto summary = expected.at("DaySum");
    ASSERT_EQ(summary.size(), 1u);
    ASSERT_EQ(summary[0].find("=0 "), std::string::npos) << summary[0];

    // Half the day, a clean stop, the rest of the day, a start that reads the day again.
    MonitorFolders restarted;
    const size_t firstPart = day.find('\n', day.size() / 2) + 1;
    prepare(restarted, day.substr(0, firstPart), rule);
    scanToTheEnd(restarted, firstPart);
    ASSERT_TRUE(std::filesystem::exists(restarted.data / "robots.dat")) << "the day must teach the monitor robots";
    std::ofstream(restarted.root / "logs/access.log", std::ios::app) << day.substr(firstPart);
    scanToTheEnd(restarted, day.size());
    EXPECT_EQ(tools::readTableRecords(restarted.data, tables::DaySum), summary);
    expectSameTables(restarted.data, expected);

    // A start with nothing new to read leaves them as they are.
    scanToTheEnd(restarted, day.size());
    expectSameTables(restarted.data, expected);
}

// 2026-12-18, issue 33: an exception's mail went out while the scan went on, before the commit
// that stored its line; a kill made the next start read the line again and mail it again. The
// mails of a scan now wait for the checkpoint that stores their lines: a kill may lose the mails
// of its last half second, never send one twice.
TEST(MonitorFaultProgram, KillsWhileLinesArriveMailNoExceptionTwice)
{
    SmtpPeer smtp;
    ASSERT_NE(smtp.port(), 0) << smtp.error();
    // Within the live re-read limit, so a start after a kill acts on the lines new to it.
    const std::string day = generatedDay(20'000, 29, true);
    const size_t firstPart = day.find('\n', day.size() / 20) + 1;
    MonitorFolders folders;
    std::filesystem::create_directories(folders.root / "logs");
    writeSites(folders, 1);
    folders.root.write("home/SETTINGS.INI",
        "[Ostrel Settings]\r\nReverseDNS=False\r\nEmailServer=" + smtp.server() +
            "\r\nEmailFrom=monitor@example.com\r\n");
    folders.root.write("home/EXTYPES.INI",
        "[Exception Types]\r\n[160]\r\nNumber=160\r\nDescription=The requested path [path] contains ../\r\n"
        "Raise=True\r\nEmail=True\r\nEmailAddress=admin@example.com\r\n");
    folders.root.write("logs/access.log", day.substr(0, firstPart));
    {
        QProcess monitor;
        folders.start(monitor);
        ASSERT_TRUE(waitFor([&] { return checkpointPos(folders) == int64_t(firstPart) + 1; }, 120s, 20ms));
        // The rest arrives at once: one long scan that mails as it goes.
        std::ofstream(folders.root / "logs/access.log", std::ios::app) << day.substr(firstPart);
        ASSERT_TRUE(waitFor([&] { return checkpointPos(folders) > int64_t(firstPart) + 1; }, 60s, 5ms));
        monitor.waitForFinished(300);  // the scan mails on past its first checkpoint
        monitor.kill();
        ASSERT_TRUE(monitor.waitForFinished(10'000));
    }
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> moment(100, 1500);
    for (int kill = 1; kill <= 4 && checkpointPos(folders) < int64_t(day.size()) + 1; ++kill) {
        QProcess monitor;
        folders.start(monitor);
        monitor.waitForFinished(moment(random));
        monitor.kill();
        ASSERT_TRUE(monitor.waitForFinished(10'000));
    }
    scanToTheEnd(folders, day.size(), true);

    std::map<std::string, int> mailed;
    for (const ReceivedMail& mail : smtp.received())
        for (const QJsonValue part : mail.parsed["parts"].toArray())
            ++mailed[part.toObject()["content"].toString().trimmed().toStdString()];
    ASSERT_FALSE(mailed.empty()) << TempDir::read(folders.log);
    for (const auto& [text, times] : mailed)
        EXPECT_EQ(times, 1) << text;
}

/// A tmpfs of `size` mounted on `folder` while it lives (root only).
struct SmallDisk {
    std::filesystem::path folder;
    bool mounted = false;
    std::string why;

    SmallDisk(std::filesystem::path at, const std::string& size) : folder(std::move(at))
    {
        std::filesystem::create_directories(folder);
        mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
        if (!mounted)
            why = std::string("cannot mount a tmpfs (needs root): ") + std::strerror(errno);
    }
    bool resize(const std::string& size)
    {
        return ::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2(folder.c_str(), MNT_DETACH);
    }
};

// 2026-12-18, issue 33: with the data folder full the tables refused records while the read
// position moved on, and the clean stop saved it at the log's end: the records were lost for good.
TEST(MonitorFaultProgram, ADataFolderThatFillsMidScanLosesAndDoublesNothingOnceThereIsRoom)
{
    const std::string day = generatedDay(40'000, 23, true);
    const auto expected = uninterruptedTables(day);

    MonitorFolders full;
    SmallDisk disk(full.data, "3m");
    if (!disk.mounted)
        GTEST_SKIP() << disk.why;
    prepare(full, day);
    {
        QProcess monitor;
        full.start(monitor);
        ASSERT_TRUE(waitFor([&] { return full.logHas("The tables refuse writes"); }, 120s)) << TempDir::read(full.log);
        std::this_thread::sleep_for(2s);
        stop(monitor);
    }
    EXPECT_LT(checkpointPos(full), int64_t(day.size()) + 1);
    EXPECT_LT(savedReadPos(full), int64_t(day.size()) + 1) << "the sites file keeps the last stored line's position";

    ASSERT_TRUE(disk.resize("256m"));
    scanToTheEnd(full, day.size());
    expectSameTables(full.data, expected);
}

constexpr const char* REFUSED = "The tables refuse writes";
constexpr const char* TAKEN_AGAIN = "The data folder takes writes again";

// 2026-12-18, issue 33: once the tables had refused writes the monitor waited at the last stored
// line until its next start, though the disk had room again long before.
// 2026-12-18, issue 46: a catch-up into empty tables drops the indexes of the tags it never
// searches and builds them at its end, which the full disk refuses too.
TEST(MonitorFaultProgram, ADataFolderThatFillsMidScanIsReadOnInTheSameRunOnceThereIsRoom)
{
    const std::string day = generatedDay(40'000, 23, true);
    const auto expected = uninterruptedTables(day);

    for (const bool partStored : {true, false}) {
        SCOPED_TRACE(partStored ? "a first part stored before" : "a catch-up into empty tables");
        MonitorFolders full;
        SmallDisk disk(full.data, "3m");
        if (!disk.mounted)
            GTEST_SKIP() << disk.why;
        // A first part stored by a run killed then: the next start reads the rest in its first
        // scan, as the reference reads the whole day, and once there is room the day is read
        // again up to the lines it stored.
        const size_t firstPart = partStored ? day.find('\n', day.size() / 10) + 1 : 0;
        prepare(full, day.substr(0, firstPart));
        if (partStored) {
            QProcess killed;
            full.start(killed);
            ASSERT_TRUE(waitFor([&] { return checkpointPos(full) == int64_t(firstPart) + 1; }, 120s, 20ms))
                << TempDir::read(full.log);
            killed.kill();
            ASSERT_TRUE(killed.waitForFinished(10'000));
        }
        std::ofstream(full.root / "logs/access.log", std::ios::app) << day.substr(firstPart);
        QProcess monitor;
        full.start(monitor);
        ASSERT_TRUE(waitFor([&] { return full.logHas(REFUSED); }, 120s)) << TempDir::read(full.log);
        if (partStored) {
            EXPECT_GE(checkpointPos(full), int64_t(firstPart) + 1);
        }
        // The scan timer looks for room every two seconds meanwhile, and says nothing more.
        std::this_thread::sleep_for(5s);
        EXPECT_LT(checkpointPos(full), int64_t(day.size()) + 1);
        EXPECT_EQ(full.logCount(REFUSED), 1u);
        EXPECT_EQ(full.logCount(TAKEN_AGAIN), 0u);

        ASSERT_TRUE(disk.resize("256m"));
        EXPECT_TRUE(waitFor([&] { return checkpointPos(full) == int64_t(day.size()) + 1; }, 300s, 20ms))
            << checkpointPos(full) << "\n"
            << TempDir::read(full.log);
        std::this_thread::sleep_for(11s);  // the idle sweeps, as in the reference run
        stop(monitor);
        EXPECT_EQ(full.logCount(REFUSED), 1u);
        EXPECT_EQ(full.logCount(TAKEN_AGAIN), 1u);
        expectSameTables(full.data, expected);
    }
}

}  // namespace
