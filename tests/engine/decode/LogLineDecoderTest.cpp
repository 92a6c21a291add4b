// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecoderFixture.h"

#include "core/visits/VisitTables.h"

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

using core::VisitTables::Downloads;
using core::VisitTables::Exceptions;
using core::VisitTables::Pages;
using core::VisitTables::Visitor;
using core::VisitTables::Visits;
using Strings = std::vector<std::string>;

// Each test feeds log lines to a ReplayMonitor and checks what they leave behind: open visits
// through monitor->visitors(), stored records through column(). A new open() or openW3c() replaces
// the monitor and gives it a new numbered folder, so a test can start again from empty tables in
// the middle of its body or on each turn of a loop.
struct LogLineDecoderTest : ::testing::Test, DecoderFixture {
    /// The page the open visit of the address shows, or "dropped" when the line made no visit.
    std::string pageOf(const std::string& ip)
    {
        // Visitors are numbered from 1 and find() returns 0 for an address of site 1 with no open
        // visit, so the result must be tested before it is used as an index. An address whose
        // visit has already ended also reads as "dropped".
        const int32_t i = monitor->visitors().find(1, ip);
        return i == 0 ? "dropped" : monitor->visitors()[i].CurrentPage;
    }
};

// A page counts as kept when its line opened a visit. That works only while no address is used
// twice, because an address with an open visit would be found whatever became of its later line.
TEST_F(LogLineDecoderTest, PagesAreFilteredByExtension)
{
    struct Case {
        std::string page;
        std::string expected;
    };
    // In the last case the text after the last "." is "b/readme", which is no page extension,
    // although the file itself has none. "/scripts/" has no "." at all and so passes, keeping its
    // leading "/".
    const Case cases[] = {
        {"/images/logo.gif", "dropped"},  // gif is not a page extension
        {"/Default.HTM", "Default.HTM"},  // compared in lower case, the leading "/" gone
        {"/", "dropped"},                 // a bare "/" is no page in W3C logs
        {"/scripts/", "/scripts/"},       // no extension: kept as it stands
        {"/a.b/readme", "dropped"},       // the last "." names the extension
    };
    openW3c();
    int n = 0;
    for (const Case& c : cases) {
        const std::string ip = "10.0.1." + std::to_string(++n);
        monitor->feedLine(w3c("10:00:00", ip, c.page));
        EXPECT_EQ(pageOf(ip), c.expected) << c.page;
    }
}

// The page name must come out the same whether or not the site includes queries; that setting
// decides only whether QueryText is filled. The root request becomes "default.htm" here, while a
// W3C log's bare "/" opens no visit.
TEST_F(LogLineDecoderTest, NcsaRequestsLoseTheirQueryAndTheRootIsTheHomePage)
{
    // 2026-12-17, issue 28: NCSA pages with a query were dropped by the extension test.
    open(2);
    monitor->feedLine(R"(10.0.2.1 - - [09/Mar/2024:10:00:00 +0000] "GET / HTTP/1.1" 200 10 "-" "Mozilla/4.0")");
    EXPECT_EQ(pageOf("10.0.2.1"), "default.htm");
    monitor->feedLine(
        R"(10.0.2.2 - - [09/Mar/2024:10:00:00 +0000] "GET /products.asp?id=7 HTTP/1.1" 200 10 "-" "Mozilla/4.0")");
    EXPECT_EQ(pageOf("10.0.2.2"), "products.asp");
    EXPECT_EQ(monitor->visitors()[monitor->visitors().find(1, "10.0.2.2")].QueryText, "");

    // The same request is read again by a new monitor that includes queries. The first monitor
    // already has a visit open for this address on this page, so the line would be a repeat there.
    // QueryText keeps its leading "?".
    open(2, true);
    monitor->feedLine(
        R"(10.0.2.2 - - [09/Mar/2024:10:00:00 +0000] "GET /products.asp?id=7 HTTP/1.1" 200 10 "-" "Mozilla/4.0")");
    EXPECT_EQ(pageOf("10.0.2.2"), "products.asp");
    EXPECT_EQ(monitor->visitors()[monitor->visitors().find(1, "10.0.2.2")].QueryText, "?id=7");
}

