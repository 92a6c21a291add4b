// SPDX-License-Identifier: GPL-3.0-or-later
#include "VisitorFixtures.h"

#include "core/grid/GridPictures.h"
#include "engine/LiveGrids.h"
#include "engine/fakes/RecordingCaptions.h"
#include "engine/fakes/RecordingGridSeams.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace ostrel;
using core::Grid;
using engine::LiveGrids;

namespace {

/// The engine's shared state as the monitor wires it, with recording seams and a log of its own.
struct Monitor : engine::RecordingGridSeams {
    // The members, live among them, are built before this body runs, so the sites are filled in
    // after live exists. The log goes to the temporary folder, where a test can read QVM.LOG back.
    Monitor()
    {
        log.setDataFolder(data.path());
        sites = test::fixtureSites();
    }

    test::TempDir data;
    engine::RecordingCaptions captions;
    // Built from captions, which therefore has to stay declared above it.
    LiveGrids live = liveGrids(captions);

    int32_t open(const core::CurrentVisitor& visitor) { return openVisit(live, visitor); }

    // Opens the fixture visitors in their order. Afterwards visitor n of the table sits in grid
    // row n, which the tests below rely on when they use one number for both.
    void openAll()
    {
        for (const auto& v : test::fixtureVisitors())
            open(v);
    }
};

/// A row as "text|text|...", each cell's picture first as {n}.
std::string render(const Grid& grid, int row)
{
    std::string out;
    for (int col = 0; col < grid.columnCount(); ++col) {
        if (col)
            out += '|';
        const core::GridCell& cell = grid.cell(row, col);
        // A negative picture number means the cell has none, and no braces are written. Picture 18
        // with the text 7 renders as "{18}7", a picture without text as "{10}".
        if (cell.picture >= 0)
            out += "{" + std::to_string(cell.picture) + "}";
        out += cell.text;
    }
    return out;
}

std::vector<int> shownRows(const Grid& grid) { return grid.shownRows(); }

}  // namespace

TEST(LiveGrids, VisitorRowsShowPicturesBrowserVersionsAndNames)
{
    // Compares whole rows as rendered text, so a change in a column's order, picture or format
    // shows up as one readable difference.
    Monitor m;
    m.openAll();
    // clang-format off
    const std::vector<std::string> golden = {
        "www.example.com|{3}|1|1|dsl-10.example.net|/index.htm|09:58:02|10:01:44|{7}6|US|http://www.google.com/search?q=ostrel",
        "www.example.com|{5}|2|3|198.51.100.7|/products/list.htm?page=2|09:59:10|10:02:05|{8}4.7|DE|",
        "shop.example.org|{3}|1|1|cache-5.proxy.example.org|/cart.asp?item=42|10:00:00|10:00:30|{18}7|GB|http://shop.example.org/",
        "www.example.com|{3}|3|1|crawl-66-249-66-1.googlebot.com|/robots.txt|10:00:15|10:03:00|{10}|US|",
        "shop.example.org|{17}|2|2|Customer: Dupont|/account/orders.asp|10:01:00|10:04:12|{7}5.5|FR|",
        "www.example.com|{19}|4|1|*.isp.example|/downloads/setup.zip|10:01:30|10:01:30|{7}6|NL|http://forum.example.net/thread/77",
        "www.example.com|{22}|5|1|203.0.113.66|{12}/scripts/..%c1%1c../cmd.exe?/c+dir|10:02:00|10:02:09|{7}6|CN|",
        "shop.example.org|{3}|3|1|host-200.example.com|/index.asp|10:02:30|10:02:31||AU|",
        "www.example.com|{5}|6|4|gw.corp.example|/news/today.htm|10:03:00|10:05:02|PROXY|CA|http://news.example.com/",
        "www.example.com|{3}|7|1|adsl-33.example.net|{12}/missing.htm|10:03:20|10:03:21|{7}6|SE|",
        "shop.example.org|{3}|4|1|mail.partner.example|/catalogue.asp?cat=5|10:04:00|10:05:40|{8}7|JP|http://www.bing.com/search?q=catalogue",
        "www.example.com|{4}|8|1|198.51.100.3|/contact.htm|10:04:45|10:04:45|{18}6||",
    };
    // clang-format on
    const Grid& grid = m.grids.VsGrid;
    // Row 0 is not a visitor row: the 12 expected lines need 13 rows, and row n is compared with
    // golden[n - 1].
    ASSERT_EQ(grid.rowCount(), 1 + int(golden.size()));
    for (int row = 1; row < grid.rowCount(); ++row) {
        EXPECT_EQ(render(grid, row), golden[size_t(row - 1)]) << "row " << row;
        // The row carries the visitor's key, which is what ties it to the visitor once rows have
        // been removed and the numbers no longer agree.
        EXPECT_EQ(grid.rowData(row), m.visitors[row].Key);
        EXPECT_EQ(grid.cell(row, engine::VISITOR_COL_KEY).pictureAlignment, core::GridAlignment::Center);
        for (int col = 0; col < grid.columnCount(); ++col) {
            EXPECT_FALSE(grid.cell(row, col).foreColour) << "visitor rows keep the grid's colours";
            EXPECT_FALSE(grid.cell(row, col).backColour);
        }
        // Adding the row already shows the current values, so no refresh may be left pending.
        EXPECT_FALSE(m.visitors[row].RowChanged);
    }
    // The referrer column was fitted to the longest referrer.
    EXPECT_EQ(grid.column(engine::VISITOR_COL_REFERRER).width, 39);
    // The first row became current and stays current as others arrive.
    EXPECT_EQ(grid.currentRow(), 1);
}

