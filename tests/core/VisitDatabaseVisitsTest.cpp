// SPDX-License-Identifier: GPL-3.0-or-later
// Visits, pages and downloads written from open visits into real tables.
#include "VisitDatabaseFixture.h"

#include "values/FixedText.h"

#include <algorithm>
#include <set>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Drives VisitDatabase over real tables: a test puts an open visit into seams.visitors, passes its
// index to the writer methods, commits, and reads the rows back as text. The writers share that
// visitor list, so fields set on a visitor between calls decide what the next call stores.
// UpdateVisitor gives a visit its number, so it runs before AddVisitToDatabase where the number
// matters, and UpdateVisitInDatabase later completes the record that AddVisitToDatabase began.
// Counters such as DayDownloads and HackCount are checked apart from the records, because they can
// rise when no row is added.
class VisitRecords : public VisitDatabaseTest {
protected:
    // The site is added before the database is made and opened, and the tests then refer to it as
    // site 1. A failed InitDatabase stops the test here, so the bodies can use db without checking
    // it.
    void SetUp() override
    {
        addSite("Shop");
        db = makeDatabase();
        ASSERT_TRUE(db->InitDatabase());
    }

    /// The Visits record of a visit recorded and ended now, read back by its visit number.
    Record endedVisit(core::CurrentVisitor visitor)
    {
        // The number is turned into text first because the next line moves the visitor away.
        // Records hold it as text, so the search below compares text with text.
        const std::string visitNo = core::VisitTables::visitNoText(visitor.VisitNumber);
        const int32_t index = seams.visitors.add(std::move(visitor));
        // No save comes between these two calls, so the visit ends while its new record may still
        // be waiting to be written. Both calls need the index, so the list is cleared only after
        // them.
        db->AddVisitToDatabase(index);
        db->UpdateVisitInDatabase(index);
        seams.visitors.clear();
        commitAll(*db);
        for (const Record& r : readTable("Visits")) {
            if (r.at("VisitNo") == visitNo)
                return r;
        }
        // ADD_FAILURE marks the test as failed but does not leave the function, so an empty record
        // still goes back to the caller.
        ADD_FAILURE() << "no visit " << visitNo;
        return {};
    }

    /// An ended visit of 10.0.0.9 from 9:00:00 to 9:03:07 on "/" and "/contact.htm".
    static core::CurrentVisitor visitOf(int32_t visitNo)
    {
        // The two times are 187 seconds apart, which gives the "3:07" expected for an ended visit.
        // Callers pass a different number for each visit, since address and start time are the
        // same in all of them.
        core::CurrentVisitor v;
        v.SiteNumber = 1;
        v.IPAddress = "10.0.0.9";
        v.StartTime = at(9, 0, 0);
        v.LastHitTime = at(9, 3, 7);
        v.VisitNumber = visitNo;
        v.FirstPage = "/";
        v.CurrentPage = "/contact.htm";
        v.PagesSeen = 17;
        return v;
    }

    std::unique_ptr<VisitDatabase> db;
};

}  // namespace