// The zone is taken off the stamp before the day is checked, so the day printed in the line does
// not decide whether it is kept. For -0500 the offset is -18000 seconds, and subtracting it moves
// the time five hours forward.
TEST_F(LogLineDecoderTest, NcsaZonesAreSubtracted)
{
    open(2);
    const auto line = [](const std::string& stamp, const std::string& ip) {
        return ip + " - - [" + stamp + R"(] "GET /index.htm HTTP/1.1" 200 10 "-" "Mozilla/4.0")";
    };
    // 10:02:03 five hours behind UTC is 15:02:03 on this UTC machine.
    monitor->feedLine(line("09/Mar/2024:10:02:03 -0500", "10.0.3.1"));
    // This has to stop the test on failure, since the next check uses the result of find() as an
    // index and 0 stands for no visitor.
    ASSERT_NE(monitor->visitors().find(1, "10.0.3.1"), 0);
    EXPECT_EQ(
        monitor->visitors()[monitor->visitors().find(1, "10.0.3.1")].StartTime.toIsoString(), "2024-03-09 15:02:03");
    // A line the zone moves past midnight belongs to the day it falls on.
    monitor->feedLine(line("09/Mar/2024:20:00:00 -0500", "10.0.3.2"));
    // 20:00 on the 9th at -0500 is 01:00 on the 10th, outside the monitor's day. The next line
    // goes the other way: 22:00 on the 8th becomes 03:00 on the 9th and is kept.
    EXPECT_EQ(pageOf("10.0.3.2"), "dropped");
    monitor->feedLine(line("08/Mar/2024:22:00:00 -0500", "10.0.3.3"));
    EXPECT_EQ(pageOf("10.0.3.3"), "index.htm");
    // A zone ahead of UTC moves the time back: 01:00 less 5:30 is 19:30 on the 8th, so this line
    // is dropped although it is stamped with the monitor's own day.
    monitor->feedLine(line("09/Mar/2024:01:00:00 +0530", "10.0.3.4"));
    EXPECT_EQ(pageOf("10.0.3.4"), "dropped");
}

TEST_F(LogLineDecoderTest, CommaLogFieldsAreTrimmed)
{
    // 2026-12-17, issue 28: " /" passed as a page of its own beside W3C's "/".
    open(1);
    monitor->feedLine("10.0.4.1, -, 03/09/24, 10:00:00, W3SVC1, WEB1, 10.0.0.1, 15, 300, 10, 200, 0, GET, /, -,");
    EXPECT_EQ(pageOf("10.0.4.1"), "dropped");
    monitor->feedLine(
        "10.0.4.1, -, 03/09/24, 10:00:01, W3SVC1, WEB1, 10.0.0.1, 15, 300, 10, 200, 0, GET, /about.htm, -,");
    EXPECT_EQ(pageOf("10.0.4.1"), "about.htm");
    // The "/" line opened no visit, so the visit of the second line is number 1. Its status is the
    // eleventh field, between a 10 and a 0, so columns read one place off would give another
    // value.
    EXPECT_EQ(monitor->visitors()[1].LastStatus, 200);
}

// A hit counts only if its page differs from the visitor's current page and its second differs
// from PageTime. A repeated page leaves PageTime alone, which is why the third line, stamped
// 10:00:00 again, is still refused after a line from 10:00:05.
TEST_F(LogLineDecoderTest, RepeatedPagesAndSameSecondHitsAreNotCounted)
{
    openW3c();
    monitor->feedLine(w3c("10:00:00", "10.0.5.1", "/a.htm"));
    monitor->feedLine(w3c("10:00:05", "10.0.5.1", "/a.htm"));  // the same page again
    monitor->feedLine(w3c("10:00:00", "10.0.5.1", "/b.htm"));  // another page in the page's second
    // A reference to the open visit, so the checks further down see what the later lines did to
    // it. All the lines come from one address and none of them ends the visit.
    const core::CurrentVisitor& v = monitor->visitors()[1];
    EXPECT_EQ(v.PagesSeen, 1);
    EXPECT_EQ(v.PageTime.toTimeText(), "10:00:00");
    // The page refused a moment ago is now counted, because its second differs from PageTime: the
    // count goes from 1 to 2, and "/c.htm" makes it 3.
    monitor->feedLine(w3c("10:00:06", "10.0.5.1", "/b.htm", 200, "GET", "Mozilla/4.0", "x=1"));
    monitor->feedLine(w3c("10:00:07", "10.0.5.1", "/c.htm"));
    EXPECT_EQ(v.PagesSeen, 3);
    EXPECT_EQ(v.QueryText, "");
    monitor->finish();
    EXPECT_EQ(column(Pages, "Page"), (Strings{"a.htm", "b.htm", "c.htm"}));
}

