// SPDX-License-Identifier: GPL-3.0-or-later
// TBDBF shared by several programs at once: opening together, and two writers and a reader
// working flat out on one table. The other programs are tablestore_peer.
#include "Peer.h"
#include "TableFixture.h"

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace ostrel::test;
using Clock = std::chrono::steady_clock;

namespace {

/// What a peer's timed run answered.
struct TimedRun {
    long calls = -1;
    long longestMicros = -1;
    long failed = -1;
};

TimedRun parseRun(const std::string& answer)
{
    TimedRun run;
    std::istringstream(answer) >> run.calls >> run.longestMicros >> run.failed;
    return run;
}

}  // namespace

// 2026-12-17, issue 14: programs opening one table at once got "not a table file".
TEST_F(TableTest, ProgramsOpeningOneTableAtOnceAllOpenIt)
{
    create("Pages", pagesFields(), pagesKeys());
    addPage("10.0.0.1", "site", 1, 1);
    table.CloseRecordSet();
    constexpr int PEERS = 4;
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < PEERS; ++i) {
        peers.push_back(std::make_unique<Peer>());
        ASSERT_EQ(peers.back()->ask("use " + dir.folder() + " Pages"), "ok");
    }
    for (auto& p : peers)
        p->send("reopen 200");
    for (auto& p : peers)
        EXPECT_EQ(p->answer(), "0 0");
    EXPECT_EQ(errorLog(), "");
}

// 2026-12-17, issue 14: a writer that kept its transaction open locked the other one out.
TEST_F(TableTest, TwoWritersAndAReaderEachGetTheirTurnPromptly)
{
    // Longer than any call may wait for another program's writes: at most one batch's commit,
    // which takes a few hundred milliseconds on a loaded machine. A writer that kept the table
    // locked would hold the others for the whole run.
    constexpr auto BOUND = std::chrono::milliseconds(1000);
    constexpr int RUN_MS = 2000;
    create("Pages", pagesFields(), pagesKeys());
    table.CloseRecordSet();
    Peer flood, reader;
    for (Peer* p : {&flood, &reader})
        ASSERT_EQ(p->ask("use " + dir.folder() + " Pages"), "ok");
    ASSERT_EQ(flood.ask("open 0 0"), "0");
    ASSERT_EQ(reader.ask("open 0 1"), "0");
    ASSERT_EQ(table.OpenRecordSet(), 0);

    flood.send("flood 10.1. " + std::to_string(RUN_MS));
    reader.send("scan " + std::to_string(RUN_MS));
    // Meanwhile this program writes now and then, as the viewer renaming a visitor while the
    // monitor records.
    int mine = 0, failed = 0;
    Clock::duration longest{};
    for (const auto end = Clock::now() + std::chrono::milliseconds(RUN_MS); Clock::now() < end; ++mine) {
        const auto before = Clock::now();
        failed += insertPage("10.2." + std::to_string(mine + 1)) != 0;
        longest = std::max(longest, Clock::now() - before);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(table.Commit(), 0);
    const TimedRun flooded = parseRun(flood.answer()), read = parseRun(reader.answer());
    ASSERT_EQ(flood.ask("close"), "0");

    EXPECT_EQ(failed, 0);
    EXPECT_LT(longest, BOUND);
    EXPECT_EQ(flooded.failed, 0);
    EXPECT_LT(flooded.longestMicros, std::chrono::microseconds(BOUND).count());
    EXPECT_EQ(read.failed, 0);
    EXPECT_LT(read.longestMicros, std::chrono::microseconds(BOUND).count());
    EXPECT_GT(mine, 100);
    EXPECT_GT(flooded.calls, 1000);
    // Every write of both landed.
    EXPECT_EQ(table.TotalRecords(), flooded.calls + mine) << errorLog();
}
