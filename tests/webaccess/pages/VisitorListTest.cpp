// SPDX-License-Identifier: GPL-3.0-or-later
// The visitor list and the log extract.
#include "PagesFixture.h"

#include "webaccess/pages/VisitorList.h"
#include "webaccess/pages/WebPageSource.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>

namespace ostrel::test {

using VisitorList = PagesTest;

// Checks two texts made from the fixture's open visits: the tab-separated visitor list, called
// directly and through WebPageSource, and the extract that copies one visitor's lines from the
// site's log into a temporary file. VisitorList is the plain fixture under another name, while
// LogExtract adds helpers that write the shop's log and run the extract. Tests change positions,
// log paths and counters freely, since GoogleTest builds a new fixture for each test.
TEST_F(VisitorList, OneTabSeparatedLinePerVisitor)
{
    EXPECT_EQ(webaccess::GetVisitorsList(pageContext, "WWW.shop.example "),
        "www.shop.example\t3\thost.example\t/index.htm\t10:00:00\t10:05:09\tIE6\thttp://search.example/?q=shoes&x=1\t\n"
        "www.shop.example\t4\t2001:db8::7\t/missing.htm\t10:10:00\t10:12:00\tFF3\t\t\n");
    // The list must still have three lines, so it has to come from the open visits and not from
    // the site's counter.
    sites.site(2).CurrentVisitors = 0;
    seams.visitors[3].Referrer = "a\tb\nc";
    const std::string all = webaccess::GetVisitorsList(pageContext, "");
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 3);
    EXPECT_NE(all.find("\ta b c\t\n"), std::string::npos) << "a field never adds a field or a line";
    EXPECT_EQ(webaccess::GetVisitorsList(pageContext, "nowhere.example"),
        "The Domain: nowhere.example is not being monitored by Ostrel");
}

TEST_F(VisitorList, AWebClientListsTheSitesItMaySee)
{
    const webaccess::WebClient shop = shopClient();
    // A site the client may not see gets the same answer as an unknown domain, so the reply does
    // not tell the two apart.
    EXPECT_EQ(webaccess::GetVisitorsList(pageContext, "blog.example", &shop),
        "The Domain: blog.example is not being monitored by Ostrel");
    const std::string mine = webaccess::GetVisitorsList(pageContext, "", &shop);
    EXPECT_EQ(mine.find("blog.example"), std::string::npos);
    EXPECT_NE(mine.find("www.shop.example\t4\t"), std::string::npos);
}

TEST_F(VisitorList, TheWebServersListIsLimitedToTheClientsSites)
{
    webaccess::WebPageSource source(pageContext);
    const webaccess::WebClient shop = shopClient();
    // The client's limit must give exactly the text of an unrestricted call for its one site.
    EXPECT_EQ(source.GetVisitorsList(shop, ""), webaccess::GetVisitorsList(pageContext, "www.shop.example"));
    EXPECT_NE(source.GetVisitorsList(allSitesClient(), "").find("blog.example\t1\t"), std::string::npos);
}

class LogExtract : public PagesTest {
protected:
    // The key is "site:address". The client number becomes part of the file name, and an empty
    // result means no file was made.
    std::string extract(const std::string& key, int32_t client = 0)
    {
        return webaccess::ExtractLogEntriesToFile(sites, seams.visitors, program / "Data", key, client, &seams.errors);
    }
    // The shop's LastLogFile already names this path, so tests that use it need not set the site.
    std::string log(const std::string& bytes) { return program.write("logs/shop.log", bytes).string(); }
};