// The hack level adds up over the visit: 0, then 3, 5, 6 and 8 after the five lines. Exception 165
// is stored when the level goes from 3 to 5 and is not stored again at 6 or 8. The exceptions of
// one line are stored in a fixed order, its status first, which the expected list depends on.
TEST_F(LogLineDecoderTest, HitSequencesRaiseExceptionsAndTheHackLevel)
{
    openW3c();
    monitor->feedLine(w3c("10:00:00", "10.0.6.1", "/setup.exe"));  // 150 and a download, no hack
    EXPECT_EQ(monitor->visitors()[1].HackLevel, 0);
    monitor->feedLine(w3c("10:00:01", "10.0.6.1", "/scripts/..%2F../cmd.exe", 404));  // 404, 150, 160: 2 + 1
    EXPECT_EQ(monitor->visitors()[1].HackLevel, 3);
    monitor->feedLine(w3c("10:00:02", "10.0.6.1", "/_vti_bin/owssvr.dll", 404));  // 404, 151, +2: 165
    monitor->feedLine(w3c("10:00:03", "10.0.6.1", "/upload.asp", 405, "PUT"));    // 405, 162, +1
    monitor->feedLine(w3c("10:00:04", "10.0.6.1", "/index.htm", 400, "DELETE"));  // 163, +2, no 400
    EXPECT_EQ(monitor->visitors()[1].HackLevel, 8);
    monitor->finish();
    EXPECT_EQ(
        column(Exceptions, "Number"), (Strings{"150", "404", "150", "160", "404", "151", "165", "405", "162", "163"}));
    // The visit asks for two .exe files, but the second request adds no record. Any field would do
    // here, as only the number of records matters.
    EXPECT_EQ(column(Downloads, "IP").size(), 1u);  // the visit's first download is recorded
}

// 2026-12-17, issue 23: a restart re-reads the day; what the last run counted is not counted again.
TEST_F(LogLineDecoderTest, LinesTheLastRunCountedRaiseNoSecondHackCount)
{
    openW3c();
    monitor->site().Rereading = true;
    // Far beyond the few bytes fed below, so all three lines lie before the point where the last
    // run stopped.
    monitor->site().ResumePos = 1'000'000;
    // HitCount supplies the last digit of the stamp and grows by one with each hit, giving
    // 10:00:00, 10:00:01 and 10:00:02. Without different seconds the second and third pages would
    // be refused as hits of the same second.
    for (const char* page : {"/scripts/..%2F../cmd.exe", "/_vti_bin/owssvr.dll", "/a/../b.htm"})
        monitor->feedLine(w3c("10:00:0" + std::to_string(monitor->site().HitCount), "10.0.6.1", page, 404));
    // The visit still learns that it was raised, so its state matches that of the last run, while
    // the stored HackCount stays at 0.
    EXPECT_TRUE(monitor->visitors()[1].HackRaised);
    EXPECT_EQ(column(Visitor, "HackCount"), Strings{"0"});
}

// 2026-12-17, issue 23: the day's re-read after a restart begins with the day's first line.
TEST_F(LogLineDecoderTest, TheDaysFirstCountedLineIsWhereTheDaysReReadBegins)
{
    const std::string header = "#Fields: date time c-ip cs-method cs-uri-stem cs-uri-query sc-status";
    const std::string otherDay = "2024-03-08 23:59:59 10.0.7.1 GET /index.htm - 200";
    open(0).feedText(header + "\n" + otherDay + "\n2024-03-09 00:00:01 10.0.7.1 GET /index.htm - 200\n");
    // Positions count from 1 and include line ends: 68 characters of header, 49 of the other day's
    // line and two line ends make 119, so the day's first line begins at 120. Had the skipped line
    // counted, the position would be 70.
    EXPECT_EQ(monitor->site().LastReadPosDay, int32_t(header.size() + otherDay.size() + 2) + 1);
}