TEST(LiveGrids, NamePictureOrder)
{
    // One visitor is changed step by step, with weaker reasons for a picture left in place, so
    // each check shows which of the competing fields wins. The order that comes out is hacker,
    // friendly name, group, idle.
    core::CurrentVisitor v;
    v.DNS = "host.example";
    v.VisitNumber = 1;
    v.FriendlyName = "Friend";
    v.GroupName = "*.example";
    EXPECT_EQ(engine::visitorLook(v).picture, core::PICTURE_FRIENDLY);
    EXPECT_EQ(engine::visitorLook(v).name, "Friend");
    v.Idle = true;
    EXPECT_EQ(engine::visitorLook(v).picture, core::PICTURE_FRIENDLY) << "a friendly name beats idle";
    // Level 4 is enough for the hacker picture, which replaces the friendly one, yet the name
    // shown is still the friendly name: picture and name are chosen separately.
    v.HackLevel = 4;
    EXPECT_EQ(engine::visitorLook(v).picture, core::PICTURE_HACKER);
    EXPECT_EQ(engine::visitorLook(v).name, "Friend");
    // Level 3 is just below the limit, so the hacker picture goes although the level is not zero.
    v.HackLevel = 3;
    // Idle is still set here, so this also shows that a group beats idle.
    v.FriendlyName.clear();
    EXPECT_EQ(engine::visitorLook(v).picture, core::PICTURE_GROUP);
    // With both names gone idle is what remains, and the name falls back to the host name.
    v.GroupName.clear();
    EXPECT_EQ(engine::visitorLook(v).picture, core::PICTURE_IDLE);
    EXPECT_EQ(engine::visitorLook(v).name, "host.example");
}