TEST_F(VisitRecords, NewVisitIsRecordedWithItsStartFirstPageAndMarks)
{
    // The first page, browser and page count checked below are not set in this test; they come
    // with the visit that openVisit makes.
    const int32_t i = openVisit(1, "10.0.0.5", at(10, 2, 3));
    core::CurrentVisitor& v = seams.visitors[i];
    v.VisitNumber = 12;
    v.AlertRaised = true;
    v.AlertNumber = 4;
    v.IsSpider = true;
    v.SpiderName = "Googlebot";
    v.Referrer = "  http://www.example.com/search?q=x  ";
    db->AddVisitToDatabase(i);
    EXPECT_EQ(db->LastTableResult, 0);
    commitAll(*db);

    const std::vector<Record> rows = readTable("Visits");
    ASSERT_EQ(rows.size(), 1u);
    const Record& r = rows[0];
    // Values come back padded with blanks to the field's width: 8 characters of address and 37
    // blanks make 45. Where the width does not matter, the checks trim instead.
    EXPECT_EQ(r.at("IP"), "10.0.0.5" + std::string(37, ' '));
    EXPECT_EQ(r.at("Site"), "Shop                ");
    EXPECT_EQ(r.at("Active"), "Y");
    EXPECT_EQ(r.at("Alert"), "Y");
    EXPECT_EQ(r.at("AlertNo"), "4");
    // Visit numbers are stored as nine digits with leading zeros, so 12 becomes 000000012 and text
    // order equals number order.
    EXPECT_EQ(r.at("VisitNo"), "000000012");
    EXPECT_EQ(r.at("VisitDate"), "20240309");
    EXPECT_EQ(r.at("VisitTime"), "10:02:03");
    EXPECT_EQ(r.at("FirstPage"), "/index.htm          ");
    EXPECT_EQ(r.at("LastPage"), "/index.htm          ");
    EXPECT_EQ(r.at("PagesSeen"), "1");
    // The time on site stays blank until the visit ends, as do the hack mark and the flags below.
    // A blank here is different from the "N" an ended visit gets.
    EXPECT_EQ(values::trim(r.at("MinsOn")), "");
    EXPECT_EQ(r.at("Browser"), "IE6  ");
    EXPECT_EQ(r.at("Spider"), "Y");
    EXPECT_EQ(values::trim(r.at("SpiderT")), "Googlebot");
    // The blanks around the referrer are dropped before it is cut to scheme and host; otherwise
    // they would shift the position where the cut is searched for.
    EXPECT_EQ(values::trim(r.at("Referrer")), "http://www.example.com");
    EXPECT_EQ(values::trim(r.at("HackRaised")), "");
    EXPECT_EQ(values::trim(r.at("Flags")), "");
    EXPECT_EQ(errorLog(), "");
}

TEST_F(VisitRecords, AVisitorReplayedTwiceAddsNoRecords)
{
    // The same log lines read again (a second scan, a restart) meet the records of the first.
    const int32_t i = openVisit(1, "10.0.0.5", at(10, 0, 0));
    core::CurrentVisitor& v = seams.visitors[i];
    v.Referrer = "http://ref.example.org/a";
    for (int pass = 0; pass < 2; ++pass) {
        // Both fields go back to the first hit, so the second pass repeats the same keys: pages 1
        // and 2 of the same visit. With PagesSeen left at 2, page 1 would not be tried again.
        v.PagesSeen = 1;
        v.CurrentPage = "/index.htm";
        db->UpdateVisitor(i, false);
        db->AddVisitToDatabase(i);
        db->AddPageToDatabase(i);
        v.PagesSeen = 2;
        v.CurrentPage = "/about.htm";
        db->AddPageToDatabase(i);
    }
    commitAll(*db);

    EXPECT_EQ(readTable("Visits").size(), 1u);
    EXPECT_EQ(readTable("Visitor").size(), 1u);
    // Finding the existing record must also leave its counters alone. One row with a count of 2
    // would mean the replay was counted as a new visit.
    EXPECT_EQ(readTable("Visitor")[0].at("Visits"), "1");
    const std::vector<Record> pages = readTable("Pages");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].at("PageNo"), "000000001");
    EXPECT_EQ(values::trim(pages[0].at("Page")), "/index.htm");
    EXPECT_EQ(pages[1].at("PageNo"), "000000002");
    EXPECT_EQ(pages[1].at("VisitNo"), "000000001");
    EXPECT_EQ(pages[1].at("Status"), "200");
    ASSERT_EQ(readTable("Referrers").size(), 1u);
    EXPECT_EQ(readTable("Referrers")[0].at("Visits"), "1");
    EXPECT_EQ(errorLog(), "");
}

