// SPDX-License-Identifier: GPL-3.0-or-later
// The country look-up over a small range table, and the day summaries.
#include "VisitDatabaseFixture.h"

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Five ranges: 1.0.0.0-1.0.0.255 AU, 1.0.1.0-1.0.3.255 CN right after it, a gap,
// 2.0.0.0-2.0.0.255 FR, a gap, 5.0.0.0-5.255.255.255 DE, a gap, 9.0.0.0-9.0.0.255 JP, nothing after.
const std::vector<std::pair<std::string, std::string>> FIVE_RANGES{
    {"001000000000", "AU"},
    {"001000001000", "CN"},
    {"001000004000", "  "},
    {"002000000000", "FR"},
    {"002000001000", "  "},
    {"005000000000", "DE"},
    {"006000000000", "  "},
    {"009000000000", "JP"},
    {"009000001000", "  "},
};

}  // namespace

TEST_F(VisitDatabaseTest, CountryOfAnAddressIsTheRangeStartingAtOrBelowIt)
{
    writeIpcc(FIVE_RANGES);
    auto db = makeDatabase();
    ASSERT_TRUE(db->InitDatabase());
    ASSERT_TRUE(db->IPCCOpen());

    struct Case {
        const char* address;
        const char* country;
    };
    const Case cases[] = {
        {"1.0.0.0", "AU"},    // a range start
        {"1.0.0.255", "AU"},  // the end of a range
        {"1.0.1.0", "CN"},    // the next range, right after
        {"1.0.2.77", "CN"},   // inside a range
        {"1.0.4.0", ""},      // first address of a gap
        {"1.200.3.4", ""},    // inside a gap
        {"2.0.0.9", "FR"},
        {"5.6.7.8", "DE"},
        {"9.0.0.255", "JP"},    // the last range
        {"0.255.255.255", ""},  // below the first range
        {"0.0.0.0", ""},
        {"200.1.1.1", ""},  // above the last range
        {"255.255.255.255", ""},
        {"005.006.007.008", "DE"},  // leading zeros
        {"1.2.3", ""},              // malformed: no country, no error
        {"a.b.c.d", ""},
        {"1234.1.1.1", ""},
        {"5.0.0.256", ""},
        {"2001:db8::5", ""},
        {"::ffff:5.6.7.8", ""},
        {"crawl-66-249-66-1.googlebot.com", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db->LookupCountryCode(c.address), c.country) << c.address;
    EXPECT_EQ(errorLog(), "");
}

TEST_F(VisitDatabaseTest, LastRangeRunsToTheEndOfTheAddressSpace)
{
    writeIpcc({{"001000000000", "AU"}, {"100000000000", "US"}});
    auto db = makeDatabase();
    ASSERT_TRUE(db->InitDatabase());
    EXPECT_EQ(db->LookupCountryCode("100.0.0.0"), "US");
    EXPECT_EQ(db->LookupCountryCode("250.1.2.3"), "US");
    EXPECT_EQ(db->LookupCountryCode("99.1.2.3"), "AU");
}

TEST_F(VisitDatabaseTest, WithoutCountriesTheLookUpGivesNothing)
{
    auto db = makeDatabase();
    ASSERT_TRUE(db->InitDatabase());
    EXPECT_FALSE(db->IPCCOpen());
    EXPECT_EQ(db->LookupCountryCode("1.0.0.0"), "");
}

TEST_F(VisitDatabaseTest, DaySummariesTwiceOnOneDayKeepOneRecordPerSiteWithTheLaterValues)
{
    addSite("Shop");
    addSite("A blog with a rather long name");
    core::SiteRecord& shop = sites.site(1);
    core::SiteRecord& blog = sites.site(2);
    blog.Deleted = true;  // removed during the run: its day still counts
    auto db = makeDatabase();
    ASSERT_TRUE(db->InitDatabase());

    shop.DayVisitors = 10, shop.DayAlerts = 2, shop.DaySpiders = 3, shop.DayExceptions = 4, shop.DayDownloads = 5;
    blog.DayVisitors = 1;
    db->UpdateDaySummaries();

    shop.DayVisitors = 12, shop.DayAlerts = 6, shop.DaySpiders = 7, shop.DayExceptions = 8, shop.DayDownloads = 9;
    blog.DayVisitors = 2;
    db->TBDAY.Clear();  // a record begun elsewhere and never inserted must not turn the rewrite into an insert
    db->UpdateDaySummaries();
    EXPECT_EQ(db->LastTableResult, 0);

    // The next day gets records of its own.
    state.Today = state.Today.addDays(1);
    shop.DayVisitors = 1;
    db->UpdateDaySummaries();
    db->FlushDatabase();

    const std::vector<Record> rows = readTable("DaySum");
    ASSERT_EQ(rows.size(), 4u);
    // key0 orders by site, then date.
    EXPECT_EQ(rows[0].at("Site"), "A blog with a rather");
    EXPECT_EQ(rows[0].at("Dated"), "20240309");
    EXPECT_EQ(rows[0].at("Visitors"), "2");
    EXPECT_EQ(rows[1].at("Dated"), "20240310");
    const Record& day = rows[2];
    EXPECT_EQ(day.at("Site"), "Shop                ");
    EXPECT_EQ(day.at("Dated"), "20240309");
    EXPECT_EQ(day.at("Visitors"), "12");
    EXPECT_EQ(day.at("Alerts"), "6");
    EXPECT_EQ(day.at("Spiders"), "7");
    EXPECT_EQ(day.at("Exceptions"), "8");
    EXPECT_EQ(day.at("Downloads"), "9");
    EXPECT_EQ(day.at("RecordNo"), "000000001");
    EXPECT_EQ(rows[3].at("Dated"), "20240310");
    EXPECT_EQ(rows[3].at("Visitors"), "1");
    EXPECT_EQ(errorLog(), "");
}

// 2026-12-18, issue 35: a day of 128,155 visitors was stored as "*****" and read back as 0.
TEST_F(VisitDatabaseTest, ABusyDaysCountsFitANewDaySumTable)
{
    core::SiteRecord& shop = addSite("Shop");
    auto db = makeDatabase();
    ASSERT_TRUE(db->InitDatabase());
    shop.DayVisitors = 128'155, shop.DaySpiders = 52'000, shop.DayDownloads = 999'999'999;
    db->UpdateDaySummaries();
    db->FlushDatabase();

    const std::vector<Record> rows = readTable("DaySum");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("Visitors"), "128155");
    EXPECT_EQ(rows[0].at("Spiders"), "52000");
    EXPECT_EQ(rows[0].at("Downloads"), "999999999");
    ASSERT_EQ(db->TBDAY.GetEqual(core::VisitTables::siteKey("Shop") + "20240309"), 0);
    EXPECT_EQ(db->TBDAY.FieldValue("Visitors").toLong().valueOr(0), 128'155);
}

// 2026-12-18, issue 35: a DaySum table of the earlier five-digit layout is still written and
// read; a count it cannot hold is stored as its largest number and said in the program log.
TEST_F(VisitDatabaseTest, AnOlderFiveDigitDaySumKeepsTheLargestCountThatFitsAndSaysSo)
{
    {
        TBDBF older;
        ASSERT_NE(older.Init(), 0);
        older.setDDFPath(data.folder());
        older.setTableName("DaySum");
        std::vector<std::string> fields{"RecordNo|C|9", "Site|C|20", "Dated|D|8", "Visitors|N|5", "Alerts|N|5",
            "Spiders|N|5", "Exceptions|N|5", "Downloads|N|5"};
        std::vector<std::string> keys = core::VisitTables::DaySum.KeyList();
        ASSERT_EQ(older.Create(fields, keys), 0) << errorLog();
        older.CloseRecordSet();
        older.Shutdown();
    }
    core::SiteRecord& shop = addSite("Shop");
    auto db = makeDatabase();
    ASSERT_TRUE(db->InitDatabase());
    shop.DayVisitors = 128'155, shop.DayAlerts = 12;
    db->UpdateDaySummaries();
    db->FlushDatabase();

    const std::vector<Record> rows = readTable("DaySum");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("Visitors"), "99999");
    EXPECT_EQ(rows[0].at("Alerts"), "12");
    EXPECT_NE(TempDir::read(data / "QVM.LOG")
                  .find("Day summary of Shop on 20240309: Visitors 128155 does not fit the table's 5 digits; 99999 "
                        "stored"),
        std::string::npos);
}