TEST(LiveGrids, BrowserCells)
{
    struct Case {
        std::string code;
        bool spider;
        int picture;
        std::string text;
    };
    // A known two-letter prefix becomes a picture and the rest of the code the text: "NS4.7" gives
    // the Netscape picture and "4.7". The prefix is case-sensitive, so "ie6" stays plain text, as
    // does an unknown code such as "PROXY". A bare "IE" has no version and gives an empty cell.
    // The spider flag overrides the code and drops the version.
    const Case cases[] = {
        {"IE6", false, core::PICTURE_EXPLORER, "6"},
        {"IE5.5", false, core::PICTURE_EXPLORER, "5.5"},
        {"NS4.7", false, core::PICTURE_NETSCAPE, "4.7"},
        {"OP7", false, core::PICTURE_OPERA, "7"},
        {"IE", false, -1, ""},
        {"", false, -1, ""},
        {"PROXY", false, -1, "PROXY"},
        {"ie6", false, -1, "ie6"},
        {"IE6", true, core::PICTURE_SPIDER, ""},
    };
    for (const auto& c : cases) {
        core::CurrentVisitor v;
        v.Browser = c.code;
        v.IsSpider = c.spider;
        auto cell = engine::browserCell(v);
        EXPECT_EQ(cell.picture, c.picture) << c.code;
        EXPECT_EQ(cell.text, c.text) << c.code;
    }
}

TEST(LiveGrids, UpdateGridRefreshesTheRow)
{
    Monitor m;
    m.openAll();
    // A reference into the visitor table: the changes below reach the grid when UpdateGrid reads
    // the record again.
    core::CurrentVisitor& v = m.visitors[1];
    v.CurrentPage = "/about.htm";
    // The page cell joins the page and its query, as "/moved.htm?item=42" shows in the next test.
    // An empty query leaves the bare page.
    v.QueryText = "";
    v.LastHitTime = *values::Date::fromParts(2024, 5, 6, 10, 9, 8);
    // The highest status that still draws no error picture; 401 further down is the first checked
    // value that does.
    v.LastStatus = 400;
    v.Referrer = "http://example.net/";
    // Turns the name picture from {3} into {4} in the expected row.
    v.Idle = true;
    v.RowChanged = true;
    m.live.UpdateGrid(1);
    const Grid& grid = m.grids.VsGrid;
    EXPECT_EQ(render(grid, 1),
        "www.example.com|{4}|1|1|dsl-10.example.net|/about.htm|09:58:02|10:09:08|{7}6|US|http://example.net/");
    // The flag is cleared once the row has been redrawn.
    EXPECT_FALSE(v.RowChanged);
    v.LastStatus = 401;
    m.live.UpdateGrid(1);
    EXPECT_EQ(grid.cell(1, engine::VISITOR_COL_PAGE).picture, core::PICTURE_ERROR_STATUS);
    // A good status has to remove the error picture again, since the same cell is reused for the
    // visitor's next page.
    v.LastStatus = 200;
    m.live.UpdateGrid(1);
    EXPECT_EQ(grid.cell(1, engine::VISITOR_COL_PAGE).picture, -1);
}

TEST(LiveGrids, UpdateGridWithoutARowLeavesRowChangedAndABadIndexIsReported)
{
    Monitor m;
    m.openAll();
    // Takes away the grid row but leaves the visitor in the table, so from here on visitor numbers
    // and row numbers differ by one.
    m.grids.VsGrid.removeRow(2);
    m.visitors[2].RowChanged = true;
    m.live.UpdateGrid(2);
    // Nothing was drawn, so the flag stays set and the change is not lost.
    EXPECT_TRUE(m.visitors[2].RowChanged);
    // Later visitors' rows have moved up one place and are still found.
    m.visitors[3].CurrentPage = "/moved.htm";
    // Visitor 3 is now in row 2. Using the visitor's number as the row would write to the wrong
    // visitor, hence the check of the key below.
    m.live.UpdateGrid(3);
    EXPECT_EQ(m.grids.VsGrid.rowData(2), m.visitors[3].Key);
    EXPECT_EQ(m.grids.VsGrid.text(2, engine::VISITOR_COL_PAGE), "/moved.htm?item=42");

    // An index outside the table is an error inside UpdateGrid: it has to end up in the log under
    // the routine's name, without a message box that would wait for the user.
    m.live.UpdateGrid(99);
    EXPECT_TRUE(m.prompter.shown.empty()) << "no box";
    EXPECT_NE(test::TempDir::read(m.data / "QVM.LOG").find("UpdateGrid"), std::string::npos);
}

