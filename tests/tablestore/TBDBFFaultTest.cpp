// SPDX-License-Identifier: GPL-3.0-or-later
// TBDBF under faults around its files: tables changed by another tool, journals left behind by
// a program that died, tables that are not open, and programs opening one table at once.
#include "FaultSupport.h"
#include "Peer.h"
#include "TableFixture.h"

#include "tests/support/FileSizeLimit.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace ostrel::test;
namespace fs = std::filesystem;

namespace {

constexpr int NOT_OPEN = -930;

class FaultTest : public TableTest {
public:
    using TableTest::insertPage;
    using TableTest::table;
    /// Long enough for the flusher to have committed what was written before.
    static void waitForBackgroundCommit() { std::this_thread::sleep_for(std::chrono::milliseconds(1400)); }

protected:
    std::string file(const std::string& name) const { return (dir / name).string(); }
    /// Leaves Pages.DBF with a journal of three committed records beside it, as a writer killed
    /// before it closed the table does.
    void leaveJournal()
    {
        create("Pages", pagesFields(), pagesKeys());
        table.CloseRecordSet();
        Peer writer;
        ASSERT_EQ(writer.ask("use " + dir.folder() + " Pages"), "ok");
        ASSERT_EQ(writer.ask("open 0 0"), "0");
        ASSERT_EQ(writer.ask("insert 10.0.0. 1 3"), "0");
        ASSERT_EQ(writer.ask("commit"), "0");
        writer.kill9();
        ASSERT_TRUE(fs::exists(file("Pages.DBF-wal")));
    }
};

}  // namespace

// 2026-12-17, issue 14: another tool's NULL reached memcpy as a null pointer.
TEST_F(FaultTest, ANullColumnReadsAsAnEmptyField)
{
    create("Pages", pagesFields(), pagesKeys());
    addPage("10.0.0.1", "site", 1, 1);
    ASSERT_EQ(table.CloseRecordSet(), 0);
    // Fields 5 and 9 are Page (text) and Status (number); f1 is RecordNo.
    ASSERT_EQ(foreignSql(file("Pages.DBF"), "UPDATE records SET f1 = NULL, f5 = NULL, f9 = NULL"), "");

    ASSERT_EQ(table.OpenRecordSet(), 0);
    ASSERT_EQ(table.GetFirst(), 0);
    EXPECT_EQ(text("Page"), pad("", 40));
    EXPECT_EQ(text("RecordNo"), pad("", 9));
    EXPECT_EQ(table.FieldValue("Status").toString(), "0");
    EXPECT_EQ(text("IP"), pad("10.0.0.1", 15));
    table.setFieldValue("Page", "/again");
    EXPECT_EQ(table.Update(), 0);
}

// 2026-12-17, issue 14: Insert after a failed open or create returned 0.
TEST_F(FaultTest, WritesOnATableThatIsNotOpenFail)
{
    std::vector<std::string> badFields = {"RecordNo|C"}, keys = pagesKeys();
    struct Case {
        const char* what;
        std::function<void()> fail;
    };
    const Case cases[] = {
        {"open of a missing file",
            [&] {
                table.setTableName("Missing");
                EXPECT_EQ(table.OpenRecordSet(), 12);
            }},
        {"failed create",
            [&] {
                table.setTableName("Bad");
                table.Create(badFields, keys);
            }},
        {"closed after Clear",
            [&] {
                create("Pages", pagesFields(), pagesKeys());
                table.Clear();
                table.CloseRecordSet();
            }},
    };
    for (const Case& c : cases) {
        c.fail();
        table.Clear();
        table.setFieldValue("IP", "10.0.0.1");
        EXPECT_EQ(table.Insert(), NOT_OPEN) << c.what;
        EXPECT_EQ(table.Update(), NOT_OPEN) << c.what;
        EXPECT_EQ(table.Delete(), NOT_OPEN) << c.what;
        table.CloseRecordSet();
    }
    EXPECT_NE(errorLog().find("is not open"), std::string::npos) << errorLog();
}

