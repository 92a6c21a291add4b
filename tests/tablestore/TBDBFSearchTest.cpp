// SPDX-License-Identifier: GPL-3.0-or-later
// TBDBF: tags, searches, moves and changes of records.
#include "TableFixture.h"

using namespace ostrel::test;

namespace {

// Exercises one table in a single program: finding records by key, moving through a tag, and
// inserting, changing and deleting. The tests fill a table through addPage or Clear, setFieldValue
// and Insert, then check three things after each call: the status, the record the table now stands
// on, and often the number of log lines. Status 0 is success, 2 means the search stopped on the
// next key, 3 that there was no record to stop on, 9 that a skip ran off an end, and 20 that a
// unique key was repeated. PagesTest serves the tests on Pages; the others create their own tables
// on TableTest.
class PagesTest : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        create("Pages", pagesFields(), pagesKeys());
        table.ContainsRecordNoField = true;
    }
    /// IP + site + visit + page, as key0 of Pages spells it.
    static std::string key(const std::string& ip, const std::string& site, int visit = -1, int page = -1)
    {
        char buf[16];
        std::string k = pad(ip, 15) + pad(site, 20);
        // A negative visit or page is left out, which makes the key a prefix that matches a whole
        // group of records. A page needs a visit as well, or its four digits would stand where the
        // visit belongs.
        if (visit >= 0) {
            std::snprintf(buf, sizeof buf, "%05d", visit);
            k += buf;
        }
        if (page >= 0) {
            std::snprintf(buf, sizeof buf, "%04d", page);
            k += buf;
        }
        return k;
    }
    std::string where() { return text("IP") + "|" + text("Site") + "|" + text("VisitNo") + "|" + text("PageNo"); }
};

}  // namespace

TEST_F(PagesTest, SearchResults)
{
    addPage("10.0.0.2", "alpha", 1, 1);
    addPage("10.0.0.2", "alpha", 1, 2);
    addPage("10.0.0.2", "beta", 3, 1);
    addPage("10.0.0.5", "alpha", 1, 1);
    // The position in lands is checked after GetEqual only; for GetGreaterThanOrEqual just the
    // status is compared.
    struct Case {
        std::string search;
        int equal;         // GetEqual
        int greaterEqual;  // GetGreaterThanOrEqual
        const char* lands;
    };
    // A search shorter than the key matches by its beginning. Visit 1, page 3 of alpha does not
    // exist, so GetEqual moves on to the beta record and answers 2, while GetGreaterThanOrEqual
    // counts the same landing as 0. Past the last key both answer 3.
    const Case cases[] = {
        {key("10.0.0.2", "alpha", 1, 2), 0, 0, "10.0.0.2       |alpha               |00001|0002"},
        {key("10.0.0.2", "alpha"), 0, 0, "10.0.0.2       |alpha               |00001|0001"},
        {"10.0.0.2", 0, 0, "10.0.0.2       |alpha               |00001|0001"},
        {pad("10.0.0.2", 15) + "b", 0, 0, "10.0.0.2       |beta                |00003|0001"},
        {key("10.0.0.2", "alpha", 1, 3), 2, 0, "10.0.0.2       |beta                |00003|0001"},
        {key("10.0.0.3", ""), 2, 0, "10.0.0.5       |alpha               |00001|0001"},
        {"", 0, 0, "10.0.0.2       |alpha               |00001|0001"},
        {key("10.0.0.9", "") + "too long for the key", 3, 3, "|||"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.GetEqual(c.search), c.equal) << c.search;
        // With no record to land on, the fields read as blanks at their full widths of 15, 20, 5
        // and 4, so the short form in the table is expanded before comparing.
        const std::string blankWhere = pad("", 15) + "|" + pad("", 20) + "|" + pad("", 5) + "|" + pad("", 4);
        EXPECT_EQ(where(), c.lands == std::string("|||") ? blankWhere : std::string(c.lands)) << c.search;
        EXPECT_EQ(table.GetGreaterThanOrEqual(c.search), c.greaterEqual) << c.search;
    }
    EXPECT_EQ(errorLines(), 0u) << "a search that finds nothing is no failure";
}