TEST(LiveGrids, NewRowKeepsTheSelectedVisitorSelected)
{
    Monitor m;
    auto visitors = test::fixtureVisitors();
    m.open(visitors[0]);
    EXPECT_EQ(m.grids.VsGrid.currentRow(), 1) << "the first row becomes current";
    m.open(visitors[1]);
    // Moves the selection away from the first row, so that the check below can tell a kept
    // selection from one reset to the first or moved to the newest row.
    m.grids.VsGrid.setCurrentRow(2);
    m.open(visitors[2]);
    EXPECT_EQ(m.grids.VsGrid.currentRow(), 2);
    // Drawing may be switched off while a row is added; leaving it off would freeze the grid on
    // screen.
    EXPECT_TRUE(m.grids.VsGrid.redraw()) << "drawing is on again";
}

TEST(LiveGrids, AVisitorOfAnotherSiteGetsAHiddenRowUntilAllSitesAreChosen)
{
    Monitor m;
    m.state.CurrentSite = 2;
    // Applied while the grid is still empty, so hiding the first row below is the work of the code
    // that adds it and not of a later filter run.
    m.live.FilterGrids();
    auto visitors = test::fixtureVisitors();
    m.open(visitors[0]);  // site 1
    m.open(visitors[2]);  // site 2
    const Grid& grid = m.grids.VsGrid;
    EXPECT_TRUE(grid.rowHidden(1));
    EXPECT_FALSE(grid.rowHidden(2));
    // The first visitor's row is hidden, so the second one is the first row that can become
    // current.
    EXPECT_EQ(grid.currentRow(), 2) << "a hidden row is never made current";
    EXPECT_TRUE(grid.columnHidden(engine::VISITOR_COL_SITE));

    // Site 0 stands for all sites. Filtering again has to bring back the row that was hidden when
    // it was added.
    m.state.CurrentSite = 0;
    m.live.FilterGrids();
    EXPECT_EQ(shownRows(grid), (std::vector<int>{1, 2}));
    EXPECT_FALSE(grid.columnHidden(engine::VISITOR_COL_SITE)) << "all sites show the site beside each row";
}

namespace {

/// A row of the alerts, spiders or exceptions grid: site number, site name, and column 3.
void addSiteRow(Grid& grid, int site, const std::string& column3)
{
    // The rows share one key, so the tests identify them by position: the first call fills row 1.
    int row = grid.addRow("k");
    grid.setText(row, 0, std::to_string(site));
    // Site 0 means that the entry belongs to no site, and its name stays empty.
    grid.setText(row, 1, site ? "site " + std::to_string(site) : "");
    grid.setText(row, 3, column3);
}

}  // namespace