// 2026-12-17, issue 14: a new table replayed the journal of the removed one.
TEST_F(FaultTest, ANewTableNeverTakesTheJournalOfARemovedOne)
{
    struct Case {
        const char* what;
        std::vector<std::string> fields, keys;
    };
    const Case cases[] = {
        {"same definition", pagesFields(), pagesKeys()},
        {"another definition", referrerFields(), referrerKeys()},
    };
    for (const Case& c : cases) {
        leaveJournal();
        fs::remove(dir / "Pages.DBF");  // by hand, journal left beside it
        create("Pages", c.fields, c.keys);
        EXPECT_EQ(table.TotalRecords(), 0) << c.what;
        table.Clear();
        table.setFieldValue("Site", "site");
        EXPECT_EQ(table.Insert(), 0) << c.what;
        EXPECT_EQ(table.Commit(), 0) << c.what;
        EXPECT_EQ(table.CloseRecordSet(), 0) << c.what;
        EXPECT_EQ(integrityCheck(file("Pages.DBF")), "ok") << c.what;
        ASSERT_EQ(table.OpenRecordSet(), 0) << c.what;
        EXPECT_EQ(table.TotalRecords(), 1) << c.what;
        table.CloseRecordSet();
        ASSERT_TRUE(table.KillDatabase("Pages"));
    }
}

TEST_F(FaultTest, RemovingATableTakesItsLeftOverJournalsToo)
{
    leaveJournal();
    fs::remove(dir / "Pages.DBF");
    EXPECT_TRUE(table.KillDatabase("Pages"));
    EXPECT_FALSE(fs::exists(dir / "Pages.DBF-wal"));
    EXPECT_FALSE(fs::exists(dir / "Pages.DBF-shm"));
}

TEST_F(FaultTest, ATableRemovedUnderAProgramIsNotMadeAgainWhileItHoldsIt)
{
    create("Pages", pagesFields(), pagesKeys());
    table.CloseRecordSet();
    Peer holder;
    ASSERT_EQ(holder.ask("use " + dir.folder() + " Pages"), "ok");
    ASSERT_EQ(holder.ask("open 0 0"), "0");
    ASSERT_EQ(holder.ask("insert 10.0.0. 1 3"), "0");
    fs::remove(dir / "Pages.DBF");
    std::vector<std::string> fields = pagesFields(), keys = pagesKeys();
    EXPECT_EQ(table.Create(fields, keys), 25);
    EXPECT_FALSE(fs::exists(dir / "Pages.DBF"));
    EXPECT_NE(errorLog().find("still in use"), std::string::npos) << errorLog();
    ASSERT_EQ(holder.ask("close"), "0");
    EXPECT_EQ(table.Create(fields, keys), 0);
    EXPECT_EQ(table.TotalRecords(), 0);
}

namespace {

/// Bytes of the table's journal now: a limit there lets no further commit reach the disk.
rlim_t journalSize(const TempDir& dir) { return rlim_t(fs::file_size(dir / "Pages.DBF-wal")); }

}  // namespace

// 2026-12-17, issue 14: with a full disk every Insert returned 0 and nothing was kept.
TEST_F(FaultTest, ABatchLostOnAFullDiskFailsTheNextWriteOrCommit)
{
    struct Case {
        const char* what;
        std::function<int32_t(FaultTest&)> firstCall;
    };
    const Case cases[] = {
        {"a write", [](FaultTest& t) { return t.insertPage("10.0.0.9"); }},
        {"Commit", [](FaultTest& t) { return t.table.Commit(); }},
    };
    for (const Case& c : cases) {
        create("Pages", pagesFields(), pagesKeys());
        table.ContainsRecordNoField = true;
        ASSERT_EQ(insertPage("10.0.0.1"), 0);
        ASSERT_EQ(table.Commit(), 0);
        {
            FileSizeLimit full(journalSize(dir));
            EXPECT_EQ(insertPage("10.0.0.2"), 0) << "batched, not yet committed";
            waitForBackgroundCommit();
            EXPECT_LT(c.firstCall(*this), 0) << c.what;
            // Until a commit works again every write is committed at once and fails on its own.
            EXPECT_LT(insertPage("10.0.0.3"), 0) << c.what;
            EXPECT_LT(insertPage("10.0.0.4"), 0) << c.what;
            EXPECT_EQ(table.Commit(), 0) << c.what << ": nothing left to commit";
        }
        EXPECT_EQ(insertPage("10.0.0.5"), 0) << c.what;
        EXPECT_EQ(table.CloseRecordSet(), 0) << c.what;

        ASSERT_EQ(table.OpenRecordSet(), 0);
        EXPECT_EQ(table.TotalRecords(), 2) << c.what;
        EXPECT_EQ(table.GetEqual(pad("10.0.0.5", 15)), 0) << c.what;
        EXPECT_EQ(text("RecordNo"), "000000002") << c.what;
        for (const char* lost : {"10.0.0.2", "10.0.0.3", "10.0.0.4"})
            EXPECT_GT(table.GetEqual(pad(lost, 15)), 0) << c.what << ": " << lost;
        EXPECT_NE(errorLog().find("Pages-150:Writing to File"), std::string::npos) << errorLog();
        table.CloseRecordSet();
        ASSERT_TRUE(table.KillDatabase("Pages"));
    }
}

