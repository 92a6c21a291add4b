// SPDX-License-Identifier: GPL-3.0-or-later
// TBDBF's table file over a long run and a large load: the write-ahead log is copied back into
// the table file as the program writes, so it stays small however long the program runs; bulk
// mode loads a table in one transaction and leaves it whole and searchable by every tag.
#include "TableFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include <time.h>

using namespace ostrel::test;

namespace fs = std::filesystem;

// 17 Dec 2026, issue 15: the WAL was copied back only by a connection that had never read the
// file, which copied nothing, and grew by the table's whole size.
TEST_F(TableTest, TheWalStaysSmallWhileTheTableGrows)
{
    create("Pages", pagesFields(), pagesKeys());
    const std::string page(40, 'p');
    uintmax_t largestWal = 0;
    for (int batch = 0; batch < 80; ++batch) {
        for (int i = 0; i < 500; ++i) {
            table.Clear();
            table.setFieldValue("IP", "10." + std::to_string(batch) + "." + std::to_string(i));
            table.setFieldValue("Site", "www.example.com");
            table.setFieldValue("Page", page);
            ASSERT_EQ(table.Insert(), 0);
        }
        ASSERT_EQ(table.Commit(), 0);
        largestWal = std::max(largestWal, fs::file_size(dir / "Pages.DBF-wal"));
    }
    EXPECT_LT(largestWal, 5u << 20);
    EXPECT_GT(fs::file_size(dir / "Pages.DBF"), 5u << 20);
}

TEST_F(TableTest, BulkModeLoadsAWholeTableSearchableByEveryTag)
{
    std::vector<std::string> keys = pagesKeys();
    keys.push_back("key1|Site + PageNo");
    create("Pages", pagesFields(), keys);
    addPage("10.0.0.1", "site", 1, 1);
    ASSERT_EQ(table.Commit(), 0);
    TBDBF reader;
    bind(reader, "Pages");
    ASSERT_EQ(reader.OpenRecordSet(), 0);

    ASSERT_EQ(table.beginBulk(), 0);
    for (int n = 1; n <= 2000; ++n)
        addPage("10.1." + std::to_string(n), "site", 1, n);
    // Unique tags refuse, searches find, in every order, while the load goes on.
    table.Clear();
    table.setFieldValue("IP", "10.1.7");
    table.setFieldValue("Site", "site");
    table.setFieldValue("VisitNo", "00001");
    table.setFieldValue("PageNo", "0007");
    EXPECT_EQ(table.Insert(), 20);
    EXPECT_EQ(table.GetEqual(pad("10.1.1500", 15)), 0);
    ASSERT_TRUE(table.SetCurrentIndex("key1"));
    EXPECT_EQ(table.GetEqual(pad("site", 20) + "1999"), 0);
    EXPECT_EQ(text("IP"), pad("10.1.1999", 15));
    ASSERT_TRUE(table.SetCurrentIndex("key0"));
    // Commit waits for the end of the load; another program sees none of it before.
    EXPECT_EQ(table.Commit(), 0);
    EXPECT_EQ(reader.TotalRecords(), 1);

    ASSERT_EQ(table.endBulk(), 0);
    EXPECT_EQ(reader.TotalRecords(), 2001);
    ASSERT_TRUE(reader.SetCurrentIndex("key1"));
    EXPECT_EQ(reader.GetEqual(pad("site", 20) + "0002"), 0);
    EXPECT_EQ(reader.FieldValue("IP").toString(), pad("10.1.2", 15));
    EXPECT_EQ(fs::file_size(dir / "Pages.DBF-wal"), 0u) << "the load is copied back into the table file";
    reader.CloseRecordSet();
}

namespace {

/// The journal mode a table file's header names for its next opener: 2 for WAL.
int headerJournalMode(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    char header[20] = {};
    in.read(header, sizeof header);
    return in ? int(header[18]) * 10 + int(header[19]) : -1;
}

}  // namespace