TEST_F(VisitRecords, TwoDownloadsOfAVisitCountTwiceAndStoreTheFirst)
{
    const int32_t i = openVisit(1, "10.0.0.5", at(10, 0, 0));
    core::CurrentVisitor& v = seams.visitors[i];
    v.CurrentPage = "/files/setup.exe";
    // The download record takes its time from PageTime, not from the visit's start at 10:00:00,
    // hence the 10:01:00 expected below.
    v.PageTime = at(10, 1, 0);
    db->AddDownload(i);
    v.CurrentPage = "/files/manual.pdf";
    v.PageTime = at(10, 2, 0);
    db->AddDownload(i);
    commitAll(*db);

    // Each AddDownload call raises the day's counter, while a visit gets one record at most: two
    // calls give a count of 2 and one row.
    EXPECT_EQ(sites.site(1).DayDownloads, 2);
    const std::vector<Record> rows = readTable("Downloads");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(values::trim(rows[0].at("Download")), "setup.exe");
    EXPECT_EQ(rows[0].at("VisitNo"), "000000001");
    EXPECT_EQ(rows[0].at("VisitDate"), "20240309");
    EXPECT_EQ(rows[0].at("VisitTime"), "10:01:00");
    EXPECT_EQ(rows[0].at("Status"), "200");

    // Another visit of the same address has its own first download.
    v.VisitNumber = 2;
    // The flag marks a visit whose download is already stored. It has to be reset along with the
    // new number, because the same visitor object now plays a second visit.
    v.DownloadRecorded = false;
    db->AddDownload(i);
    commitAll(*db);
    EXPECT_EQ(readTable("Downloads").size(), 2u);
    EXPECT_EQ(sites.site(1).DayDownloads, 3);

    // The first visit read again after a restart (open anew) finds its download recorded.
    seams.visitors.clear();
    // This visitor starts without the mark of a stored download, so the existing row is what
    // prevents another one. The counter still takes both calls, going from 3 to 5. The reference v
    // belongs to the cleared list and must not be used from here on.
    const int32_t again = openVisit(1, "10.0.0.5", at(10, 0, 0));
    seams.visitors[again].CurrentPage = "/files/other.zip";
    db->AddDownload(again);
    db->AddDownload(again);
    commitAll(*db);
    EXPECT_EQ(readTable("Downloads").size(), 2u);
    EXPECT_EQ(sites.site(1).DayDownloads, 5);
}

TEST_F(VisitRecords, DownloadNameIsTheFileAfterTheLastSlashOrBackslash)
{
    // The name is cut to 30 characters, which is where the last case ends. A path ending in a
    // slash gives an empty name but still gets its record.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/c.zip", "c.zip"},
        {"/a\\b\\c.zip", "c.zip"},
        {"c.zip", "c.zip"},
        {"/dir/", ""},
        {"/d/a-very-long-file-name-that-does-not-fit.zip", "a-very-long-file-name-that-doe"},
    };
    int32_t visitNo = 0;
    const int32_t i = openVisit(1, "10.0.0.5", at(10, 0, 0));
    for (const auto& [page, name] : cases) {
        // A visit stores only its first download, so each case needs its own visit number and a
        // reset flag to get a row.
        seams.visitors[i].VisitNumber = ++visitNo;
        seams.visitors[i].DownloadRecorded = false;
        seams.visitors[i].CurrentPage = page;
        db->AddDownload(i);
    }
    commitAll(*db);
    // Row n is compared with case n, so the rows must come back in the order of the visit numbers
    // given above; key1 is read for that order.
    const std::vector<Record> rows = readTable("Downloads", "key1");
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t n = 0; n < rows.size(); ++n)
        EXPECT_EQ(values::trim(rows[n].at("Download")), cases[n].second) << cases[n].first;
}

TEST_F(VisitRecords, TimeOnSiteIsMinutesAndTwoDigitSeconds)
{
    // Minutes are not turned into hours: 3725 seconds are 62 minutes and 5 seconds, "62:05". Only
    // the seconds are padded to two digits, and a negative span counts as zero.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0:00"}, {59, "0:59"}, {60, "1:00"}, {725, "12:05"}, {3725, "62:05"}, {999 * 60 + 59, "999:59"},
        {1000 * 60 + 5, "1000:0"},  // longer than the field's six characters: cut
        {-30, "0:00"},              // a last hit before the start (lines out of order)
    };
    int32_t visitNo = 0;
    for (const auto& [seconds, minsOn] : cases) {
        // The start time is the same in every case, so endedVisit can tell the records apart only
        // by this number.
        core::CurrentVisitor v = visitOf(++visitNo);
        v.LastHitTime = v.StartTime.addSeconds(seconds);
        EXPECT_EQ(values::trim(endedVisit(v)["MinsOn"]), minsOn) << seconds;
    }
}

