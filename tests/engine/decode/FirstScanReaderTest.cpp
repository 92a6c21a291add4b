// SPDX-License-Identifier: GPL-3.0-or-later
// The first scan of a busy day as another program sees it: ostrel-replay scans a generated day
// into tables in a folder while this test, a second process, reads them; and a scan killed
// midway leaves tables that open whole and that a second scan of the same day completes.
#include "core/visits/ScanCheckpoint.h"
#include "core/visits/VisitTables.h"
#include "tablestore/TBDBF.h"
#include "values/FixedText.h"

#include "tests/support/TempDir.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace ostrel::test {
namespace {

using namespace std::chrono_literals;

/// A day of `lines` requests in NCSA form.
std::filesystem::path makeDay(const TempDir& folder, int lines)
{
    const std::filesystem::path file = folder / "day.log";
    QProcess loggen;
    loggen.start("/usr/bin/python3",
        {OSTREL_LOGGEN, "ncsa", "--seed", "11", "--lines", QString::number(lines), "--out",
            QString::fromStdString(file.string())});
    EXPECT_TRUE(loggen.waitForFinished(120000) && loggen.exitCode() == 0);
    return file;
}

QProcess* startScan(QProcess& replay, const std::filesystem::path& data, const std::filesystem::path& day)
{
    replay.start(OSTREL_REPLAY,
        {"--type", "ncsa", "--data", QString::fromStdString(data.string()), QString::fromStdString(day.string())});
    EXPECT_TRUE(replay.waitForStarted());
    return &replay;
}

/// A reader of one table in the data folder, as the viewer opens it: read-only, beside the writer.
struct TableReader {
    tablestore::TBDBF table;

    TableReader(const std::filesystem::path& data, std::string_view name)
    {
        table.Init();
        table.setDDFPath((data / "Data").string() + "/");
        table.setTableName(name);
        table.OpenReadOnly = true;
    }
    ~TableReader() { table.Shutdown(); }