TEST_F(TableTest, PrivateModeFillsATableThatOpensAsEveryTableAfterwards)
{
    std::vector<std::string> keys = pagesKeys();
    keys.push_back("key1|Site + PageNo");
    create("Pages", pagesFields(), keys);
    addPage("10.0.0.1", "site", 1, 1);
    ASSERT_EQ(table.Commit(), 0);

    ASSERT_EQ(table.beginPrivate(), 0);
    for (int n = 1; n <= 3000; ++n) {
        addPage("10.1." + std::to_string(n), "site", 1, n);
        if (n % 1000 == 0) {
            ASSERT_EQ(table.Commit(), 0);
        }
    }
    // Without a journal a repeated key is still refused, and changes nothing.
    table.Clear();
    table.setFieldValue("IP", "10.1.7");
    table.setFieldValue("Site", "site");
    table.setFieldValue("VisitNo", "00001");
    table.setFieldValue("PageNo", "0007");
    table.setFieldValue("Page", "/refused");
    EXPECT_EQ(table.Insert(), 20);
    ASSERT_EQ(table.GetEqual(pad("10.1.8", 15)), 0);
    table.setFieldValue("IP", "10.1.9");
    table.setFieldValue("PageNo", "0009");
    table.setFieldValue("Page", "/refused");
    EXPECT_EQ(table.Update(), 20);
    addPage("10.2.1", "site", 2, 1);
    ASSERT_EQ(table.endPrivate(), 0);
    EXPECT_FALSE(fs::exists(dir / "Pages.DBF-journal"));
    EXPECT_EQ(headerJournalMode(dir / "Pages.DBF"), 22) << "WAL again for the next program";
    table.CloseRecordSet();

    TBDBF reader;
    bind(reader, "Pages");
    ASSERT_EQ(reader.OpenRecordSet(), 0);
    EXPECT_EQ(reader.TotalRecords(), 3002);
    ASSERT_EQ(reader.GetEqual(pad("10.1.8", 15) + pad("site", 20) + "000010008"), 0);
    EXPECT_EQ(reader.FieldValue("Page").toString(), pad("/p8", 40));
    ASSERT_EQ(reader.GetEqual(pad("10.1.7", 15)), 0);
    EXPECT_EQ(reader.FieldValue("Page").toString(), pad("/p7", 40));
    ASSERT_TRUE(reader.SetCurrentIndex("key1"));
    EXPECT_EQ(reader.GetEqual(pad("site", 20) + "2999"), 0);
    // It writes as every table does: through the WAL.
    reader.Clear();
    reader.setFieldValue("IP", "10.3.1");
    reader.setFieldValue("Site", "site");
    reader.setFieldValue("VisitNo", "00001");
    reader.setFieldValue("PageNo", "0001");
    ASSERT_EQ(reader.Insert(), 0);
    ASSERT_EQ(reader.Commit(), 0);
    EXPECT_TRUE(fs::exists(dir / "Pages.DBF-wal"));
    reader.CloseRecordSet();
    EXPECT_EQ(errorLines(), 0u) << errorLog();
}

// 17 Dec 2026, issue 15: an update writes only the fields it changed, so it no longer puts back
// what another writer changed in the other fields since the record was read.
TEST_F(TableTest, UpdateWritesOnlyTheChangedFieldsAndKeys)
{
    create("Pages", pagesFields(), pagesKeys());
    addPage("10.0.0.1", "site", 1, 1);
    ASSERT_EQ(table.Commit(), 0);
    TBDBF other;
    bind(other, "Pages");
    ASSERT_EQ(other.OpenRecordSet(), 0);
    ASSERT_EQ(table.GetEqual(pad("10.0.0.1", 15)), 0);
    ASSERT_EQ(other.GetEqual(pad("10.0.0.1", 15)), 0);

    other.setFieldValue("Page", "/changed");
    ASSERT_EQ(other.Update(), 0);
    ASSERT_EQ(other.Commit(), 0);
    const int16_t pageNo = table.fieldNumber("pageno");
    ASSERT_EQ(pageNo, 8);
    table.setFieldValueAt(pageNo, "0002");
    table.setFieldValue("Status", int16_t(404));
    ASSERT_EQ(table.Update(), 0);
    ASSERT_EQ(table.Commit(), 0);

    ASSERT_EQ(other.GetEqual(pad("10.0.0.1", 15) + pad("site", 20) + "00001"), 0);
    EXPECT_EQ(other.fieldValueAt(pageNo).toString(), "0002") << "the key follows the changed field";
    EXPECT_EQ(other.FieldValue("Page").toString(), pad("/changed", 40));
    EXPECT_EQ(other.FieldValue("Status").toString(), "404");
    EXPECT_NE(other.GetEqual(pad("10.0.0.1", 15) + pad("site", 20) + "000010001"), 0);
    other.CloseRecordSet();
}