TEST_F(PagesTest, GetNextWalksRecordsOfOneKey)
{
    addPage("10.0.0.2", "alpha", 1, 1);
    addPage("10.0.0.2", "alpha", 1, 2);
    addPage("10.0.0.2", "beta", 1, 1);
    // This key stops after the site, so both alpha pages belong to it.
    const std::string site = key("10.0.0.2", "alpha");
    ASSERT_EQ(table.GetEqual(site), 0);
    EXPECT_EQ(text("PageNo"), "0001");
    EXPECT_EQ(table.GetNext(site), 0);
    EXPECT_EQ(text("PageNo"), "0002");
    // Leaving the group is reported as 2, but the move has been made: the table now stands on
    // beta.
    EXPECT_EQ(table.GetNext(site), 2);
    EXPECT_EQ(text("Site"), pad("beta", 20));
    EXPECT_EQ(table.GetGreaterThan(site), 0) << "not on the key: searches it";
    EXPECT_EQ(text("PageNo"), "0001");
    ASSERT_EQ(table.GetEqual(key("10.0.0.2", "beta")), 0);
    // No record follows beta, so the answer is 3 instead of 2.
    EXPECT_EQ(table.GetNext(key("10.0.0.2", "beta")), 3);
}

TEST_F(PagesTest, SkipsAtBothEnds)
{
    // With no records, GetFirst and GetLast answer 3 but a skip answers 9, so callers must not
    // test for one code only.
    EXPECT_EQ(table.GetFirst(), 3) << "empty table";
    EXPECT_EQ(table.GetLast(), 3);
    EXPECT_EQ(table.SkipRecords(), 9);
    EXPECT_EQ(table.SkipRecords(-1), 9);
    for (int i = 1; i <= 5; ++i)
        addPage("10.0.0." + std::to_string(i), "s", 1, 1);
    struct Step {
        int skip;  // 1000: GetFirst, 2000: GetLast
        int result;
        int record;
    };
    // Addresses ascend in insertion order, so record numbers show the position in the tag. A skip
    // of 0 moves one forward, from 1 to 2. Running off the end parks the table at 6, one past the
    // last record, and going back counts from there: -2 gives 4. Running off the start stays on
    // record 1, as -5 from record 5 does.
    const Step steps[] = {
        {1000, 0, 1},
        {0, 0, 2},
        {1, 0, 3},
        {2, 0, 5},
        {1, 9, 6},
        {1, 9, 6},
        {-1, 0, 5},
        {-3, 0, 2},
        {-1, 0, 1},
        {-1, 9, 1},
        {-9, 9, 1},
        {2000, 0, 5},
        {-5, 9, 1},
        {9, 9, 6},
        {-2, 0, 4},
    };
    for (const Step& s : steps) {
        const int r = s.skip == 1000 ? table.GetFirst() : s.skip == 2000 ? table.GetLast() : table.SkipRecords(s.skip);
        EXPECT_EQ(r, s.result) << "skip " << s.skip;
        EXPECT_EQ(table.recordNumber(), s.record) << "skip " << s.skip;
    }
    EXPECT_EQ(errorLines(), 0u);
}

TEST_F(PagesTest, UniqueTagRefusesARepeatedKey)
{
    addPage("10.0.0.1", "s", 1, 1);
    // Clear begins a new record, and these fields repeat the key of the record just added.
    table.Clear();
    table.setFieldValue("IP", "10.0.0.1");
    table.setFieldValue("Site", "s");
    table.setFieldValue("VisitNo", "00001");
    table.setFieldValue("PageNo", "0001");
    EXPECT_EQ(table.Insert(), 20);
    // A refusal also ends the new record, so another Insert needs another Clear.
    EXPECT_FALSE(table.NewRec);
    EXPECT_EQ(table.TotalRecords(), 1);

    addPage("10.0.0.1", "s", 1, 2);
    ASSERT_EQ(table.GetEqual(key("10.0.0.1", "s", 1, 2)), 0);
    // Changing page 2 to page 1 would give two records the same key, so Update is held to the
    // unique tag just as Insert is.
    table.setFieldValue("PageNo", "0001");
    EXPECT_EQ(table.Update(), 20);
    ASSERT_EQ(table.GetEqual(key("10.0.0.1", "s", 1, 2)), 0) << "the refused change was not written";
    EXPECT_EQ(errorLines(), 0u) << "a refused key is not logged";

    ASSERT_EQ(table.GetEqual(key("10.0.0.1", "s", 1, 1)), 0);
    EXPECT_EQ(table.Delete(), 0);
    addPage("10.0.0.1", "s", 1, 1);  // a deleted record's key is free again
    // Three, because the deleted record still counts beside page 2 and the newly added one.
    EXPECT_EQ(table.TotalRecords(), 3);
}