// 2026-12-18, issue 33: on a full disk SQLite gave a held batch up whole when it spilled its
// cache, the table went on writing outside any transaction, and what it wrote then was kept
// although the commit said the batch was lost: lines read again stored those records twice.
TEST_F(FaultTest, ABatchSQLiteGivesUpOnAFullDiskIsLostWholeAndItsCommitSaysSo)
{
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "commits held" : "commits on their own");
        table.CacheKiB = 64;  // the batch outgrows the cache and spills before its commit
        create("Pages", pagesFields(), pagesKeys());
        table.ContainsRecordNoField = true;
        ASSERT_EQ(insertPage("10.0.0.1"), 0);
        ASSERT_EQ(table.Commit(), 0);
        ASSERT_EQ(table.holdCommits(held), 0);
        int refused = 0;
        {
            FileSizeLimit full(journalSize(dir));
            for (int i = 0; i < 20000 && refused == 0; ++i)
                if (insertPage("10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250)) != 0)
                    refused = i;
        }
        ASSERT_GT(refused, 0) << "the disk never filled";
        if (held) {
            EXPECT_EQ(insertPage("10.0.0.8"), 0) << "a write after the loss goes into the next batch";
            EXPECT_LT(table.Commit(), 0) << "the batch was lost";
        } else {
            EXPECT_LT(insertPage("10.0.0.8"), 0) << "the write after the loss commits, and says it was lost";
        }
        ASSERT_EQ(insertPage("10.0.0.9"), 0);
        ASSERT_EQ(table.Commit(), 0);
        table.CloseRecordSet();

        ASSERT_EQ(table.OpenRecordSet(), 0);
        EXPECT_EQ(table.TotalRecords(), 2);
        EXPECT_EQ(table.GetEqual(pad("10.0.0.9", 15)), 0);
        EXPECT_EQ(text("RecordNo"), "000000002");
        for (const char* lost : {"10.1.0.0", "10.0.0.8"})
            EXPECT_GT(table.GetEqual(pad(lost, 15)), 0) << lost;
        table.CloseRecordSet();
        ASSERT_TRUE(table.KillDatabase("Pages"));
    }
}