TEST_F(VisitRecords, ReferrerKeepsSchemeAndHostWhenTheSchemeIsSevenCharacters)
{
    // The stored text is also limited to 50 characters: in the long "https" case, 24 characters up
    // to the slash leave room for 26 of the 40 letters. A lone "/" loses its trailing slash and
    // becomes empty.
    const std::pair<std::string, std::string> cases[] = {
        {"http://www.example.com/search?q=x", "http://www.example.com"},
        {"http://www.example.com/", "http://www.example.com"},
        {"http://www.example.com", "http://www.example.com"},
        {"http://www.example.com//", "http://www.example.com"},  // one trailing "/" dropped, then cut
        // "https://" is eight characters: the first "/" from the 8th on is its own second slash.
        {"https://www.example.com/page/", "https://www.example.com/page"},
        {"https://www.example.com/" + std::string(40, 'p'), "https://www.example.com/" + std::string(26, 'p')},
        {"ftp://ftp.example.com/pub/x", "ftp://ftp.example.com"},
        {"x/y", "x/y"},  // shorter than eight characters: nothing to cut
        {"  http://a.b/c  ", "http://a.b"},
        {"joe", "joe"},  // a user name stands in for the referrer
        {"/", ""},
    };
    // Addresses of one length, so the Visits tag lists them in the order of the cases.
    int n = 10;
    for (const auto& [referrer, stored] : cases) {
        const int32_t i = openVisit(1, "10.0.0." + std::to_string(n++), at(10, 0, 0));
        seams.visitors[i].Referrer = referrer;
        db->AddVisitToDatabase(i);
        db->UpdateVisitor(i, false);
    }
    commitAll(*db);

    const std::vector<Record> visits = readTable("Visits");
    ASSERT_EQ(visits.size(), std::size(cases));
    // Several cases share a stored form: the first four all give the same host, so the eleven
    // visits lead to seven names.
    std::set<std::string> hosts;
    for (size_t c = 0; c < visits.size(); ++c) {
        EXPECT_EQ(values::trim(visits[c].at("Referrer")), cases[c].second) << cases[c].first;
        if (!cases[c].second.empty())
            hosts.insert(cases[c].second);
    }
    // One Referrers record per stored form; a visit without one counts for none.
    std::set<std::string> names;
    for (const Record& r : readTable("Referrers"))
        names.insert(std::string(values::trim(r.at("Name"))));
    EXPECT_EQ(names, hosts);
}

TEST_F(VisitRecords, EndedVisitGetsLastPagePagesHackMarkAndFlags)
{
    // The first flag tells whether the visitor has a friendly name, the second whether it has a
    // group. "Joe" without a group gives "YN". The hack mark is a field of its own and does not
    // affect the flags.
    struct Case {
        const char* friendly;
        const char* group;
        bool hack;
        const char* flags;
        const char* hackRaised;
    };
    const Case cases[] = {
        {"Joe", "", false, "YN", "N"},
        {"", "*.example.com", true, "NY", "Y"},
        {"", "", false, "NN", "N"},
        {"Joe", "*.example.com", true, "YY", "Y"},
    };
    int32_t visitNo = 0;
    for (const Case& c : cases) {
        core::CurrentVisitor v = visitOf(++visitNo);
        v.FriendlyName = c.friendly;
        v.GroupName = c.group;
        v.HackRaised = c.hack;
        Record r = endedVisit(v);
        EXPECT_EQ(r["Active"], "N");
        EXPECT_EQ(values::trim(r["LastPage"]), "/contact.htm");
        EXPECT_EQ(values::trim(r["FirstPage"]), "/");
        EXPECT_EQ(r["PagesSeen"], "17");
        EXPECT_EQ(values::trim(r["MinsOn"]), "3:07");
        EXPECT_EQ(r["HackRaised"], c.hackRaised);
        EXPECT_EQ(values::trim(r["Flags"]), c.flags);
    }
}