TEST_F(PagesTest, RunningNumbersAndNewRecordRules)
{
    EXPECT_EQ(table.Insert(), 0) << "no Clear: nothing to insert";
    EXPECT_EQ(table.TotalRecords(), 0);
    // Clear marks the buffer as a new record. Until Insert, Update and Delete answer 0 without
    // touching the table, so a status of 0 does not prove that something was written.
    table.Clear();
    table.setFieldValue("IP", "1");
    EXPECT_EQ(table.Update(), 0) << "a new record is not written over another";
    EXPECT_EQ(table.Delete(), 0);
    EXPECT_EQ(table.Insert(), 0);
    EXPECT_EQ(table.Insert(), 0) << "one Clear, one record";
    EXPECT_EQ(table.TotalRecords(), 1);
    EXPECT_EQ(text("RecordNo"), "000000001");
    EXPECT_EQ(table.recordNumber(), 1);
    // Nine more records follow the first, so the last is number 10, and RecordNo holds it as nine
    // digits with leading zeros.
    for (int i = 2; i <= 10; ++i)
        addPage("10.0.0." + std::to_string(i), "s", 1, 1);
    EXPECT_EQ(text("RecordNo"), "000000010");
    EXPECT_EQ(table.recordNumber(), 10);

    // With the flag off, Insert leaves RecordNo blank although the record still gets number 11.
    table.ContainsRecordNoField = false;
    addPage("10.0.1.1", "s", 1, 1);
    EXPECT_EQ(text("RecordNo"), pad("", 9));
    // The next free number is 11 + 1 = 12. The search below reads the stored record again and
    // finds RecordNo still blank.
    EXPECT_EQ(table.AutoIncKey(), 12);
    EXPECT_EQ(text("RecordNo"), "000000012") << "put in the buffer only";
    ASSERT_EQ(table.GetEqual(key("10.0.1.1", "s")), 0);
    EXPECT_EQ(text("RecordNo"), pad("", 9));
}

TEST_F(PagesTest, DeletedRecordsLeaveTheTagButStayCounted)
{
    for (int i = 1; i <= 3; ++i)
        addPage("10.0.0." + std::to_string(i), "s", 1, 1);
    ASSERT_EQ(table.GetEqual("10.0.0.2"), 0);
    EXPECT_EQ(table.Delete(), 0);
    // The deleted record keeps its place in the order, so a loop can delete and then skip by 1
    // without missing a record.
    EXPECT_EQ(table.SkipRecords(1), 0) << "moves on from a deleted record";
    EXPECT_EQ(text("IP"), pad("10.0.0.3", 15));
    EXPECT_EQ(table.GetEqual("10.0.0.2"), 2);
    EXPECT_EQ(text("IP"), pad("10.0.0.3", 15));
    std::vector<std::string> seen;
    for (int r = table.GetFirst(); r == 0; r = table.SkipRecords())
        seen.push_back(text("IP"));
    EXPECT_EQ(seen, (std::vector<std::string>{pad("10.0.0.1", 15), pad("10.0.0.3", 15)}));
    // TotalRecords therefore can't be used to predict how many records a walk in tag order visits.
    EXPECT_EQ(table.TotalRecords(), 3);
}

TEST_F(PagesTest, SetCurrentIndexKeepsTheSelectionOnAnUnknownTag)
{
    addPage("10.0.0.1", "s", 1, 1);
    EXPECT_FALSE(table.SetCurrentIndex("key9"));
    // The failed selection logs one line with -330, and key0 stays in force for later searches.
    EXPECT_EQ(errorLines(), 1u);
    EXPECT_NE(errorLog().find("Pages-330:"), std::string::npos);
    EXPECT_EQ(table.IndexName(), "key0");
    table.CloseRecordSet();
    EXPECT_FALSE(table.SetCurrentIndex("key0"));
    EXPECT_EQ(errorLines(), 1u) << "a closed table logs nothing";
    EXPECT_EQ(table.IndexName(), "");
}