// With the site's Ex404Limit left as it is, 161 comes at every tenth 404, so twenty of them raise
// it twice. Each request has its own page and its own second, otherwise some would not count as
// hits.
TEST_F(LogLineDecoderTest, TheTenth404RaisesTooManyNotFound)
{
    openW3c();
    for (int n = 1; n <= 20; ++n)
        monitor->feedLine(w3c("10:00:" + std::string(n < 10 ? "0" : "") + std::to_string(n), "10.0.7.1",
            "/missing" + std::to_string(n) + ".htm", 404));
    monitor->finish();
    const Strings numbers = column(Exceptions, "Number");
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), "161"), 2);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), "404"), 20);
    // The first ten 404 records take indexes 0 to 9, which puts the first 161 at index 10.
    EXPECT_EQ(numbers[10], "161");  // at the tenth 404, after its own 404
}

// An agent that is not known becomes a spider by asking for /robots.txt, and its address goes into
// the robots cache. Exception 902 is stored with that first discovery only, although three visits
// follow one another here.
TEST_F(LogLineDecoderTest, AnUnknownRobotIsRememberedOnce)
{
    openW3c();
    monitor->feedLine(w3c("10:00:00", "10.0.8.1", "/robots.txt", 200, "GET", "FetchThing/1.0"));
    ASSERT_EQ(monitor->visitors().CurrentVisitorCount(), 1);
    EXPECT_EQ(monitor->visitors()[1].SpiderName, "Unknown");
    EXPECT_TRUE(monitor->robots().hasKey("10.0.8.1"));
    // A later visit of the address (after a gap in the log) is a spider by the cache.
    monitor->feedLine(w3c("11:00:00", "10.0.8.1", "/robots.txt", 200, "GET", "FetchThing/1.0"));
    // This page is an ordinary one, so only the cached address can mark the visit as a spider's.
    // The hour since the previous line ends the earlier visit on a first scan, which makes this
    // visit number 1 again.
    monitor->feedLine(w3c("12:00:00", "10.0.8.1", "/index.htm", 200, "GET", "FetchThing/1.0"));
    EXPECT_EQ(monitor->visitors()[1].SpiderName, "Auto Detected");
    monitor->finish();
    EXPECT_EQ(column(Exceptions, "Number"), (Strings{"902"}));
    EXPECT_EQ(monitor->robots().RobotsCacheCount(), 1);
}

// The spider is recognised by its agent alone, as the page is an ordinary one. The hit must be
// given up before the visit is counted, hence the check of TotalVisitors beside that of the open
// visits.
TEST_F(LogLineDecoderTest, SpidersCreateNothingWithNoSpiders)
{
    openW3c();
    monitor->settings().NoSpiders = true;
    monitor->feedLine(w3c("10:00:00", "10.0.9.1", "/index.htm", 200, "GET", "Googlebot/2.1"));
    EXPECT_EQ(monitor->visitors().CurrentVisitorCount(), 0);
    EXPECT_EQ(monitor->site().TotalVisitors, 0);
}

// The two hits are eleven minutes apart. On the first scan the gap in the log ends the visit and
// the second line begins another; on a later scan the same gap leaves one visit.
TEST_F(LogLineDecoderTest, TheFirstScanSplitsVisitsByTheLogsTimes)
{
    for (const int scanCount : {1, 2}) {
        openW3c();
        monitor->site().ScanCount = scanCount;
        monitor->feedLine(w3c("10:00:00", "10.0.10.1", "/a.htm"));
        monitor->feedLine(w3c("10:11:00", "10.0.10.1", "/b.htm"));
        EXPECT_EQ(monitor->site().TotalVisitors, scanCount == 1 ? 2 : 1) << "scan " << scanCount;
    }
}