// A search reads the record's fields only when one is used: fields written before that keep
// their new values, and a key made from them is built from the record's other fields.
TEST_F(TableTest, FieldsWrittenAfterASearchKeepTheirValuesWhenTheRecordIsRead)
{
    create("Pages", pagesFields(), pagesKeys());
    addPage("10.0.0.1", "site", 1, 1, 301);
    addPage("10.0.0.2", "site", 1, 1);
    ASSERT_EQ(table.Commit(), 0);

    ASSERT_EQ(table.GetEqual(pad("10.0.0.1", 15)), 0);
    table.setFieldValue("Page", "/p1");  // the value it has: still written back
    table.setFieldValue("PageNo", "0007");
    EXPECT_EQ(text("Page"), pad("/p1", 40));
    EXPECT_EQ(text("PageNo"), "0007");
    EXPECT_EQ(table.FieldValue("Status").toString(), "301") << "read from the record found";
    ASSERT_EQ(table.Update(), 0);

    ASSERT_EQ(table.GetEqual(pad("10.0.0.2", 15)), 0);
    table.setFieldValue("Status", int16_t(500));
    ASSERT_EQ(table.Update(), 0) << "no key changed: the record is never read";
    ASSERT_EQ(table.Commit(), 0);

    ASSERT_EQ(table.GetEqual(pad("10.0.0.1", 15) + pad("site", 20) + "000010007"), 0);
    EXPECT_EQ(text("IP"), pad("10.0.0.1", 15));
    EXPECT_EQ(table.FieldValue("Status").toString(), "301");
    ASSERT_EQ(table.GetEqual(pad("10.0.0.2", 15) + pad("site", 20) + "000010001"), 0);
    EXPECT_EQ(text("Page"), pad("/p1", 40));
    EXPECT_EQ(table.FieldValue("Status").toString(), "500");
    EXPECT_EQ(errorLines(), 0u) << errorLog();
}

// Reads in a row share one snapshot of the file; a commit of this program ends it at once.
TEST_F(TableTest, AReaderSeesThisProgramsCommitAtOnce)
{
    create("Pages", pagesFields(), pagesKeys());
    addPage("10.0.0.1", "site", 1, 1);
    ASSERT_EQ(table.Commit(), 0);
    TBDBF reader;
    bind(reader, "Pages");
    ASSERT_EQ(reader.OpenRecordSet(), 0);
    ASSERT_EQ(reader.TotalRecords(), 1);
    EXPECT_NE(reader.GetEqual(pad("10.0.0.2", 15)), 0);

    addPage("10.0.0.2", "site", 1, 1);
    EXPECT_NE(reader.GetEqual(pad("10.0.0.2", 15)), 0) << "not committed yet";
    ASSERT_EQ(table.Commit(), 0);
    EXPECT_EQ(reader.GetEqual(pad("10.0.0.2", 15)), 0);
    EXPECT_EQ(reader.TotalRecords(), 2);
    reader.CloseRecordSet();
}

// 18 Dec 2026, issue 46: with its commits held past their interval, the flusher woke again at
// once, over and over, and took a whole core until the holder committed.
TEST_F(TableTest, HeldCommitsLeaveTheFlusherAsleep)
{
    create("Pages", pagesFields(), pagesKeys());
    ASSERT_EQ(table.holdCommits(true), 0);
    table.Clear();
    table.setFieldValue("IP", "10.0.0.1");
    ASSERT_EQ(table.Insert(), 0);
    const auto cpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    // Past the commit interval and many waiter checks; a spinning flusher burns most of it.
    const double before = cpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LT(cpuSeconds() - before, 0.1);
    ASSERT_EQ(table.Commit(), 0);
    ASSERT_EQ(table.holdCommits(false), 0);
}