TEST_F(PagesTest, MovesDropUnwrittenChanges)
{
    addPage("10.0.0.1", "s", 1, 1);
    addPage("10.0.0.2", "s", 1, 1);
    ASSERT_EQ(table.GetFirst(), 0);
    // No Update follows, so the skip discards this edit and the stored "/p1" comes back.
    table.setFieldValue("Page", "/edited");
    ASSERT_EQ(table.SkipRecords(1), 0);
    ASSERT_EQ(table.GetFirst(), 0);
    EXPECT_EQ(text("Page"), pad("/p1", 40));
    // The same edit with an Update survives moving away and back.
    table.setFieldValue("Page", "/edited");
    ASSERT_EQ(table.Update(), 0);
    ASSERT_EQ(table.SkipRecords(1), 0);
    ASSERT_EQ(table.SkipRecords(-1), 0);
    EXPECT_EQ(text("Page"), pad("/edited", 40));
}

// A search brings its record along when the caller read the last one it found, and otherwise
// leaves it to the first field read: either way it gives the record it found, and an Update after
// it writes that record.
TEST_F(PagesTest, ASearchGivesItsRecordWhetherTheLastOneWasReadOrNot)
{
    for (int n = 1; n <= 3; ++n)
        addPage("10.0.0." + std::to_string(n), "s", 1, 1);
    struct Step {
        int record;
        bool read;
        const char* write;
    };
    // The order matters as much as the steps. Record 3 is searched after record 2 was read, so it
    // is brought along; record 2 is later searched after an unread record 1, so "/w2" is written
    // before any of its fields have been read.
    const Step steps[] = {{1, false, "/w1"}, {2, true, nullptr}, {3, true, "/w3"}, {1, false, nullptr},
        {2, false, "/w2"}, {1, true, nullptr}};
    for (const Step& s : steps) {
        const std::string ip = "10.0.0." + std::to_string(s.record);
        ASSERT_EQ(table.GetEqual(key(ip, "s", 1, 1)), 0) << ip;
        // Steps marked unread must not call where(), since reading a field would fetch the record
        // and hide the case being tested.
        if (s.read) {
            EXPECT_EQ(where(), pad(ip, 15) + "|" + pad("s", 20) + "|00001|0001");
        }
        if (s.write) {
            table.setFieldValue("Page", s.write);
            ASSERT_EQ(table.Update(), 0) << ip;
        }
    }
    ASSERT_EQ(table.Commit(), 0);
    // A second table object reads back what was committed, so values left in the first one's
    // buffer cannot satisfy the checks.
    TBDBF reader;
    bind(reader, "Pages");
    ASSERT_EQ(reader.OpenRecordSet(), 0);
    const char* const pages[] = {"/w1", "/w2", "/w3"};
    for (int n = 1; n <= 3; ++n) {
        ASSERT_EQ(reader.GetEqual(key("10.0.0." + std::to_string(n), "s", 1, 1)), 0);
        EXPECT_EQ(reader.FieldValue("Page").toString(), pad(pages[n - 1], 40)) << n;
        // Each text sits in its own record number, so no Update wrote to the record of an earlier
        // search.
        EXPECT_EQ(reader.recordNumber(), n);
    }
    reader.CloseRecordSet();
}