TEST_F(LogLineDecoderTest, TheFirstScanEndsTheVisitsTheLogHasLeftBehind)
{
    // Read long after the fact, a day keeps open only the visits of its last minutes; a later
    // scan leaves the ending to the idle sweep.
    for (const int scanCount : {1, 2}) {
        openW3c();
        monitor->site().ScanCount = scanCount;
        monitor->feedLine(w3c("10:00:00", "10.0.14.1", "/a.htm"));
        monitor->feedLine(w3c("10:00:30", "10.0.14.1", "/b.htm"));
        monitor->feedLine(w3c("10:05:00", "10.0.14.2", "/a.htm"));
        // This line moves the log's time to 10:11. The first visitor was last seen at 10:00:30,
        // eleven minute boundaries ago, and is ended; the second, last seen at 10:05:00, is only
        // six behind and stays open.
        monitor->feedLine(w3c("10:11:00", "10.0.14.3", "/a.htm"));
        const auto open = monitor->visitors().CurrentVisitorCount();
        // The records are read without finish(), which would end the open visits and turn every
        // Active into "N".
        const std::vector<std::string> active = column(core::VisitTables::Visits, "Active");
        const std::vector<std::string> pages = column(core::VisitTables::Visits, "PagesSeen");
        if (scanCount == 1) {
            EXPECT_EQ(open, 2);
            EXPECT_EQ(active, (std::vector<std::string>{"N", "Y", "Y"}));
            EXPECT_EQ(pages, (std::vector<std::string>{"2", "1", "1"}));
        } else {
            EXPECT_EQ(open, 3);
            EXPECT_EQ(active, (std::vector<std::string>{"Y", "Y", "Y"}));
        }
        // LastIP holds the address of the visit that was ended, so it stays empty on the later
        // scan, where none was.
        EXPECT_EQ(monitor->site().LastIP, scanCount == 1 ? "10.0.14.1" : "");
    }
}

TEST_F(LogLineDecoderTest, ExcludedAddressesAndPagesAreDropped)
{
    openW3c();
    monitor->site().Exclude = "10.0.11.*";
    monitor->site().ExcludePages = "private/*";
    monitor->feedLine(w3c("10:00:00", "10.0.11.1", "/index.htm"));
    monitor->feedLine(w3c("10:00:00", "10.0.12.1", "/private/a.htm"));
    monitor->feedLine(w3c("10:00:00", "10.0.12.2", "/public/a.htm"));
    EXPECT_EQ(pageOf("10.0.11.1"), "dropped");
    EXPECT_EQ(pageOf("10.0.12.1"), "dropped");
    EXPECT_EQ(pageOf("10.0.12.2"), "public/a.htm");
}

// Address, page and status would all make a visitor; the agent alone gets the line dropped.
TEST_F(LogLineDecoderTest, TheProductsOwnRequestsAreNoVisitors)
{
    openW3c();
    monitor->feedLine(w3c("10:00:00", "10.0.13.1", "/index.htm", 200, "GET", "OSTREL+availability+check"));
    EXPECT_EQ(pageOf("10.0.13.1"), "dropped");
}

// The cs-uri field holds a whole address. Its host part becomes the visit's Referrer and the rest
// the page, here without the query. The lines are only seconds apart, so it is the change of host
// that ends the first visit and makes the new one number 1.
TEST_F(LogLineDecoderTest, IsaClientMovingToAnotherSiteBeginsANewVisit)
{
    open(5).feedLine("#Fields: c-ip\tcs-username\tc-agent\tdate\ttime\tcs-uri\tsc-status");
    const auto line = [](const std::string& time, const std::string& uri) {
        return "192.168.1.5\tCORP\\ann\tMozilla/4.0\t2024-03-09\t" + time + "\t" + uri + "\t200";
    };
    monitor->feedLine(line("10:00:00", "http://a.example/index.htm"));
    monitor->feedLine(line("10:00:05", "http://a.example/about.htm"));
    monitor->feedLine(line("10:00:10", "http://b.example/index.htm?x=1"));
    EXPECT_EQ(monitor->site().TotalVisitors, 2);
    EXPECT_EQ(monitor->visitors()[1].Referrer, "http://b.example/");
    EXPECT_EQ(monitor->visitors()[1].CurrentPage, "index.htm");
}