TEST(LiveGrids, FilterShowsTheSelectedSitesAlertsSpidersAndExceptions)
{
    Monitor m;
    // The order of these two calls matters: ExceptionFilter below is a position in this list,
    // where 110 is first and 161 second, and not an exception number.
    core::AddExType(m.exTypes, 110, "Too many visitors", true, false);
    core::AddExType(m.exTypes, 161, "Too many not-found pages", true, false);
    // Rule "2" of site 1 is in rows 2 and 4, on both sides of the row of site 2, so hiding has to
    // work in the middle of the grid as well.
    for (auto [site, rule] : {std::pair{1, "1"}, {1, "2"}, {2, "1"}, {1, "2"}})
        addSiteRow(m.grids.logGrid, site, rule);
    for (int site : {1, 2, 1})
        addSiteRow(m.grids.spiderGrid, site, "");
    // The last entry has site 0 and a number that was not added as a type above, so it tests both
    // special cases in one row.
    for (auto [site, number] : {std::pair{1, "110"}, {1, "161"}, {2, "161"}, {0, "122"}})
        addSiteRow(m.grids.exGrid, site, number);

    m.state.CurrentSite = 1;
    m.live.FilterGrids();
    // Row 3 belongs to site 2. The site's filters have not been set yet, so the site number alone
    // decides here.
    EXPECT_EQ(shownRows(m.grids.logGrid), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(shownRows(m.grids.spiderGrid), (std::vector<int>{1, 3}));
    EXPECT_EQ(shownRows(m.grids.exGrid), (std::vector<int>{1, 2, 4})) << "exceptions of no site show with every site";
    // With a single site chosen the site columns would repeat the same value in each row, so both
    // are hidden.
    for (const Grid* grid : {&m.grids.logGrid, &m.grids.spiderGrid, &m.grids.exGrid}) {
        EXPECT_TRUE(grid->columnHidden(0));
        EXPECT_TRUE(grid->columnHidden(1));
        EXPECT_TRUE(grid->redraw());
    }

    // Compared with the rule in column 3, which leaves rows 2 and 4 of the alerts.
    m.sites.site(1).AlertFilter = 2;
    m.sites.site(1).ExceptionFilter = 2;  // the second type: 161
    m.live.FilterGrids();
    EXPECT_EQ(shownRows(m.grids.logGrid), (std::vector<int>{2, 4}));
    // Row 2 holds 161, the selected type. Row 4 holds 122 but belongs to no site, and such entries
    // pass the type filter too.
    EXPECT_EQ(shownRows(m.grids.exGrid), (std::vector<int>{2, 4}));

    m.sites.site(1).ExceptionFilter = 9;  // no such position: nothing filtered
    m.live.FilterGrids();
    EXPECT_EQ(shownRows(m.grids.exGrid), (std::vector<int>{1, 2, 4}));

    // A site's own filters count only while that site is chosen: AlertFilter of site 1 is still 2,
    // yet the four alert rows come back.
    m.state.CurrentSite = 0;
    m.live.FilterGrids();
    EXPECT_EQ(shownRows(m.grids.logGrid), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(shownRows(m.grids.spiderGrid), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(shownRows(m.grids.exGrid), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(m.grids.logGrid.columnHidden(0)) << "the site number stays hidden";
    EXPECT_FALSE(m.grids.logGrid.columnHidden(1));
}

TEST(LiveGrids, CaptionOverTheGrids)
{
    Monitor m;
    // Site 1 gets different numbers for each counter, so a caption that reads the wrong one fails.
    // The spider counters are left alone and give the "No Spiders" wording.
    core::SiteRecord& site = m.sites.site(1);
    site.CurrentVisitors = 2;
    site.TotalVisitors = 30;
    site.DayVisitors = 9;
    site.PeakVisitors = 5;
    site.TotalAlerts = 4;
    site.DayAlerts = 1;
    site.TotalExceptions = 11;
    site.DayExceptions = 6;
    struct Case {
        int32_t selected;
        int16_t view;
        bool paused;
        bool asleep;
        bool deleted;
        std::string caption;
    };
    // clang-format off
    const Case cases[] = {
        {0, core::VIEW_VISITORS,   false, false, false, "All Sites [No Active Visitors] Total: 0 Today: 0"},
        {0, core::VIEW_ALERTS,     false, false, false, "All Sites [No Alerts] Today: 0"},
        {0, core::VIEW_SPIDERS,    false, false, false, "All Sites [No Spiders] Today: 0"},
        {0, core::VIEW_EXCEPTIONS, false, false, false, "All Sites [No Exceptions] Today: 0"},
        {0, core::VIEW_VISITORS,   true,  true,  false, "All Sites [No Active Visitors] Total: 0 Today: 0"},
        {1, core::VIEW_VISITORS,   false, false, false, "www.example.com [2 Active Visitors] Total: 30 Today: 9 Peak: 5"},
        {1, core::VIEW_ALERTS,     false, false, false, "www.example.com [4 Alerts] Today: 1"},
        {1, core::VIEW_SPIDERS,    false, false, false, "www.example.com [No Spiders] Today: 0"},
        {1, core::VIEW_EXCEPTIONS, false, false, false, "www.example.com [11 Exceptions] Today: 6"},
        {1, core::VIEW_VISITORS,   true,  false, false, "www.example.com [2 Active Visitors] Total: 30 Today: 9 Peak: 5 [Stopped] Paused by user"},
        {1, core::VIEW_ALERTS,     true,  true,  false, "www.example.com [4 Alerts] Today: 1 [Stopped] Paused by user [Sleep Mode]"},
        {1, core::VIEW_VISITORS,   false, true,  false, "www.example.com [2 Active Visitors] Total: 30 Today: 9 Peak: 5 [Sleep Mode]"},
        {1, core::VIEW_SPIDERS,    false, false, true,  "www.example.com [No Spiders] Today: 0 [Stopped] Paused by user"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The cases share one site record, so each of them sets every flag again and none inherits
        // a state from the case before.
        m.state.CurrentSite = c.selected;
        m.state.CurrentView = c.view;
        site.Paused = c.paused;
        site.Asleep = c.asleep;
        site.Deleted = c.deleted;
        // The status text follows "[Stopped]", which appears for a deleted site as well as for a
        // paused one.
        site.StatusText = c.paused || c.deleted ? "Paused by user" : "";
        // The caption follows CurrentSite, not the argument, which is 0 even for the cases of site
        // 1. With all sites chosen the numbers come from the shared counters, so they are 0 here
        // despite the site's 30 visitors, and paused or asleep is not mentioned.
        m.live.UpdateCounters(0);
        EXPECT_EQ(m.captions.caption, c.caption);
    }
}

TEST(LiveGrids, CaptionOfAllSitesCountsEveryOpenVisit)
{
    Monitor m;
    auto visitors = test::fixtureVisitors();
    for (int i = 0; i < 3; ++i)
        m.open(visitors[size_t(i)]);
    // Set after the visits were opened, so the caption shows where its numbers come from: 3 is the
    // number of open visits, 12 and 5 are these counters.
    m.counters.AllVisitorsTotal = 12;
    m.counters.AllVisitorsToday = 5;
    m.live.UpdateCounters(0);
    EXPECT_EQ(m.captions.caption, "All Sites [3 Active Visitors] Total: 12 Today: 5");
    m.counters.AllAlertsTotal = 2;
    m.counters.AllAlertsToday = 2;
    // The view decides which counters are shown; the visitor counts set above must not leak into
    // the alerts caption.
    m.state.CurrentView = core::VIEW_ALERTS;
    m.live.UpdateCounters(0);
    EXPECT_EQ(m.captions.caption, "All Sites [2 Alerts] Today: 2");
}

TEST(LiveGrids, SiteTreeTexts)
{
    Monitor m;
    core::SiteRecord& site = m.sites.site(2);
    struct Case {
        bool paused;
        std::string status;
        int32_t open;
        std::string text;
    };
    const Case cases[] = {
        {false, "", 0, "shop.example.org"},
        {false, "", 3, "shop.example.org (3)"},
        {true, "", 3, "shop.example.org (Paused)"},
        {true, "Paused by user", 0, "shop.example.org (Paused:Paused by user)"},
    };
    // A paused site shows its pause in place of the number of visitors: 3 open visits give "(3)"
    // while it runs and "(Paused)" afterwards. The status text is added after a colon when there
    // is one, and a count of 0 is left out.
    for (const auto& c : cases) {
        site.Paused = c.paused;
        site.StatusText = c.status;
        site.CurrentVisitors = c.open;
        m.live.UpdatePausedCaptions(2);
        // The tree entry's key is "lf" followed by the site number.
        EXPECT_EQ(m.captions.treeTexts["lf2"], c.text);
    }
    // Asking for site 7 must not leave a text under its key.
    m.live.UpdatePausedCaptions(7);
    EXPECT_FALSE(m.captions.treeTexts.contains("lf7"));
}