TEST_F(VisitRecords, AVisitEndedBeforeItsRecordIsWrittenCompletesTheRecordAnEarlierRunLeftOpen)
{
    // The earlier run wrote the visit's start and stopped.
    db->AddVisitToDatabase(seams.visitors.add(visitOf(1)));
    // This writes the waiting record, so the table holds an open visit before the list is cleared.
    // The second run then meets a stored row and not just one waiting in memory.
    db->savePendingVisits();
    seams.visitors.clear();

    // Read again, the visit ends within the second its record waits to be written.
    const Record r = endedVisit(visitOf(1));
    EXPECT_EQ(r.at("Active"), "N");
    EXPECT_EQ(r.at("PagesSeen"), "17");
    EXPECT_EQ(values::trim(r.at("LastPage")), "/contact.htm");
    EXPECT_EQ(readTable("Visits").size(), 1u);
}

TEST_F(VisitRecords, EndingAVisitWithoutARecordChangesNothing)
{
    const int32_t recorded = openVisit(1, "10.0.0.1", at(8, 0, 0));
    db->AddVisitToDatabase(recorded);
    // This visit is open in memory but has no Visits record. Ending it must report a result above
    // zero and must not touch the other visit's row, which stays active.
    const int32_t unrecorded = openVisit(1, "10.0.0.2", at(8, 0, 0));
    db->UpdateVisitInDatabase(unrecorded);
    EXPECT_GT(db->LastTableResult, 0);
    commitAll(*db);
    const std::vector<Record> rows = readTable("Visits");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(values::trim(rows[0].at("IP")), "10.0.0.1");
    EXPECT_EQ(rows[0].at("Active"), "Y");
}

TEST_F(VisitRecords, HackCountRisesInTheVisitorRecordAndStopsAtTheFieldsLargestValue)
{
    const int32_t i = openVisit(1, "10.0.0.5", at(10, 0, 0));
    // A result above zero shows that no record was found. The call leaves no count behind: the two
    // calls made after the record exists give exactly 2.
    db->UpdateHackCount(i);  // no Visitor record yet: nothing
    EXPECT_GT(db->LastTableResult, 0);
    db->UpdateVisitor(i, true);
    db->UpdateHackCount(i);
    db->UpdateHackCount(i);
    EXPECT_EQ(seams.visitors[i].HackCount, 2);
    commitAll(*db);
    EXPECT_EQ(readTable("Visitor")[0].at("HackCount"), "2");

    // The count is changed straight in the table while the visitor in memory still holds 2. Ending
    // at 999 shows that UpdateHackCount continues from the stored value: 998 becomes 999, and the
    // other two calls leave it there.
    ASSERT_EQ(db->TBVIS.GetFirst(), 0);
    db->TBVIS.setFieldValue("HackCount", 998);
    ASSERT_EQ(db->TBVIS.Update(), 0);
    for (int n = 0; n < 3; ++n)
        db->UpdateHackCount(i);
    EXPECT_EQ(seams.visitors[i].HackCount, 999);
    commitAll(*db);
    EXPECT_EQ(readTable("Visitor")[0].at("HackCount"), "999");
}

TEST_F(VisitRecords, AnUpdateAfterAnUninsertedClearStillRewritesTheRecord)
{
    const int32_t i = openVisit(1, "10.0.0.5", at(10, 0, 0));
    db->AddVisitToDatabase(i);
    db->UpdateVisitor(i, true);
    // Someone began a record on these controls and never inserted it.
    db->TBVISITS.Clear();
    // A cleared control no longer holds the visit's record. Both updates must find and load it
    // again before changing it, or they would work on the blank one. The five minutes and the hack
    // count of 1 show that the right rows were rewritten.
    db->TBVIS.Clear();
    seams.visitors[i].LastHitTime = at(10, 5, 0);
    db->UpdateVisitInDatabase(i);
    db->UpdateHackCount(i);
    commitAll(*db);
    EXPECT_EQ(values::trim(readTable("Visits")[0].at("MinsOn")), "5:00");
    EXPECT_EQ(readTable("Visitor")[0].at("HackCount"), "1");
}

