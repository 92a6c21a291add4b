// SPDX-License-Identifier: GPL-3.0-or-later
// TBDBF when the writing program is killed: every committed record is there, no record is lost
// whose Insert returned more than a second before the kill, and the table file is whole. The
// writers are tablestore_peer, killed with SIGKILL while they write.
#include "FaultSupport.h"
#include "Peer.h"
#include "TableFixture.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace ostrel::test;
using Clock = std::chrono::steady_clock;

TEST_F(TableTest, AKilledWriterLosesNoCommittedRecord)
{
    create("Pages", pagesFields(), pagesKeys());
    table.CloseRecordSet();
    int committed = 0;
    {
        Peer writer;
        ASSERT_EQ(writer.ask("use " + dir.folder() + " Pages"), "ok");
        ASSERT_EQ(writer.ask("open 0 0"), "0");
        writer.send("stream 10.1. 37");
        while (committed < 3000) {
            const std::string line = writer.answer();
            ASSERT_EQ(line.rfind("committed ", 0), 0u) << line;
            committed = std::stoi(line.substr(10));
        }
        writer.kill9();  // in the middle of its next batch
    }
    EXPECT_EQ(integrityCheck((dir / "Pages.DBF").string()), "ok");

    ASSERT_EQ(table.OpenRecordSet(), 0);
    const int total = table.TotalRecords();
    EXPECT_GE(total, committed);
    for (int n = 1; n <= total; ++n) {
        const std::string ip = "10.1." + std::to_string(n);
        ASSERT_EQ(table.GetEqual(pad(ip, 15)), 0) << ip;
        char recordNo[16];
        std::snprintf(recordNo, sizeof recordNo, "%09d", n);
        ASSERT_EQ(text("RecordNo"), recordNo);
        ASSERT_EQ(text("Page"), pad("/page/of/" + ip, 40));
        ASSERT_EQ(table.recordNumber(), n);
    }
    // The table takes new records after the crash as before it.
    addPage("10.2.0.1", "site", 1, 1);
    EXPECT_EQ(table.recordNumber(), total + 1);
}

TEST_F(TableTest, AKilledBulkLoadLeavesTheTableAsItWasBefore)
{
    std::vector<std::string> keys = pagesKeys();
    keys.push_back("key1|Site + PageNo");
    create("Pages", pagesFields(), keys);
    for (int n = 1; n <= 50; ++n)
        addPage("10.1." + std::to_string(n), "site", 1, 1);
    table.CloseRecordSet();
    const std::string file = (dir / "Pages.DBF").string();
    const int indexes = indexCount(file);
    {
        Peer writer;
        ASSERT_EQ(writer.ask("use " + dir.folder() + " Pages"), "ok");
        ASSERT_EQ(writer.ask("open 0 0"), "0");
        ASSERT_EQ(writer.ask("bulk 10.9. 1 3000"), "0");
        writer.kill9();  // in bulk mode, its load not yet ended
    }
    EXPECT_EQ(integrityCheck(file), "ok");
    EXPECT_EQ(indexCount(file), indexes);

    ASSERT_EQ(table.OpenRecordSet(), 0);
    EXPECT_EQ(table.TotalRecords(), 50);
    EXPECT_EQ(table.GetEqual(pad("10.1.50", 15)), 0);
    EXPECT_NE(table.GetEqual(pad("10.9.1", 15)), 0);
    ASSERT_TRUE(table.SetCurrentIndex("key1"));
    EXPECT_EQ(table.GetEqual(pad("site", 20) + "0001"), 0);
    addPage("10.2.0.1", "site", 1, 1);
    EXPECT_EQ(table.recordNumber(), 51);
}

namespace {

/// One writer of the kill test: its table, the program, and what it said before it died.
struct KilledWriter {
    std::string table;
    std::string mode;
    std::unique_ptr<Peer> peer;
    Clock::duration runFor{};
    Clock::time_point killedAt;

    /// The highest record number whose Insert had returned by `when` (0 for none).
    long returnedBy(Clock::time_point when)
    {
        long n = 0;
        for (std::string line = peer->answer(); !line.empty(); line = peer->answer()) {
            std::istringstream in(line);
            std::string word;
            long long at = 0;
            long number = 0;
            in >> word >> at >> number;
            if (word == "at" && Clock::time_point(Clock::duration(at)) < when)
                n = std::max(n, number);
        }
        return n;
    }
};

}  // namespace