TEST_F(TableTest, DescendingTagListsHighestFirst)
{
    create("Referrers", referrerFields(), referrerKeys());
    struct Row {
        const char* name;
        const char* site;
        int visits;
    };
    // b.com and e.com tie on site and visits, which shows how equal keys are ordered.
    const Row rows[] = {
        {"a.com", "s1", 5}, {"b.com", "s1", 12}, {"c.com", "s2", 7}, {"d.com", "s1", 9}, {"e.com", "s1", 12}};
    for (const Row& r : rows) {
        table.Clear();
        table.setFieldValue("Name", r.name);
        table.setFieldValue("Site", r.site);
        table.setFieldValue("Visits", r.visits);
        ASSERT_EQ(table.Insert(), 0);
    }
    ASSERT_TRUE(table.SetCurrentIndex("key1"));
    std::vector<std::string> order;
    for (int r = table.GetFirst(); r == 0; r = table.SkipRecords(1))
        order.push_back(text("Name").substr(0, 5));
    // The whole key runs downwards, so s2 comes before s1 and 12 visits before 9. Within the tie
    // the later record comes first: e.com, then b.com.
    EXPECT_EQ(order, (std::vector<std::string>{"c.com", "e.com", "b.com", "d.com", "a.com"}));

    // The site's search lands on its most visited referrer.
    EXPECT_EQ(table.GetGreaterThanOrEqual(pad("s1", 20)), 0);
    EXPECT_EQ(text("Name").substr(0, 5), "e.com");
    EXPECT_EQ(table.GetEqual(pad("s1", 20)), 0);
    // Visits stand right-aligned in five places within the key, so 9 is written with four leading
    // spaces.
    EXPECT_EQ(table.GetEqual(pad("s1", 20) + "    9"), 0);
    EXPECT_EQ(text("Name").substr(0, 5), "d.com");
    // Ten visits would lie between 12 and 9, and the next key going down is 9, d.com.
    EXPECT_EQ(table.GetEqual(pad("s1", 20) + "   10"), 2) << "stops on the next key in the tag's order";
    EXPECT_EQ(text("Name").substr(0, 5), "d.com");
    // In a descending tag a site below all others lies past the end, so s0 gives 3. A site above
    // them, s3, lies before the start and lands on the first record, c.com.
    EXPECT_EQ(table.GetEqual(pad("s0", 20)), 3);
    EXPECT_EQ(table.GetGreaterThanOrEqual(pad("s3", 20)), 0);
    EXPECT_EQ(text("Name").substr(0, 5), "c.com");
    EXPECT_EQ(table.SkipRecords(1), 0);
    EXPECT_EQ(text("Name").substr(0, 5), "e.com");
}

TEST_F(TableTest, VisitorLookUpByAddressAlone)
{
    create("Visitor", {"IP|C|15", "Site|C|20", "DNS|C|50"}, {"key0|IP + Site||U"});
    // The records share an address and go in as zeta, then alpha, so landing on alpha shows that
    // the search follows the key and not the order of insertion.
    for (const char* site : {"zeta", "alpha"}) {
        table.Clear();
        table.setFieldValue("IP", "10.1.1.1");
        table.setFieldValue("Site", site);
        ASSERT_EQ(table.Insert(), 0);
    }
    EXPECT_EQ(table.GetGreaterThanOrEqual(pad("10.1.1.1", 15) + pad("", 20)), 0);
    EXPECT_EQ(text("Site"), pad("alpha", 20));
    // GetEqual reports 2 because the full 35-character key matches no record, so a look-up by
    // address alone has to use GetGreaterThanOrEqual.
    EXPECT_EQ(table.GetEqual(pad("10.1.1.1", 15) + pad("", 20)), 2);
}

TEST_F(TableTest, TableWithoutKey0StaysInRecordOrder)
{
    // Only key0 is selected on creation, so this table starts with no tag in force although byline
    // exists.
    create("Log", {"Line|C|10"}, {"byline|Line"});
    EXPECT_EQ(errorLines(), 1u) << "the missing key0 is logged";
    for (const char* line : {"c", "a", "b"}) {
        table.Clear();
        table.setFieldValue("Line", line);
        ASSERT_EQ(table.Insert(), 0);
    }
    ASSERT_EQ(table.GetFirst(), 0);
    // The first record, c, is deleted here, yet the walk below still visits it because no tag
    // filters it out.
    table.Delete();
    std::string seen;
    for (int r = table.GetFirst(); r == 0; r = table.SkipRecords())
        seen += text("Line").substr(0, 1);
    EXPECT_EQ(seen, "cab") << "record order includes deleted records";
    EXPECT_EQ(table.IndexName(), "");
    // A negative status sets this failure apart from 2 and 3, which mean that a search was made.
    EXPECT_LT(table.GetEqual("a"), 0) << "no tag, no search";
    ASSERT_TRUE(table.SetCurrentIndex("byline"));
    seen.clear();
    for (int r = table.GetFirst(); r == 0; r = table.SkipRecords())
        seen += text("Line").substr(0, 1);
    // Through byline the lines come sorted, and the deleted c is gone.
    EXPECT_EQ(seen, "ab");
}