// 2026-12-18, issue 46: an index put back at the end of a catch-up on a full disk failed, and its
// batch was committed all the same (or, where SQLite had given the batch up, the writes after it
// were kept one by one): a refused index build now refuses its batch as a refused commit does.
TEST_F(FaultTest, AnIndexThatCannotBeBuiltForLackOfRoomRefusesItsBatchWhole)
{
    table.CacheKiB = 64;  // the batch spills as it comes, and the build (sorted in 2 MiB) does too
    create("Pages", pagesFields(), pagesKeys());
    ASSERT_EQ(table.holdCommits(true), 0);
    ASSERT_EQ(table.deferIndexes({"key0"}), 0);
    for (int n = 1; n <= 300; ++n)
        addPage("10.0." + std::to_string(n), "site", 1, 1);
    ASSERT_EQ(table.Commit(), 0);
    for (int n = 1; n <= 60000; ++n)
        addPage("10.1." + std::to_string(n), "site", 1, 1);
    {
        FileSizeLimit full(journalSize(dir));
        EXPECT_LT(table.buildIndexes(), 0);
    }
    // Room again before the commit: what is written now belongs to the refused batch.
    EXPECT_EQ(insertPage("10.2.0.1"), 0);
    EXPECT_LT(table.Commit(), 0) << "the batch is lost and its commit says so";
    EXPECT_EQ(table.TotalRecords(), 300) << "nothing of the refused batch is kept";

    addPage("10.1.1", "site", 1, 1);
    ASSERT_EQ(table.buildIndexes(), 0) << errorLog();
    ASSERT_EQ(table.Commit(), 0);
    EXPECT_EQ(table.TotalRecords(), 301);
    EXPECT_EQ(table.GetEqual(pad("10.0.7", 15) + pad("site", 20) + "000010001"), 0);
    EXPECT_GT(table.GetEqual(pad("10.1.2", 15) + pad("site", 20) + "000010001"), 0);
    EXPECT_NE(errorLog().find("Pages-150:Writing to File"), std::string::npos) << errorLog();
}

TEST_F(FaultTest, ACommitOrCloseThatFailsSaysSoAndKeepsNothingOfTheBatch)
{
    struct Case {
        const char* what;
        std::function<int32_t(TBDBF&)> end;
    };
    const Case cases[] = {
        {"Commit", [](TBDBF& t) { return t.Commit(); }},
        {"CloseRecordSet", [](TBDBF& t) { return int32_t(t.CloseRecordSet()); }},
    };
    for (const Case& c : cases) {
        create("Pages", pagesFields(), pagesKeys());
        ASSERT_EQ(insertPage("10.0.0.1"), 0);
        ASSERT_EQ(table.Commit(), 0);
        {
            FileSizeLimit full(journalSize(dir));
            ASSERT_EQ(insertPage("10.0.0.2"), 0);
            EXPECT_EQ(c.end(table), -150) << c.what;
        }
        table.CloseRecordSet();
        ASSERT_EQ(table.OpenRecordSet(), 0);
        EXPECT_EQ(table.TotalRecords(), 1) << c.what;
        table.CloseRecordSet();
        ASSERT_TRUE(table.KillDatabase("Pages"));
    }
}

// 2026-12-17, issue 14: no table opened on a read-only file system, not even read-only.
TEST_F(FaultTest, ATableOnReadOnlyMediaOpensForReading)
{
    create("Pages", pagesFields(), pagesKeys());
    for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
        ASSERT_EQ(insertPage(ip), 0);
    ASSERT_EQ(table.CloseRecordSet(), 0);
    struct Case {
        const char* what;
        std::function<void()> before;
        const char* records;
    };
    const Case cases[] = {
        {"a table closed cleanly", [] {}, "3"},
        {"a table without its lock file", [&] { fs::remove(dir / "Pages.DBF.lock"); }, "3"},
        {"a table a program writes elsewhere",
            [&] {
                ASSERT_EQ(table.OpenRecordSet(), 0);
                ASSERT_EQ(insertPage("10.0.0.4"), 0);
                ASSERT_EQ(table.Commit(), 0);
            },
            "4"},
    };
    for (const Case& c : cases) {
        c.before();
        Peer reader({"--read-only-view", dir.path().string()});
        const std::string first = reader.answer();
        if (first.rfind("skip", 0) == 0)
            GTEST_SKIP() << "no read-only mount here (" << first << ")";
        ASSERT_EQ(first, "ready");
        ASSERT_EQ(reader.ask("use " + dir.folder() + " Pages"), "ok");
        EXPECT_EQ(reader.ask("open 0 0"), "-60") << c.what << ": not for writing";
        ASSERT_EQ(reader.ask("open 0 1"), "0") << c.what;
        EXPECT_EQ(reader.ask("count"), c.records) << c.what;
        EXPECT_EQ(reader.ask("find 10.0.0.2"), "0") << c.what;
        EXPECT_EQ(reader.ask("close"), "0") << c.what;
    }
    EXPECT_EQ(table.CloseRecordSet(), 0);
}