TEST_F(VisitRecords, BadVisitorIndexIsReportedByThePageDownloadAndHackWriters)
{
    // No visit is open, so index 7 is out of range. The two Visits writers return without a
    // message, while the other three log one line each; that is why five calls give three lines.
    db->AddVisitToDatabase(7);
    db->UpdateVisitInDatabase(7);
    db->AddPageToDatabase(7);
    db->AddDownload(7);
    db->UpdateHackCount(7);
    const std::string log = TempDir::read(programLog.filePath());
    EXPECT_NE(log.find("Subscript out of range From F.AddPageToDatabase"), std::string::npos) << log;
    EXPECT_NE(log.find("Subscript out of range From F.AddDownload"), std::string::npos) << log;
    EXPECT_NE(log.find("Subscript out of range From F.UpdateHackCount"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
}

TEST_F(VisitRecords, NothingIsRecordedWhileTheDatabaseIsClosed)
{
    auto closed = makeDatabase();  // never opened
    const int32_t i = openVisit(1, "10.0.0.5", at(10, 0, 0));
    closed->AddVisitToDatabase(i);
    closed->UpdateVisitInDatabase(i);
    closed->UpdateVisitor(i, false);
    EXPECT_EQ(closed->LookupDNS("10.0.0.5", i), "");
    EXPECT_EQ(closed->GetFriendlyName("10.0.0.5"), "");
    closed->UpdateDNS("10.0.0.5", "host");
    // The result is still 0 because each method returns before reaching a table. A failed lookup
    // would have left a value above zero, as in the tests for missing records.
    EXPECT_EQ(closed->LastTableResult, 0);  // not one table call
    // Commit and reading go through db, the instance SetUp opened, to show that the closed one
    // left nothing in the tables.
    commitAll(*db);
    EXPECT_TRUE(readTable("Visits").empty());
    EXPECT_TRUE(readTable("Visitor").empty());
}

// 2026-12-17, issue 13: page 10,000 of a visit "found" page 1,000 and was dropped; page 12,345
// was stored as "1234"; the 100,000th visit of an address reused visit number 99,999.
TEST_F(VisitRecords, LongVisitsAndBusyAddressesKeepEveryRecord)
{
    const int32_t i = openVisit(1, "10.0.0.5", at(10, 0, 0));
    core::CurrentVisitor& v = seams.visitors[i];
    db->UpdateVisitor(i, true);
    db->AddVisitToDatabase(i);
    // The values cross the four, five and six digit widths. With nine digits stored, 1000 and
    // 10000 have different keys, and the rows come back in number order, so the second row is page
    // 10000.
    for (int32_t page : {1000, 10000, 12345, 99999, 100000}) {
        v.PagesSeen = page;
        v.CurrentPage = "/p" + std::to_string(page);
        db->AddPageToDatabase(i);
    }
    commitAll(*db);
    const std::vector<Record> pages = readTable("Pages");
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages[1].at("PageNo"), "000010000");
    EXPECT_EQ(values::trim(pages[1].at("Page")), "/p10000");
    EXPECT_EQ(pages[2].at("PageNo"), "000012345");

    // The address's visit counter past five digits: each visit keeps a number of its own.
    for (int visit = 0; visit < 2; ++visit) {
        seams.visitors.clear();
        // The loop counter is used as the start second, so the second pass is a new visit at
        // 11:00:01 and not the first one read again, which would keep its old number.
        const int32_t n = openVisit(1, "10.0.0.9", at(11, 0, visit));
        if (visit == 0) {
            db->UpdateVisitor(n, true);
            // Two addresses have Visitor records by now, so the right one is selected by its key
            // before its count is set to 99999. The next visit of that address must then get
            // 100000.
            db->TBVIS.GetEqual(core::VisitTables::visitorRecordKey("10.0.0.9", sites.site(1).Name));
            db->TBVIS.setFieldValue("Visits", values::Variant(99999));
            db->TBVIS.Update();
            continue;
        }
        // UpdateVisitor raises the address's count and gives the visit its number, so it has to
        // come before AddVisitToDatabase, which writes that number into the record.
        db->UpdateVisitor(n, true);
        EXPECT_EQ(seams.visitors[n].VisitNumber, 100000);
        db->AddVisitToDatabase(n);
    }
    commitAll(*db);
    const std::vector<Record> visitor = readTable("Visitor");
    ASSERT_EQ(visitor.size(), 2u);
    EXPECT_EQ(values::trim(visitor[1].at("Visits")), "100000");
    EXPECT_EQ(errorLog(), "");
}
