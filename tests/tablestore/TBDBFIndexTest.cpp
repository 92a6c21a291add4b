// SPDX-License-Identifier: GPL-3.0-or-later
// TBDBF's tag indexes dropped while a scan far behind its log fills a table from empty: records
// are only appended, other programs read them meanwhile, and the indexes come back at the end,
// at a search in their order, and at the next open after a writer was killed without them; a
// key that several records hold by then keeps its first record, numbered as if the others had
// been refused.
#include "TableFixture.h"

#include <sqlite3.h>

#include <filesystem>

using namespace ostrel::test;

namespace {

/// The table's indexes as SQLite lists them, read beside the program.
std::vector<std::string> indexesOf(const std::filesystem::path& file)
{
    std::vector<std::string> names;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name", -1, &stmt,
                nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return names;
}

void execOn(const std::filesystem::path& file, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

}  // namespace

/// Every stored row in record order, its number, deleted flag, fields and keys joined by "|".
std::vector<std::string> rowsOf(const std::filesystem::path& file)
{
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT * FROM records ORDER BY recno", -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto* text = sqlite3_column_text(stmt, c);
                row += (text ? reinterpret_cast<const char*>(text) : "") + std::string("|");
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

class DeferredIndexTest : public TableTest {
protected:
    /// Inserts the first page of visit 1 of the address again; returns Insert's status.
    int32_t insertAgain(const std::string& ip)
    {
        table.Clear();
        table.setFieldValue("IP", ip);
        table.setFieldValue("Site", "site");
        table.setFieldValue("VisitNo", "00001");
        table.setFieldValue("PageNo", "0001");
        return table.Insert();
    }
};

TEST_F(DeferredIndexTest, AnEmptyTableTakesItsRecordsWithoutTheIndexAndGetsItBackWhole)
{
    create("Pages", pagesFields(), pagesKeys());
    TBDBF reader;
    bind(reader, "Pages");
    ASSERT_EQ(reader.OpenRecordSet(), 0);
    ASSERT_EQ(table.holdCommits(true), 0);
    ASSERT_EQ(table.deferIndexes({"key0"}), 0);
    for (int n = 1; n <= 300; ++n)
        addPage("10.0." + std::to_string(n), "site", 1, 1);
    ASSERT_EQ(table.Commit(), 0);
    EXPECT_TRUE(indexesOf(dir / "Pages.DBF").empty());
    // Another program reads the committed records, each whole, in the tag's order too.
    EXPECT_EQ(reader.TotalRecords(), 300);
    ASSERT_EQ(reader.GetEqual(pad("10.0.77", 15) + pad("site", 20) + "000010001"), 0);
    EXPECT_EQ(reader.FieldValue("Page").toString(), pad("/p1", 40));

    addPage("10.0.301", "site", 1, 1);
    ASSERT_EQ(table.buildIndexes(), 0);
    ASSERT_EQ(table.Commit(), 0);
    EXPECT_EQ(indexesOf(dir / "Pages.DBF"), std::vector<std::string>{"tag1"});
    EXPECT_EQ(insertAgain("10.0.5"), 20) << "the unique tag refuses again";
    EXPECT_EQ(reader.TotalRecords(), 301);
    reader.CloseRecordSet();
}

TEST_F(DeferredIndexTest, ATableWithRecordsKeepsItsIndexes)
{
    create("Pages", pagesFields(), pagesKeys());
    addPage("10.0.0.1", "site", 1, 1);
    ASSERT_EQ(table.Commit(), 0);
    ASSERT_EQ(table.deferIndexes({"key0"}), 0);
    EXPECT_EQ(insertAgain("10.0.0.2"), 0);
    EXPECT_EQ(insertAgain("10.0.0.1"), 20) << "lines read again are refused by the tag";
    ASSERT_EQ(table.Commit(), 0);
    EXPECT_EQ(indexesOf(dir / "Pages.DBF"), std::vector<std::string>{"tag1"});
}

TEST_F(DeferredIndexTest, ASearchInTheTagsOrderBuildsItsIndexFirst)
{
    create("Pages", pagesFields(), pagesKeys());
    ASSERT_EQ(table.deferIndexes({"key0"}), 0);
    addPage("10.0.0.2", "site", 1, 1);
    addPage("10.0.0.1", "site", 1, 1);
    ASSERT_EQ(table.GetFirst(), 0);
    EXPECT_EQ(text("IP"), pad("10.0.0.1", 15));
    ASSERT_EQ(table.Commit(), 0);
    EXPECT_EQ(indexesOf(dir / "Pages.DBF"), std::vector<std::string>{"tag1"});
}

// Records the index would have refused, as a table filled without it can hold them after a
// writer's memory failed it: the first of each key stays, and the records after are numbered as
// the refusals would have left them.
TEST_F(DeferredIndexTest, RepeatedKeysKeepTheirFirstRecordNumberedAsIfRefused)
{
    struct Page {
        const char* ip;
        int page;
        bool deleted = false;
    };
    const std::vector<Page> pages{
        {"10.0.0.1", 1}, {"10.0.0.2", 1}, {"10.0.0.1", 1}, {"10.0.0.3", 1, true}, {"10.0.0.2", 1}, {"10.0.0.4", 2}};
    const auto fill = [&](TBDBF& control) {
        for (const Page& p : pages) {
            const std::string page = "/p" + std::string(p.ip);
            control.Clear();
            control.setFieldValue("IP", p.ip);
            control.setFieldValue("Site", "site");
            control.setFieldValue("VisitNo", "00001");
            control.setFieldValue("PageNo", "000" + std::to_string(p.page));
            control.setFieldValue("Page", page);
            const int32_t status = control.Insert();
            ASSERT_TRUE(status == 0 || status == 20) << status;
            if (p.deleted && status == 0) {
                ASSERT_EQ(control.Delete(), 0);
            }
        }
        ASSERT_EQ(control.Commit(), 0);
    };
    table.ContainsRecordNoField = true;
    create("Refused", pagesFields(), pagesKeys());
    fill(table);
    table.CloseRecordSet();
    const std::vector<std::string> refused = rowsOf(dir / "Refused.DBF");
    ASSERT_EQ(refused.size(), 4u);

    TBDBF deferred;
    bind(deferred, "Deferred");
    deferred.ContainsRecordNoField = true;
    std::vector<std::string> fields = pagesFields(), keys = pagesKeys();
    ASSERT_EQ(deferred.Create(fields, keys), 0);
    ASSERT_EQ(deferred.deferIndexes({"key0"}), 0);
    fill(deferred);
    ASSERT_EQ(deferred.buildIndexes(), 0) << errorLog();
    ASSERT_EQ(deferred.Commit(), 0);
    EXPECT_EQ(rowsOf(dir / "Deferred.DBF"), refused);
    ASSERT_TRUE(deferred.SetCurrentIndex("key0"));
    EXPECT_EQ(deferred.GetEqual(pad("10.0.0.4", 15)), 0);
    EXPECT_EQ(deferred.FieldValue("RecordNo").toString(), "000000004");
    deferred.CloseRecordSet();
}

// A writer killed while its indexes were dropped leaves a table without them: the next program
// that opens it for writing builds them before it writes.
TEST_F(DeferredIndexTest, AnOpenForWritingBuildsTheIndexesAKilledWriterLeftOut)
{
    create("Pages", pagesFields(), pagesKeys());
    addPage("10.0.0.1", "site", 1, 1);
    addPage("10.0.0.2", "site", 1, 1);
    table.CloseRecordSet();
    execOn(dir / "Pages.DBF", "DROP INDEX tag1");
    ASSERT_TRUE(indexesOf(dir / "Pages.DBF").empty());

    ASSERT_EQ(table.OpenRecordSet(), 0);
    EXPECT_EQ(indexesOf(dir / "Pages.DBF"), std::vector<std::string>{"tag1"});
    EXPECT_EQ(insertAgain("10.0.0.3"), 0);
    EXPECT_EQ(insertAgain("10.0.0.1"), 20);
}
