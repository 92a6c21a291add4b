// SPDX-License-Identifier: GPL-3.0-or-later
#include "PagesFixture.h"

#include "core/visits/VisitTables.h"
#include "platform/fakes/FakeClock.h"
#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <fstream>
#include <sstream>

namespace ostrel::test {

namespace {

using core::VisitTables::visitNoText;

// Builds the monitor state that the page tests read. The constructor fills the sites, open visits
// and grid rows in memory, while fillDatabase() writes the matching records to a real visit
// database and must be called by each test that needs them. All dates are reckoned from one fixed
// day, so expected pages can hold literal dates and times. The numbers in one place are repeated
// in others (visit 251, the day counters, rule 2), so a change to a visit or row usually has to be
// made in its counterparts too.
void insert(tablestore::TBDBF& table, std::initializer_list<std::pair<std::string_view, values::Variant>> fields)
{
    // Fields a caller leaves out must not keep the previous record's values: the blog's visit
    // names no browser, yet follows 251 shop visits that do.
    table.Clear();
    for (const auto& [name, value] : fields)
        table.setFieldValue(name, value);
    // ASSERT_EQ returns from this function only. The test is marked as failed, but the caller goes
    // on with its next record.
    ASSERT_EQ(table.Insert(), 0);
}

}  // namespace

// Static because programLog's initializer needs a clock before the constructor body runs. The
// function-local object is made on first use and outlives each fixture that refers to it.
const platform::Clock& PagesTest::clock()
{
    static const platform::FakeClock fixed(*values::Date::fromParts(2026, 12, 18, 10, 30, 0));
    return fixed;
}

PagesTest::PagesTest()
{
    // The pages read this clock through pageContext; it is a separate object from clock() and has
    // to be set to the same moment.
    seams.clock.set(today(10, 30, 0));
    state.Today = today(0, 0, 0);
    state.VersionText = "2.0.007";
    settings.DDFPath = (program / "Data").string() + "/";
    std::filesystem::create_directories(program / "Data" / "Temp");

    core::SiteRecord shop;
    shop.Name = "Shop";
    shop.Domain = "www.shop.example";
    shop.WebAccess = true;
    shop.WebReferrers = true;
    shop.WebUserName = "Shopper";
    // The +, & and % have meanings of their own in form encoding, and C3 A9 is one two-byte UTF-8
    // letter, so a missing or doubled encoding step changes the value.
    shop.WebPassword = "a+b&c%d \xC3\xA9";
    shop.WebLogo = "shop.gif";
    // The counters are set by hand to agree with the data below: 2 open visits, 3 alerts as the
    // rules' hit counts 2 + 1, 2 exception rows of today and 1 spider row for site 1.
    shop.CurrentVisitors = 2;
    shop.DayVisitors = 12;
    shop.DayAlerts = 3;
    shop.DayExceptions = 2;
    shop.DaySpiders = 1;
    shop.LastReadDateTime = today(10, 29, 5);
    shop.LastLogFile = (program / "logs" / "shop.log").string();
    sites.Sites.push_back(shop);
    core::AddDefaultAlert(sites, 1, core::DEFAULT_ALERT_NAME);
    core::AddDefaultAlert(sites, 1, "Search engines");
    // back() is the rule just added, so these lines must stay ahead of the blog's AddDefaultAlert
    // call, which appends to the same list. The number 2 is what addAlertRow() is given for the
    // IPv6 visitor.
    sites.AlertRules.back().AlertNo = 2;
    sites.AlertRules.back().AlertColor = 0x0000FF00;  // green, 0x00BBGGRR
    sites.AlertRules.back().HitCount = 1;
    sites.AlertRules.front().HitCount = 2;

    core::SiteRecord blog;
    blog.Name = "Blog";
    blog.Domain = "blog.example";
    blog.WebAccess = true;
    blog.Paused = true;
    blog.CurrentVisitors = 1;
    blog.DayVisitors = 4;
    blog.DaySpiders = 1;
    blog.LastReadDateTime = today(9, 0, 0);
    sites.Sites.push_back(blog);
    core::AddDefaultAlert(sites, 2, core::DEFAULT_ALERT_NAME);

    core::CurrentVisitor first;
    first.SiteNumber = 1;
    first.IPAddress = "10.0.0.5";
    first.DNS = "host.example";
    first.CurrentPage = "/index.htm";
    first.Browser = "IE6";
    first.Referrer = "http://search.example/?q=shoes&x=1";
    first.CountryName = "Germany";
    first.StartTime = today(10, 0, 0);
    first.LastHitTime = today(10, 5, 9);
    first.VisitorNumber = 3;
    // Agrees with fillDatabase(), which writes 250 earlier visits of this address and today's as
    // number 251.
    first.VisitNumber = 251;
    first.LastStatus = 200;
    first.FilePosition = 120;
    // Tests reach visits by their order of adding, counted from 1: visitors[1] is this one and
    // visitors[3] is the spider.
    seams.visitors.add(first);

    core::CurrentVisitor second;
    second.SiteNumber = 1;
    second.IPAddress = "2001:db8::7";
    // A host name equal to the address stands for a visitor without a name of its own; the log
    // extract then leaves out its DNS line.
    second.DNS = "2001:db8::7";
    second.FriendlyName = "Anna";
    second.CurrentPage = "/missing.htm";
    second.Browser = "FF3";
    second.StartTime = today(10, 10, 0);
    second.LastHitTime = today(10, 12, 0);
    second.VisitorNumber = 4;
    second.VisitNumber = 1;
    second.LastStatus = 404;
    second.Idle = true;
    seams.visitors.add(second);

    core::CurrentVisitor spider;
    spider.SiteNumber = 2;
    spider.IPAddress = "66.249.66.1";
    spider.DNS = "crawl.search.example";
    spider.CurrentPage = "/robots.txt";
    spider.Browser = "Bot";
    spider.IsSpider = true;
    spider.StartTime = today(10, 20, 0);
    spider.LastHitTime = today(10, 21, 0);
    spider.VisitorNumber = 1;
    spider.VisitNumber = 7;
    seams.visitors.add(spider);

    // Today's rows beside one of yesterday, and rows of the other site between them.
    core::Grid& alerts = seams.grids.logGrid;
    addAlertRow(1, 1, "10.0.0.5", today(10, 0, 0));
    addAlertRow(2, 1, "66.249.66.1", today(10, 20, 0));
    addAlertRow(1, 1, "10.0.0.9", today(8, 0, 0).addDays(-1));
    // The returned row number is needed to colour a single cell of this row.
    const int ipv6 = addAlertRow(1, 2, "2001:db8::7", today(10, 10, 0));
    alerts.setForeColour(ipv6, core::ALERT_COL_DNS, core::GridColour(255));

    core::Grid& spiders = seams.grids.spiderGrid;
    // One address appears at both sites; the site number at the front of the key keeps the two
    // rows apart.
    for (const auto& [site, time] : {std::pair{2, today(10, 20, 0)}, std::pair{1, today(9, 15, 30)}}) {
        const int row = spiders.addRow(std::to_string(site) + ":66.249.66.1");
        spiders.setText(row, core::SITE_NUMBER_COL, std::to_string(site));
        spiders.setText(row, core::SPIDER_COL_DNS, "crawl.search.example");
        spiders.setText(row, core::SPIDER_COL_ENGINE, "Search");
        spiders.setText(
            row, core::SPIDER_COL_TIME, values::Format(time, "Short Date") + " " + values::Format(time, "hh:mm:ss"));
        spiders.setText(row, core::SPIDER_COL_PAGE, "/robots.txt");
        spiders.setText(row, core::SPIDER_COL_LOC, "US");
    }

    core::Grid& exceptions = seams.grids.exGrid;
    // The times sit at the edges of the day: midnight is the first moment of today, and 23:00 less
    // one day is an hour before it.
    for (const auto& [number, time, details] :
        {std::tuple{404, today(9, 0, 0), "Page not found: /old.htm"}, std::tuple{131, today(0, 0, 0), "Too many pages"},
            std::tuple{404, today(23, 0, 0).addDays(-1), "Page not found: /gone.htm"}}) {
        const int row = exceptions.addRow();
        exceptions.setText(row, core::SITE_NUMBER_COL, "1");
        exceptions.setText(row, core::EXCEPTION_COL_NUMBER, std::to_string(number));
        exceptions.setText(row, core::EXCEPTION_COL_TIME, values::GeneralDate(time));
        exceptions.setText(row, core::EXCEPTION_COL_DETAILS, details);
    }
}

PagesTest::~PagesTest() = default;

int PagesTest::addAlertRow(int32_t site, int rule, const std::string& address, values::Date start)
{
    core::Grid& alerts = seams.grids.logGrid;
    const int row = alerts.addRow(std::to_string(site) + ":" + address);
    alerts.setText(row, core::SITE_NUMBER_COL, std::to_string(site));
    alerts.setText(row, core::ALERT_COL_RULE, std::to_string(rule));
    alerts.setText(row, core::ALERT_COL_VISIT, "1");
    alerts.setText(row, core::ALERT_COL_DNS, address);
    alerts.setText(
        row, core::ALERT_COL_TIME, values::Format(start, "Short Date") + " " + values::Format(start, "hh:mm:ss"));
    alerts.setText(row, core::ALERT_COL_PAGE, "/index.htm");
    alerts.setText(row, core::ALERT_COL_MINS, "-");
    alerts.setText(row, core::ALERT_COL_LOC, "DE");
    alerts.setText(row, core::ALERT_COL_REFERRER, "http://search.example/");
    return row;
}

webaccess::WebClient PagesTest::allSitesClient()
{
    webaccess::WebClient client;
    client.ClientNo = 1;
    client.Path = "/";
    client.LoggedOn = true;
    client.AllSites = true;
    client.UserName = "ADMIN";
    return client;
}

// The user name is in capitals while the site record has mixed case, so the shop is found only if
// names are compared without regard to case. The password must be kept equal to the one in the
// shop's record.
webaccess::WebClient PagesTest::shopClient()
{
    webaccess::WebClient client;
    client.ClientNo = 2;
    client.Path = "/";
    client.LoggedOn = true;
    client.UserName = "SHOPPER";
    client.Password = "a+b&c%d \xC3\xA9";
    return client;
}

void PagesTest::fillDatabase()
{
    database =
        std::make_unique<core::VisitDatabase>(seams.context(settings, sites, state, programLog, registry, branding));
    // A failure here returns before pageContext.database is set.
    ASSERT_TRUE(database->InitDatabase());
    core::VisitDatabase& db = *database;
    const values::Date yesterday = today(0, 0, 0).addDays(-1);

    insert(db.TBVIS,
        {{"IP", "10.0.0.5"}, {"Site", "Shop"}, {"DNS", "host.example"}, {"Visits", 251}, {"Country", "DE"},
            {"FirstVDate", values::Variant(*values::Date::fromParts(2026, 1, 2))}, {"FirstVTime", "08:09:10"}});
    // The stored host name differs from the open visit's, which is just the address, so a test can
    // tell which source a page used.
    insert(db.TBVIS,
        {{"IP", "2001:db8::7"}, {"Site", "Shop"}, {"DNS", "v6.example"}, {"Visits", 1},
            {"FirstVDate", values::Variant(today(0, 0, 0))}, {"FirstVTime", "10:10:00"}});
    // 250 earlier visits of 10.0.0.5, the last of them yesterday, and today's.
    for (int32_t n = 1; n <= 251; ++n) {
        // One visit a day without gaps: n = 251 is today, 250 is 17 December, 249 is the 16th, and
        // n = 1 falls 249 days before yesterday, on 12 April.
        const values::Date day = n == 251 ? today(0, 0, 0) : n == 250 ? yesterday : yesterday.addDays(n - 250);
        insert(db.TBVISITS,
            {{"IP", "10.0.0.5"}, {"Site", "Shop"}, {"VisitNo", visitNoText(n)}, {"VisitDate", values::Variant(day)},
                {"VisitTime", n == 251 ? "10:00:00" : "12:00:00"}, {"FirstPage", "/index.htm"},
                {"LastPage", "/buy.htm"}, {"PagesSeen", 2}, {"MinsOn", "3:05"}, {"Browser", "IE6"}, {"Spider", "N"},
                {"Referrer", n == 251 ? "http://search.example" : ""}});
    }
    // The same address at the other site is no visit of the shop's.
    insert(db.TBVISITS,
        {{"IP", "10.0.0.5"}, {"Site", "Blog"}, {"VisitNo", visitNoText(1)}, {"VisitDate", values::Variant(yesterday)},
            {"VisitTime", "07:00:00"}});
    // LastPage, PagesSeen and MinsOn are left out, so this record also covers visits with blank
    // fields.
    insert(db.TBVISITS,
        {{"IP", "2001:db8::7"}, {"Site", "Shop"}, {"VisitNo", visitNoText(1)},
            {"VisitDate", values::Variant(today(0, 0, 0))}, {"VisitTime", "10:10:00"}, {"FirstPage", "/missing.htm"},
            {"Browser", "FF3"}, {"Spider", "Y"}, {"SpiderT", "Crawler"}, {"Referrer", "javascript:alert(1)"}});
    // The first and last page times, 10:00:00 and 10:05:09, are the start and last hit of the open
    // visit.
    for (int32_t page = 1; page <= 3; ++page) {
        insert(db.TBPG,
            {{"IP", "10.0.0.5"}, {"Site", "Shop"}, {"VisitNo", visitNoText(251)},
                {"PageNo", core::VisitTables::pageNoText(page)}, {"Page", page == 2 ? "/buy.htm" : "/index.htm"},
                {"PageDate", values::Variant(today(0, 0, 0))},
                {"PageTime",
                    page == 1       ? "10:00:00"
                        : page == 2 ? "10:02:00"
                                    : "10:05:09"},
                {"Status", page == 3 ? 0 : 200}});
    }
    // 250 referrers of the shop with 1 to 250 visits, one with none, and one of the blog.
    for (int n = 0; n <= 250; ++n)
        insert(db.TBREF, {{"Name", "http://ref" + std::to_string(n) + ".example"}, {"Site", "Shop"}, {"Visits", n}});
    // With 9999 visits it would lead a list sorted by visits if the site were not taken into
    // account.
    insert(db.TBREF, {{"Name", "http://blogref.example"}, {"Site", "Blog"}, {"Visits", 9999}});
    for (tablestore::TBDBF* table : {&db.TBVIS, &db.TBVISITS, &db.TBPG, &db.TBREF})
        ASSERT_EQ(table->Commit(), 0);
    // Set last, so pages get the database only after every commit has succeeded.
    pageContext.database = database.get();
}

// Only the pair is replaced; a CR or LF standing alone stays as it is.
std::string lf(std::string page) { return values::replaceAll(page, "\r\n", "\n"); }

}  // namespace ostrel::test
