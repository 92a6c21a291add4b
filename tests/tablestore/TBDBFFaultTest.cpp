// SPDX-License-Identifier: GPL-3.0-or-later
// TBDBF when the writing program is killed: every committed record is there and the table file
// is whole. The writer is tablestore_peer, killed with SIGKILL while it writes.
#include "Peer.h"
#include "TableFixture.h"

#include <sqlite3.h>

#include <string>

using namespace ostrel::test;

namespace {

/// Number of indexes the table file has.
int indexCount(const std::string& file)
{
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type = 'index'", -1, &stmt, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count;
}

std::string integrityCheck(const std::string& file)
{
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

}  // namespace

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