TEST_F(LogExtract, CopiesTheVisitorsLinesUnderItsHeader)
{
    // The log below has 101 bytes, so this position lies past its end; the lines are still found
    // because reading starts well before the position.
    seams.visitors[1].FilePosition = 300;
    // Each line ends differently (CR LF, LF, CR, nothing), while the extract must end them all
    // with CR LF.
    log("10.0.0.5 - - GET /index.htm\r\n10.0.0.7 - - GET /a.htm\n10.0.0.50 - - GET /b.htm\r10.0.0.5 - - GET /c.htm");
    const std::string file = extract("1:10.0.0.5");
    EXPECT_EQ(file, (program / "Data" / "Temp" / "tmplog0.txt").string());
    EXPECT_EQ(TempDir::read(file),
        "Log File:\t" + sites.site(1).LastLogFile +
            "\r\n"
            "Log Entries For:10.0.0.5\r\n"
            "DNS:\t\thost.example\r\n"
            "Browser:\tIE6\r\n"
            "Referrer:\thttp://search.example/?q=shoes&x=1\r\n"
            "Started:\t2026-12-18 10:00:00\r\n"
            " \r\n"
            "10.0.0.5 - - GET /index.htm\r\n"
            "10.0.0.50 - - GET /b.htm\r\n"
            "10.0.0.5 - - GET /c.htm\r\n"
            " \r\n"
            " 3 Log Entries\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Only the owner may read or write the extract, which holds visitors' addresses.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LogExtract, StartsALittleBeforeTheVisitorsFirstLine)
{
    std::string bytes(11990, 'x');
    bytes += "\n10.0.0.5 early\n";
    bytes += "10.0.0.5 late\n";
    log(bytes);
    // Less 500 this is 12003, inside the early line, which fills bytes 11992 to 12006 counted from
    // 1. Its address is cut off, so the line no longer matches.
    seams.visitors[1].FilePosition = 12000 + 500 + 3;
    EXPECT_EQ(TempDir::read(extract("1:10.0.0.5", 7)).find("early"), std::string::npos);
    // Less 500 this is 11500, within the run of x, so both visitor lines are read whole.
    seams.visitors[1].FilePosition = 12000;
    const std::string text = TempDir::read(extract("1:10.0.0.5", 7));
    EXPECT_NE(text.find("10.0.0.5 early\r\n10.0.0.5 late\r\n \r\n 2 Log Entries"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(program / "Data" / "Temp" / "tmplog7.txt"));
}

TEST_F(LogExtract, IPv6AndSpiderVisitors)
{
    sites.site(2).LastLogFile = program.write("logs/blog.log", "66.249.66.1 GET /robots.txt\n").string();
    const std::string spider = TempDir::read(extract("2:66.249.66.1"));
    EXPECT_NE(spider.find("Spider:\tYes\r\n"), std::string::npos);
    log("2001:db8::7 GET /missing.htm\n");
    // Only the first colon parts the site from the address; the others belong to the IPv6 address.
    const std::string v6 = TempDir::read(extract("1:2001:db8::7"));
    EXPECT_EQ(v6.find("DNS:"), std::string::npos) << "its host name is its address";
    EXPECT_NE(v6.find("2001:db8::7 GET /missing.htm\r\n"), std::string::npos);
}

TEST_F(LogExtract, NoFileForAKeyOfNoOpenVisit)
{
    log("10.0.0.5 x\n");
    // In turn: an address with no visit, site 0, no site number at all, and a site beyond the two
    // that exist.
    for (const char* key : {"1:10.0.0.99", "0:10.0.0.5", "10.0.0.5", "9:10.0.0.5"})
        EXPECT_EQ(extract(key), "") << key;
    EXPECT_FALSE(std::filesystem::exists(program / "Data" / "Temp" / "tmplog0.txt"));
}

TEST_F(LogExtract, AMissingLogIsReportedAndGivesNothing)
{
    sites.site(1).LastLogFile = (program / "logs" / "gone.log").string();
    EXPECT_EQ(extract("1:10.0.0.5"), "");
    // The caller sees just an empty name; the cause is found in the program log.
    EXPECT_NE(TempDir::read(program / "QVM.LOG").find("Interface.ExtractLogEntriesToFile"), std::string::npos);
}

TEST_F(LogExtract, AHugeLogIsReadOnlyInPart)
{
    // 2026-12-18, issue 38: a log of 2 GB is cut short, not read whole while the monitor waits.
    const std::string file = log("");
    {
        // The stream must be closed by the end of this block, so that its buffer is written before
        // the file is resized.
        std::ofstream out(file, std::ios::binary);
        const std::string line = "10.0.0.9 - - GET /page.htm HTTP/1.1 200\n";
        std::string block;
        while (block.size() < (1 << 20))
            block += line;
        // One matching line stands at the start and one after more than 70 MiB; only the first may
        // appear in the extract.
        out << "10.0.0.5 - - GET /first.htm\n";
        for (int i = 0; i < 70; ++i)
            out << block;
        out << "10.0.0.5 - - GET /beyond.htm\n";
    }
    // Widened to 64 bits before the shift, because 2 GiB is one more than a 32-bit int can hold.
    std::filesystem::resize_file(file, int64_t(2) << 30);  // the rest a sparse hole
    seams.visitors[1].FilePosition = 0;
    const auto started = std::chrono::steady_clock::now();
    const std::string text = TempDir::read(extract("1:10.0.0.5"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_NE(text.find("/first.htm\r\n \r\n 1 Log Entries"), std::string::npos);
    EXPECT_EQ(text.find("/beyond.htm"), std::string::npos);
}

}  // namespace ostrel::test
