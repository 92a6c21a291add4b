// SPDX-License-Identifier: GPL-3.0-or-later
// TBDBF between two programs: open modes, a reader following a writer, and tables that cannot
// be removed while another program holds them. The other program is tablestore_peer.
#include "Peer.h"
#include "TableFixture.h"

#include <chrono>
#include <filesystem>
#include <thread>

using namespace ostrel::test;
using ostrel::tablestore::TBOpenMode;

namespace {

// Checks what two programs may do to one Pages table at the same time, with this process as one
// side and the peer as the other. SetUp makes the table, closes it here and points the peer at the
// same folder, so a test starts with neither side holding it. The tests then mix direct calls on
// table with text commands to the peer. Because ask returns the peer's answer, each command is
// finished before the next step here, which fixes the order of events across both processes.
class ProcessTest : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        create("Pages", pagesFields(), pagesKeys());
        table.CloseRecordSet();
        ASSERT_EQ(peer.ask("use " + dir.folder() + " Pages"), "ok");
    }
    /// Opens the table here with a mode; returns the status.
    int openHere(TBOpenMode mode, bool readOnly)
    {
        // Closing comes first so that the mode and the read-only flag apply to a new opening, not
        // to one left from an earlier step.
        table.CloseRecordSet();
        table.setOpenMode(mode);
        table.OpenReadOnly = readOnly;
        return table.OpenRecordSet();
    }

    Peer peer;
};

}  // namespace

TEST_F(ProcessTest, OpenModesRefuseWhatTheHolderExcludes)
{
    using M = TBOpenMode;
    struct Case {
        M holder;
        bool holderReadOnly;
        M opener;
        bool openerReadOnly;
        bool opens;
    };
    // Both sides must accept each other. ExclusiveWrite shuts out writers only: a Normal holder
    // that writes refuses it with -60, while one that only reads lets it in. Two ExclusiveWrite
    // openings fit together only when both are read-only.
    const Case cases[] = {
        {M::Normal, false, M::Normal, false, true},
        {M::Normal, false, M::Normal, true, true},
        {M::Normal, false, M::ExclusiveWrite, false, false},  // the holder writes
        {M::Normal, false, M::ExclusiveWrite, true, false},
        {M::Normal, false, M::Exclusive, true, false},
        {M::Normal, true, M::ExclusiveWrite, false, true},  // the holder only reads
        {M::Normal, true, M::Exclusive, false, false},
        {M::ExclusiveWrite, false, M::Normal, true, true},
        {M::ExclusiveWrite, false, M::Normal, false, false},
        {M::ExclusiveWrite, true, M::Normal, true, true},
        {M::ExclusiveWrite, true, M::ExclusiveWrite, true, true},
        {M::ExclusiveWrite, false, M::ExclusiveWrite, true, false},
        {M::Exclusive, false, M::Normal, true, false},
        {M::Exclusive, true, M::Normal, true, false},
    };
    for (const Case& c : cases) {
        const std::string what = "holder " + std::to_string(int(c.holder)) + (c.holderReadOnly ? " ro" : " rw") +
            ", opener " + std::to_string(int(c.opener)) + (c.openerReadOnly ? " ro" : " rw");
        ASSERT_EQ(peer.ask("open " + std::to_string(int(c.holder)) + (c.holderReadOnly ? " 1" : " 0")), "0") << what;
        const int r = openHere(c.opener, c.openerReadOnly);
        if (c.opens)
            EXPECT_EQ(r, 0) << what;
        else
            EXPECT_EQ(r, -60) << what;
        // Both sides let go before the roles are swapped, otherwise a leftover hold would decide
        // the next result.
        table.CloseRecordSet();
        ASSERT_EQ(peer.ask("close"), "0");
        // Both ways round: the table's holder here, the other program opening.
        ASSERT_EQ(openHere(c.holder, c.holderReadOnly), 0) << what;
        EXPECT_EQ(
            peer.ask("open " + std::to_string(int(c.opener)) + (c.openerReadOnly ? " 1" : " 0")), c.opens ? "0" : "-60")
            << what;
        // The answer goes unchecked because in the refused rows the peer's open has just failed.
        peer.ask("close");
        table.CloseRecordSet();
    }
    // A refused opening leaves a log entry that joins table name, status and step.
    EXPECT_NE(errorLog().find("Pages-60:Opening File"), std::string::npos) << errorLog();
}