// 2026-12-17, issue 14: kills of writers flat out, steady and in bursts.
TEST_F(TableTest, KilledWritersLoseNoRecordOlderThanASecondAndNoFileBreaks)
{
    // The promise: a record whose Insert returned this long before a crash is in the file.
    constexpr auto BOUND = std::chrono::seconds(1);
    constexpr int WRITERS = 10, ROUNDS = 5;  // 50 kills, ten at a time
    const char* const MODES[] = {"flat", "steady", "burst"};
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // Past the bound, so it is put to the test; a writer flat out fills the disk fast, so it
    // runs a little less.
    std::uniform_int_distribution<int> runMs(200, 1800), flatMs(200, 1400);
    SCOPED_TRACE("seed " + std::to_string(seed));
    // One empty table, copied for each writer: quicker than making fifty.
    create("Empty", pagesFields(), pagesKeys());
    table.CloseRecordSet();

    for (int round = 0; round < ROUNDS; ++round) {
        std::vector<KilledWriter> writers(WRITERS);
        for (int i = 0; i < WRITERS; ++i) {
            KilledWriter& w = writers[size_t(i)];
            w.table = "Kill" + std::to_string(round) + "x" + std::to_string(i);
            w.mode = MODES[(round + i) % 3];
            w.runFor = std::chrono::milliseconds(w.mode == std::string("flat") ? flatMs(random) : runMs(random));
            std::filesystem::copy_file(dir / "Empty.DBF", dir / (w.table + ".DBF"));
            w.peer = std::make_unique<Peer>();
            ASSERT_EQ(w.peer->ask("use " + dir.folder() + " " + w.table), "ok");
            ASSERT_EQ(w.peer->ask("open 0 0"), "0");
        }
        const auto start = Clock::now();
        for (KilledWriter& w : writers)
            w.peer->send("write " + w.mode + " 10.0.");
        std::vector<KilledWriter*> byKill;
        for (KilledWriter& w : writers)
            byKill.push_back(&w);
        std::sort(byKill.begin(), byKill.end(), [](auto* a, auto* b) { return a->runFor < b->runFor; });
        for (KilledWriter* w : byKill) {
            std::this_thread::sleep_until(start + w->runFor);
            w->killedAt = Clock::now();
            w->peer->kill9();
        }

        // The files are checked side by side: a writer flat out leaves a big one.
        std::vector<std::future<std::string>> checks;
        for (const KilledWriter& w : writers) {
            checks.push_back(std::async(std::launch::async, [file = (dir / (w.table + ".DBF")).string()] {
                // No holes either: records 1 to the last one.
                return integrityCheck(file) + " " +
                    foreignQuery(file, "SELECT count(*) = ifnull(max(recno), 0) FROM records");
            }));
        }
        for (size_t i = 0; i < writers.size(); ++i) {
            KilledWriter& w = writers[i];
            const std::string what = w.table + " (" + w.mode + ", killed after " +
                std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(w.runFor).count()) + " ms)";
            const long mustHave = w.returnedBy(w.killedAt - BOUND);
            ASSERT_EQ(checks[i].get(), "ok 1") << what;
            table.setTableName(w.table);
            ASSERT_EQ(table.OpenRecordSet(), 0) << what;
            const int total = table.TotalRecords();
            EXPECT_GE(total, mustHave) << what;
            for (const long n : {1L, (total + 1L) / 2, long(total)}) {
                if (n < 1 || n > total)
                    continue;
                ASSERT_EQ(table.GetEqual(pad("10.0." + std::to_string(n), 15)), 0) << what << " record " << n;
                EXPECT_EQ(table.recordNumber(), n) << what;
            }
            EXPECT_EQ(insertPage("10.9.9.9"), 0) << what << ": takes records after the crash";
            EXPECT_EQ(table.CloseRecordSet(), 0) << what;
            EXPECT_TRUE(table.KillDatabase(w.table)) << what;
        }
    }
}