// Three visits of one client begin within the same second, so time cannot tell their records apart
// and each needs its own VisitNo. The last line stays on the third host and adds a page to that
// visit: three visits, four pages.
TEST_F(LogLineDecoderTest, IsaVisitsSplitWithinOneSecondKeepTheirRecords)
{
    // 2026-12-17, issue 28: the second visit reused the first one's number and lost its record.
    open(5).feedLine("#Fields: c-ip\tcs-username\tc-agent\tdate\ttime\tcs-uri\tsc-status");
    const auto line = [](const std::string& time, const std::string& uri) {
        return "192.168.1.6\tCORP\\bob\tMozilla/4.0\t2024-03-09\t" + time + "\t" + uri + "\t200";
    };
    monitor->feedLine(line("10:00:00", "http://a.example/index.htm"));
    monitor->feedLine(line("10:00:00", "http://b.example/news.htm"));
    monitor->feedLine(line("10:00:00", "http://c.example/mail.htm"));
    monitor->feedLine(line("10:00:01", "http://c.example/inbox.htm"));
    monitor->finish();
    EXPECT_EQ(column(Visits, "VisitNo"), (Strings{"000000001", "000000002", "000000003"}));
    EXPECT_EQ(column(Visits, "FirstPage"), (Strings{"index.htm", "news.htm", "mail.htm"}));
    EXPECT_EQ(column(Pages, "Page"), (Strings{"index.htm", "news.htm", "mail.htm", "inbox.htm"}));
}

// The lines cover too few fields, an impossible hour, and an address, a page and an agent of 100
// KiB each. Reading them without a failure is most of the test; the good line that follows shows
// that the header's columns are still in force.
TEST_F(LogLineDecoderTest, BrokenLinesAreSkipped)
{
    openW3c();
    const std::string huge(100 * 1024, 'x');
    for (const std::string& line : {std::string("garbage"), std::string(" "), w3c("99:00:00", "10.0.14.1", "/a.htm"),
             w3c("10:00:00", huge, "/a.htm"), w3c("10:00:00", "10.0.14.2", "/" + huge + ".htm"),
             w3c("10:00:00", "10.0.14.3", "/a.htm", 200, "GET", huge), std::string("2024-03-09 10:00:00 10.0.14.4")})
        monitor->feedLine(line);
    // Every line with a page and an address is a hit; the broken ones change nothing else.
    monitor->feedLine(w3c("10:00:01", "2001:db8:1234:5678:9abc:def0:1234:5678", "/a.htm"));
    EXPECT_EQ(pageOf("2001:db8:1234:5678:9abc:def0:1234:5678"), "a.htm");
    monitor->finish();
}

// The seconds are ignored when minutes are counted. The middle case lasts 10 minutes 59 seconds,
// yet crosses only ten boundaries and so remains one visit.
TEST_F(LogLineDecoderTest, TheFirstScanSplitsAVisitOnlyAfterMoreThanTheInactivityMinutes)
{
    // Minutes count minute boundaries: 10:00:59 to 10:10:00 is 10 (one visit), 10:00:00 to
    // 10:11:00 is 11 (two).
    struct Case {
        const char* first;
        const char* second;
        int visitors;
    };
    for (const Case& c :
        {Case{"10:00:59", "10:10:00", 1}, Case{"10:00:00", "10:10:59", 1}, Case{"10:00:00", "10:11:00", 2}}) {
        openW3c();
        monitor->feedLine(w3c(c.first, "10.0.15.1", "/a.htm"));
        monitor->feedLine(w3c(c.second, "10.0.15.1", "/b.htm"));
        EXPECT_EQ(monitor->site().TotalVisitors, c.visitors) << c.first << " " << c.second;
    }
}

TEST_F(LogLineDecoderTest, ALateLineOfAVisitJustEndedIsDropped)
{
    openW3c();
    // On a later scan the log's times do not split visits, so only finish() can have ended the
    // first visit.
    monitor->site().ScanCount = 2;
    monitor->feedLine(w3c("10:00:05", "10.0.16.1", "/a.htm"));
    monitor->finish();                                          // the idle sweep ends the visit
    monitor->feedLine(w3c("10:00:05", "10.0.16.1", "/b.htm"));  // written before the end
    // The line carries the same second as the last hit of the ended visit and must not open a
    // second one, so TotalVisitors stays at 1. The monitor goes on reading after finish().
    EXPECT_EQ(pageOf("10.0.16.1"), "dropped");
    EXPECT_EQ(monitor->site().TotalVisitors, 1);
    monitor->feedLine(w3c("10:00:06", "10.0.16.1", "/c.htm"));  // a second later: a new visit
    EXPECT_EQ(pageOf("10.0.16.1"), "c.htm");
    EXPECT_EQ(monitor->site().TotalVisitors, 2);
}