    /// The records another program has committed so far; -1 while the table is not there yet.
    int32_t count()
    {
        if (table.DBHandle == 0 && table.OpenRecordSet() != 0)
            return -1;
        return table.TotalRecords();
    }
};

/// Polls the Visits table until the scan ends; the counts seen while it still ran.
std::vector<int32_t> watch(QProcess& replay, TableReader& visits, std::chrono::milliseconds until = 120s)
{
    std::vector<int32_t> seen;
    const auto end = std::chrono::steady_clock::now() + until;
    while (replay.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < end) {
        if (const int32_t n = visits.count(); n > 0)
            seen.push_back(n);
        replay.waitForFinished(50);
    }
    return seen;
}

TEST(FirstScanReader, AnotherProgramSeesTheScanAsItGoes)
{
    TempDir folder;
    // Long enough to span several of the table store's commits (at least one a second) however
    // fast the machine.
    const auto day = makeDay(folder, 250000);
    QProcess replay;
    startScan(replay, folder / "data", day);
    TableReader visits(folder / "data", "Visits");
    const std::vector<int32_t> seen = watch(replay, visits);
    ASSERT_EQ(replay.exitCode(), 0) << replay.readAllStandardError().toStdString();

    // Records appeared while the scan ran, growing, and the reader ends with what the scan wrote.
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    const int32_t final = visits.count();
    EXPECT_LT(seen.front(), final);
    const std::string dump = replay.readAllStandardOutput().toStdString();
    EXPECT_NE(dump.find("[Visits] " + std::to_string(final) + "\n"), std::string::npos);
}

// 2026-12-18, issue 46: a scan far behind its log fills the empty Pages table without its
// index and commits every few seconds; a reader beside it searches the records in the tag's
// order all the same, finds each one whole, and sees a commit at least every catch-up interval.
TEST(FirstScanReader, AReaderBesideACatchUpSeesWholeRecordsAtEachCommit)
{
    TempDir folder;
    const auto day = makeDay(folder, 250000);
    QProcess replay;
    startScan(replay, folder / "data", day);
    TableReader pages(folder / "data", "Pages");
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::duration> gaps;
    int32_t seen = 0;
    auto grew = Clock::now();
    const auto end = grew + 180s;
    while (replay.state() != QProcess::NotRunning && Clock::now() < end) {
        if (const int32_t n = pages.count(); n > seen) {
            if (seen > 0)
                gaps.push_back(Clock::now() - grew);
            seen = n;
            grew = Clock::now();
            int read = 0;
            for (int32_t status = pages.table.GetFirst(); status == 0 && read < 50;
                 status = pages.table.SkipRecords(1), ++read) {
                for (const char* field : {"RecordNo", "IP", "Site", "VisitNo", "PageNo", "PageTime"})
                    EXPECT_FALSE(values::trim(pages.table.FieldValue(field).toString()).empty()) << field;
            }
            EXPECT_EQ(read, std::min(n, 50));
        }
        replay.waitForFinished(50);
    }
    ASSERT_EQ(replay.exitCode(), 0) << replay.readAllStandardError().toStdString();
    ASSERT_GT(seen, 0) << "no commit was seen while the scan ran";
    // A commit takes a moment of its own on a busy machine: twice the interval at most.
    for (const auto gap : gaps)
        EXPECT_LE(gap, 2 * core::ScanCheckpoint::CATCH_UP_INTERVAL);
    EXPECT_GE(pages.count(), seen);
    ASSERT_EQ(pages.table.GetFirst(), 0);
    const std::string first = pages.table.FieldValue("IP").toString();
    EXPECT_EQ(pages.table.GetEqual(first), 0) << "the tag's index is back and finds the record";
}

TEST(FirstScanReader, AScanKilledMidwayLeavesWholeTablesThatTheNextScanCompletes)
{
    TempDir folder;
    const auto day = makeDay(folder, 60000);

    // The same day scanned to its end, for comparison.
    QProcess whole;
    startScan(whole, folder / "whole", day);
    ASSERT_TRUE(whole.waitForFinished(120000));

    QProcess killed;
    startScan(killed, folder / "data", day);
    {
        TableReader visits(folder / "data", "Visits");
        while (killed.state() != QProcess::NotRunning && visits.count() < 200)
            killed.waitForFinished(20);
    }
    ASSERT_NE(killed.state(), QProcess::NotRunning) << "the scan ended before it could be killed";
    killed.kill();  // SIGKILL: no commit, no close
    ASSERT_TRUE(killed.waitForFinished(10000));

    // Every table opens again and every committed record reads whole.
    for (const core::VisitTableDef* def : core::VisitTables::created()) {
        tablestore::TBDBF table;
        table.Init();
        table.setDDFPath((folder / "data" / "Data").string() + "/");
        table.setTableName(def->TableName);
        ASSERT_EQ(table.OpenRecordSet(), 0) << def->TableName;
        for (int32_t status = table.GetFirst(); status == 0; status = table.SkipRecords(1))
            ASSERT_FALSE(table.FieldValue("RecordNo").toString().empty()) << def->TableName;
        table.Shutdown();
    }

    // The next scan of the day over the same tables finishes them: every visit and every page is
    // there once, as after a scan that was never stopped, and no visit stays open.
    // 2026-12-17, issue 20: visits read again were numbered from the Visitor table's count, so
    // pages of an earlier visit collided with a later one's and were refused.
    QProcess again;
    startScan(again, folder / "data", day);
    ASSERT_TRUE(again.waitForFinished(120000));
    ASSERT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
    for (const char* table : {"Visitor", "Visits", "Pages", "Downloads"}) {
        TableReader uninterrupted(folder / "whole", table);
        TableReader completed(folder / "data", table);
        EXPECT_EQ(completed.count(), uninterrupted.count()) << table;
    }
    const std::string dump = again.readAllStandardOutput().toStdString();
    EXPECT_EQ(dump.find("Active=Y"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::test