TEST_F(ProcessTest, AReaderSeesTheWritersCommittedRecords)
{
    ASSERT_EQ(peer.ask("open 0 0"), "0");
    ASSERT_EQ(peer.ask("insert 10.0.0. 1 5"), "0");
    ASSERT_EQ(peer.ask("commit"), "0");
    ASSERT_EQ(openHere(TBOpenMode::Normal, true), 0);
    EXPECT_EQ(table.TotalRecords(), 5);
    EXPECT_EQ(table.GetEqual(pad("10.0.0.3", 15)), 0);
    EXPECT_EQ(text("RecordNo"), "000000003");

    // Without a Commit the writes still arrive within about a second.
    ASSERT_EQ(peer.ask("insert 10.0.1. 1 3"), "0");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polling ends at 8 records, 5 committed and 3 not, or at the deadline; the check after the
    // loop decides which it was.
    while (table.TotalRecords() < 8 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(table.TotalRecords(), 8);
    EXPECT_EQ(table.GetEqual(pad("10.0.1.2", 15)), 0);
    EXPECT_EQ(table.SkipRecords(1), 0);
    EXPECT_EQ(text("IP"), pad("10.0.1.3", 15));

    // And the reader's own writes are refused while it reads.
    table.setFieldValue("Page", "/x");
    EXPECT_LT(table.Update(), 0);
}

// 2026-12-18, issue 33: a reader kept the snapshot of its first search for a while, so records
// another program committed just after were neither found, counted nor walked.
TEST_F(ProcessTest, EachReadSeesWhatAnotherProgramCommittedBeforeIt)
{
    ASSERT_EQ(peer.ask("open 0 0"), "0");
    ASSERT_EQ(peer.ask("insert 10.0.0. 1 5"), "0");
    ASSERT_EQ(peer.ask("commit"), "0");
    ASSERT_EQ(openHere(TBOpenMode::Normal, true), 0);
    // Counts records in tag order until a status other than 0, and so leaves the table moved past
    // the last one.
    const auto walk = [&] {
        int n = 0;
        for (int32_t status = table.GetFirst(); status == 0; status = table.SkipRecords(1))
            ++n;
        return n;
    };
    for (int round = 1; round <= 20; ++round) {
        const std::string ip = "10.0." + std::to_string(round) + ".";
        // This failed search must come before the peer's insert: it makes the reader look at the
        // old state, which the reads after the commit must not reuse.
        ASSERT_NE(table.GetEqual(pad(ip + "1", 15)), 0);
        // Each finished round added two records, so round 3 starts with 5 + 2 * 2 = 9 and ends
        // with 11.
        ASSERT_EQ(walk(), 5 + 2 * (round - 1));
        ASSERT_EQ(peer.ask("insert " + ip + " 1 2"), "0");
        ASSERT_EQ(peer.ask("commit"), "0");
        // The search, count and walk follow the commit with no wait, so a delayed view fails here.
        EXPECT_EQ(table.GetEqual(pad(ip + "1", 15)), 0) << "round " << round;
        EXPECT_EQ(table.TotalRecords(), 5 + 2 * round) << "round " << round;
        EXPECT_EQ(walk(), 5 + 2 * round) << "round " << round;
    }
}

TEST_F(ProcessTest, TwoWritersShareATable)
{
    ASSERT_EQ(peer.ask("open 0 0"), "0");
    ASSERT_EQ(openHere(TBOpenMode::Normal, false), 0);
    // No commit is sent for these three records, so the insert below meets a batch that is still
    // open.
    ASSERT_EQ(peer.ask("insert 10.0.0. 1 3"), "0");
    table.ContainsRecordNoField = true;
    addPage("10.9.9.9", "site", 1, 1);  // waits for the other writer's batch, then appends after it
    ASSERT_EQ(table.Commit(), 0);
    EXPECT_EQ(table.recordNumber(), 4);
    EXPECT_EQ(text("RecordNo"), "000000004");
    // The peer counts its own three records and the one committed here.
    EXPECT_EQ(peer.ask("count"), "4");
}

TEST_F(ProcessTest, TablesHeldElsewhereAreNotRemoved)
{
    ASSERT_EQ(peer.ask("open 0 1"), "0");
    EXPECT_FALSE(table.KillDatabase("Pages"));
    std::vector<std::string> fields = pagesFields(), keys = pagesKeys();
    // Even a read-only holder blocks replacement: Create answers 25 and the file stays.
    EXPECT_EQ(table.Create(fields, keys, true), 25);
    EXPECT_TRUE(std::filesystem::exists(dir / "Pages.DBF"));

    // Opened here before the peer closes, so the table is never free between the two halves.
    ASSERT_EQ(openHere(TBOpenMode::Normal, true), 0);
    ASSERT_EQ(peer.ask("close"), "0");
    EXPECT_EQ(peer.ask("kill"), "0") << "held here now";
    table.CloseRecordSet();
    // The peer answers 1 for a removed table and 0 for a refusal. Opening the removed table then
    // gives 12.
    EXPECT_EQ(peer.ask("kill"), "1");
    EXPECT_FALSE(std::filesystem::exists(dir / "Pages.DBF"));
    EXPECT_EQ(openHere(TBOpenMode::Normal, true), 12);
}

TEST_F(ProcessTest, ExclusiveHolderKeepsEveryoneOutUntilItCloses)
{
    ASSERT_EQ(openHere(TBOpenMode::Exclusive, false), 0);
    // Exclusive turns away a reader too, and the hold ends with CloseRecordSet.
    EXPECT_EQ(peer.ask("open 0 1"), "-60");
    table.CloseRecordSet();
    EXPECT_EQ(peer.ask("open 0 1"), "0");
}