// The method is copied as it stands, so a method of "-" leaves "-" as the browser rather than an
// empty text.
TEST_F(LogLineDecoderTest, AnAgentDashTakesTheMethodAsItsBrowser)
{
    openW3c();
    monitor->feedLine(w3c("10:00:00", "10.0.17.1", "/a.htm", 200, "GET", "-"));
    monitor->feedLine(w3c("10:00:00", "10.0.17.2", "/a.htm", 200, "-", "-"));
    EXPECT_EQ(monitor->visitors()[monitor->visitors().find(1, "10.0.17.1")].Browser, "GET");
    EXPECT_EQ(monitor->visitors()[monitor->visitors().find(1, "10.0.17.2")].Browser, "-");
}

// A user name stands in only where the line has no referrer, and only if it is longer than one
// character. A referrer from the site's own Domain is cleared and not replaced by the name, as the
// "own site" case with user "bob" shows.
TEST_F(LogLineDecoderTest, ANewVisitorsReferrerFollowsTheSitesRules)
{
    struct Case {
        const char* name;
        std::string domain;
        std::string user;
        std::string referrer;
        std::string expected;
    };
    const Case cases[] = {
        {"other site", "www.shop.example", "-", "http://search.example/?q=shoes", "http://search.example/?q=shoes"},
        {"own site", "www.shop.example", "bob", "http://www.shop.example/index.htm", ""},
        {"user name without referrer", "www.shop.example", "bob", "-", "bob"},
        {"one-character user name", "www.shop.example", "b", "-", ""},
        {"empty Domain keeps none", "", "bob", "http://search.example/", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        open(0).feedLine("#Fields: date time c-ip cs-username cs-method cs-uri-stem sc-status cs(Referer)");
        // Domain has to be set before the line is fed, because the referrer is settled when the
        // visitor is created.
        monitor->site().Domain = c.domain;
        const std::string ip = "10.0.18." + std::to_string(++n);
        monitor->feedLine("2024-03-09 10:00:00 " + ip + " " + c.user + " GET /a.htm 200 " + c.referrer);
        EXPECT_EQ(monitor->visitors()[monitor->visitors().find(1, ip)].Referrer, c.expected) << c.name;
    }
    // NCSA quotes its referrer: the quotes go, and its "-" is no referrer, as W3C's is (one
    // request counts the same in every format).
    open(2);
    monitor->feedLine(
        R"(10.0.18.9 - - [09/Mar/2024:10:00:00 +0000] "GET /a.htm HTTP/1.1" 200 10 "http://search.example/" "Mozilla/4.0")");
    monitor->feedLine(R"(10.0.18.10 - - [09/Mar/2024:10:00:00 +0000] "GET /a.htm HTTP/1.1" 200 10 "-" "Mozilla/4.0")");
    EXPECT_EQ(monitor->visitors()[monitor->visitors().find(1, "10.0.18.9")].Referrer, "http://search.example/");
    EXPECT_EQ(monitor->visitors()[monitor->visitors().find(1, "10.0.18.10")].Referrer, "");
}

TEST_F(LogLineDecoderTest, VisitThresholdsRaiseTheirExceptionsWithTheirValuesOnce)
{
    // 134 at five minutes on a page (not four), naming that page; 131 at the 26th page with 26;
    // 130 once the visit is over ten minutes old, with the limit as its value; each once.
    openW3c();
    // Gives the stamp for a minute and second after ten o'clock, so at(9, 5) is "10:09:05".
    const auto at = [](int minute, int second) {
        char text[16];
        std::snprintf(text, sizeof text, "10:%02d:%02d", minute, second);
        return std::string(text);
    };
    monitor->feedLine(w3c(at(0, 0), "10.0.19.1", "/p1.htm"));
    monitor->feedLine(w3c(at(0, 10), "10.0.19.1", "/p2.htm"));
    monitor->feedLine(w3c(at(4, 59), "10.0.19.1", "/p3.htm"));  // 4 minutes on p2: nothing
    monitor->feedLine(w3c(at(9, 0), "10.0.19.1", "/p4.htm"));   // 5 minutes on p3: 134
    // The page number is also the second, so the pages run from 10:09:05 to 10:09:27 and none
    // shares a second with the one before. The 26th page raises 131; the 27th does not raise it
    // again.
    for (int page = 5; page <= 27; ++page)
        monitor->feedLine(w3c(at(9, page), "10.0.19.1", "/p" + std::to_string(page) + ".htm"));
    monitor->feedLine(w3c(at(11, 0), "10.0.19.1", "/p28.htm"));  // 11 minutes into the visit: 130
    monitor->feedLine(w3c(at(12, 0), "10.0.19.1", "/p29.htm"));
    monitor->finish();
    // The order is that of the visit: the long stay on p3 is noticed when p4 arrives and names the
    // page left, then the page count, then the visit's age.
    EXPECT_EQ(column(Exceptions, "Number"), (Strings{"134", "131", "130"}));
    EXPECT_EQ(column(Exceptions, "Value"), (Strings{"p3.htm", "26", "10"}));
}

// The limit belongs to the site and is read as the hits come in. With 3, the third 404 is stored
// first and 161 follows with the count reached, so the last Value is that of 161.
TEST_F(LogLineDecoderTest, TooManyNotFoundCarriesItsCountAsValue)
{
    openW3c();
    monitor->site().Ex404Limit = 3;
    for (int n = 1; n <= 3; ++n)
        monitor->feedLine(w3c("10:00:0" + std::to_string(n), "10.0.20.1", "/gone" + std::to_string(n) + ".htm", 404));
    monitor->finish();
    EXPECT_EQ(column(Exceptions, "Number"), (Strings{"404", "404", "404", "161"}));
    EXPECT_EQ(column(Exceptions, "Value").back(), "3");
}

// Counts the events a monitor raises: one arrival for a new visit and one move for each further
// page, so a live visit of three pages gives 1 and 2.
struct CountingListener : engine::VisitorEventListener {
    int arrived = 0;
    int moved = 0;
    void VisitorArrived(const engine::VisitorArrival&) override { ++arrived; }
    void VisitorPageMove(std::string_view, std::string_view, values::Date, std::string_view) override { ++moved; }
};

TEST_F(LogLineDecoderTest, LinesTheLastRunHandledRebuildTheVisitButRaiseNothing)
{
    // While ResumePos is not 0 the visit, its counters and its Visitor and Visits records are
    // rebuilt; no event, no pages grid row, no page record and no stored exception.
    for (const bool rereading : {true, false}) {
        openW3c();
        CountingListener listener;
        monitor->events().subscribe(listener);
        if (rereading) {
            monitor->site().Rereading = true;
            monitor->site().ResumePos = 1'000'000;
        }
        monitor->feedLine(w3c("10:00:00", "10.0.21.1", "/a.htm"));
        monitor->feedLine(w3c("10:00:01", "10.0.21.1", "/missing.htm", 404));
        monitor->feedLine(w3c("10:00:02", "10.0.21.1", "/setup.exe"));
        const core::Grid& pages = monitor->grids().pageGrid;
        // The grid's fixed rows are its headings and hold no page, so they are taken off the
        // count.
        EXPECT_EQ(pages.rowCount() - pages.fixedRows(), rereading ? 0 : 3);
        EXPECT_EQ(listener.arrived, rereading ? 0 : 1);
        EXPECT_EQ(listener.moved, rereading ? 0 : 2);
        // From here the checks are the same for both runs: the visit's own counters must not
        // depend on whether its lines were handled before.
        EXPECT_EQ(monitor->visitors()[1].PagesSeen, 3);
        EXPECT_EQ(monitor->site().HitCount, 3);
        // The listener lives only for one turn of the loop, while the monitor stays until the next
        // openW3c() replaces it. It must be taken off before it goes out of scope, or the monitor
        // would keep a reference to a dead object.
        monitor->events().unsubscribe(listener);
        monitor->finish();
        EXPECT_EQ(column(Pages, "Page").size(), rereading ? 0u : 3u);
        EXPECT_EQ(column(Exceptions, "Number"), rereading ? Strings{} : (Strings{"404", "150"}));
        EXPECT_EQ(column(Visits, "VisitNo").size(), 1u);
        EXPECT_EQ(column(Downloads, "IP").size(), 1u) << "a download is the visit's, read again or not";
    }
}

}  // namespace
}  // namespace ostrel::test
