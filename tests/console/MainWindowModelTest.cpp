// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConsoleFixtures.h"

#include "VisitorFixtures.h"

#include "console/mainwindow/MainWindowModel.h"
#include "engine/fakes/RecordingCaptions.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>

using namespace ostrel;
using console::MainWindowModel;

namespace {

/// The engine's state with the fixture data, and the window's decisions over it.
struct Model {
    // The body runs after every member is built, so the model exists before its sites do. What a
    // test later changes through seams still reaches it, because it works on the same state, sites
    // and grids.
    Model()
    {
        test::addConsoleSites(seams.sites);
        test::addConsoleExTypes(seams.exTypes);
    }
    // Kept out of the constructor so that tests of the tree, the selectors or closing run without
    // rows. Tests that expect row numbers or set a current row call this first.
    void fillGrids()
    {
        for (const core::CurrentVisitor& visitor : test::fixtureVisitors())
            seams.openVisit(live, visitor);
        test::addConsoleRows(seams.grids);
    }

    // Members are built in the order declared, and each needs the ones before it: seams takes the
    // path of dir, live takes captions, and model takes both seams and live. Destruction runs
    // backwards, so the directory outlives what was given its path.
    test::TempDir dir;
    engine::RecordingGridSeams seams{dir.path()};
    engine::RecordingCaptions captions;
    engine::LiveGrids live = seams.liveGrids(captions);
    MainWindowModel model{seams.state, seams.sites, seams.exTypes, seams.grids, live, "Ostrel"};
};

// Lets a test compare tool states whatever order they come in. A tool listed twice collapses to
// its last state, so the size of the map counts distinct tools.
std::map<std::string, bool> asMap(const std::vector<console::ToolState>& states)
{
    std::map<std::string, bool> map;
    for (const console::ToolState& s : states)
        map[s.tool] = s.on;
    return map;
}

std::vector<int> shownRows(const core::Grid& grid) { return grid.shownRows(); }

}  // namespace

TEST(MainWindowModel, VisitorPopupEnablingByViewRowReferrerSiteAndFtp)
{
    struct Case {
        const char* what;
        int16_t view;
        int row;  ///< current row of the view's grid; -1 none
        int32_t site;
        bool cancel;
        bool referrer;  ///< miOpenReferrer
        bool log;       ///< miViewLog
        bool others;    ///< every other visitor command
    };
    // Visitors grid: row 1 has a referrer, row 2 none. Alerts: row 1 has one, row 2 none.
    // Spiders: row 1 none, row 2 has one (column 9). Site 2 is fetched over FTP.
    // clang-format off
    const Case cases[] = {
        {"visitor with referrer, local site",  core::VIEW_VISITORS,   1, 1, false, true,  true,  true},
        {"visitor without referrer",           core::VIEW_VISITORS,   2, 1, false, false, true,  true},
        {"all sites: no log",                  core::VIEW_VISITORS,   1, 0, false, true,  false, true},
        {"FTP site: no log",                   core::VIEW_VISITORS,   1, 2, false, true,  false, true},
        {"no row selected",                    core::VIEW_VISITORS,  -1, 1, false, false, false, false},
        {"alert with referrer",                core::VIEW_ALERTS,     1, 1, false, true,  false, true},
        {"alert without referrer",             core::VIEW_ALERTS,     2, 1, false, false, false, true},
        {"spider without referrer",            core::VIEW_SPIDERS,    1, 1, false, false, false, true},
        {"spider with referrer in column 9",   core::VIEW_SPIDERS,    2, 0, false, true,  false, true},
        {"alerts view, nothing selected",      core::VIEW_ALERTS,    -1, 0, false, false, false, false},
        {"exceptions view: no pop-up",         core::VIEW_EXCEPTIONS, 1, 1, true,  false, false, false},
    };
    // clang-format on
    Model m;
    m.fillGrids();
    // Empties the referrer to make row 2 the "without referrer" case. This must follow
    // fillGrids(), which puts the row there.
    m.seams.grids.VsGrid.setText(2, engine::VISITOR_COL_REFERRER, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.seams.state.CurrentView = c.view;
        m.seams.state.CurrentSite = c.site;
        // All three grids get the same current row, so only CurrentView tells which one the
        // decision should read. Reading the wrong grid shows up: row 1 has a referrer among the
        // alerts but none among the spiders.
        for (core::Grid* grid : {&m.seams.grids.VsGrid, &m.seams.grids.logGrid, &m.seams.grids.spiderGrid})
            grid->setCurrentRow(c.row);
        const console::PopupDecision decision = m.model.onBandOpening("Popup");
        EXPECT_EQ(decision.cancel, c.cancel);
        if (c.cancel) {
            // A cancelled pop-up carries no tool states at all, so the count of 12 below does not
            // apply to it.
            EXPECT_TRUE(decision.enabled.empty());
            continue;
        }
        const auto states = asMap(decision.enabled);
        // Asserted before the loop, because an empty list would pass the loop without checking
        // anything.
        ASSERT_EQ(states.size(), 12u);
        for (const auto& [tool, on] : states) {
            // Two commands have rules of their own. For the FTP site in the visitors view,
            // miOpenReferrer is expected on, miViewLog off, and the rest on.
            const bool expected = tool == "miOpenReferrer" ? c.referrer : tool == "miViewLog" ? c.log : c.others;
            EXPECT_EQ(on, expected) << tool;
        }
    }
}

TEST(MainWindowModel, OtherBandsOpenUntouched)
{
    Model m;
    // This is the view in which "Popup" is cancelled, so the checks below show that the cancelling
    // depends on the band's name as well as on the view.
    m.seams.state.CurrentView = core::VIEW_EXCEPTIONS;
    for (const char* band : {"mnFile", "mnView", "TreePopup", "SettingsPopup"}) {
        const console::PopupDecision decision = m.model.onBandOpening(band);
        EXPECT_FALSE(decision.cancel) << band;
        EXPECT_TRUE(decision.enabled.empty()) << band;
    }
}

// The expected list is in order, with each parent ahead of its children: ROOT, SITES, the sites,
// then All Sites directly under ROOT. There is no lf3 among the keys, which is how a removed site
// shows.
TEST(MainWindowModel, TreeHoldsRootSitesFolderEachSiteNotRemovedAndAllSites)
{
    Model m;
    m.seams.sites.site(1).CurrentVisitors = 3;
    m.seams.sites.site(2).CurrentVisitors = 5;  // paused: the count is not shown
    // Exactly one node is selected, the one whose key carries the current site: 4 gives lf4.
    m.seams.state.CurrentSite = 4;
    const std::vector<console::SiteTreeNode> nodes = m.model.treeNodes();
    struct Expected {
        const char* key;
        const char* parent;
        const char* text;
        int picture;
        bool expanded;
        bool selected;
    };
    // clang-format off
    const Expected expected[] = {
        {"ROOT",  "",      "Ostrel",                       16, true,  false},
        {"SITES", "ROOT",  "Monitored Sites",              13, true,  false},
        {"lf1",   "SITES", "www.example.com (3)",          14, false, false},
        {"lf2",   "SITES", "shop.example.org (Paused)",    14, false, false},
        {"lf4",   "SITES", "proxy.example.net",            23, false, true},
        {"lf0",   "ROOT",  "All Sites",                     9, false, false},
    };
    // clang-format on
    ASSERT_EQ(nodes.size(), std::size(expected));
    // The size is asserted first because the loop indexes both lists by the same i and would
    // otherwise read past the shorter one.
    for (size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(nodes[i].key, expected[i].key);
        EXPECT_EQ(nodes[i].parentKey, expected[i].parent);
        EXPECT_EQ(nodes[i].text, expected[i].text);
        EXPECT_EQ(nodes[i].picture, expected[i].picture);
        EXPECT_EQ(nodes[i].expanded, expected[i].expanded);
        EXPECT_EQ(nodes[i].selected, expected[i].selected);
    }
    // Comparing the whole map also fails on an extra tool, not just on a wrong state.
    EXPECT_EQ(asMap(m.model.siteToolStates()), (std::map<std::string, bool>{{"miEdit", true}, {"miDelete", true}}));
}

// The log type is decided before the Cluster flag. Type 5 with Cluster set still gives 23, while
// types 0 and 4 fall through to the flag and give 24 with it and 14 without.
TEST(MainWindowModel, SitePictureByLogTypeThenFolders)
{
    struct Case {
        int16_t type;
        bool cluster;
        int picture;
    };
    // Type 3 is a proxy log, 5 an ISA Server log, 4 a firewall log (which keeps the site's picture).
    for (const Case& c : {Case{0, false, 14}, Case{0, true, 24}, Case{3, false, 23}, Case{5, true, 23},
             Case{4, false, 14}, Case{4, true, 24}}) {
        core::SiteRecord site;
        site.Type = c.type;
        site.Cluster = c.cluster;
        EXPECT_EQ(console::sitePicture(site), c.picture) << c.type << " " << c.cluster;
    }
}

TEST(MainWindowModel, NoSiteLeavesRootFolderAndAllSitesAndNoSiteCommands)
{
    Model m;
    // Clears the sites the constructor added. The three fixed nodes do not depend on any site, so
    // they remain.
    m.seams.sites.clear();
    const std::vector<console::SiteTreeNode> nodes = m.model.treeNodes();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].text, "Ostrel");
    EXPECT_EQ(nodes[1].text, "Monitored Sites");
    EXPECT_EQ(nodes[2].text, "All Sites");
    EXPECT_EQ(asMap(m.model.siteToolStates()), (std::map<std::string, bool>{{"miEdit", false}, {"miDelete", false}}));
}

TEST(MainWindowModel, SiteKeysReadBack)
{
    EXPECT_EQ(console::siteKey(3), "lf3");
    EXPECT_EQ(console::siteOfKey("lf3"), 3);
    // Zero is a valid result, the key of All Sites, and differs from no value. Callers have to
    // test has_value() and not the number.
    EXPECT_EQ(console::siteOfKey("lf0"), 0);
    EXPECT_EQ(console::siteOfKey("lf12"), 12);
    // The whole key must be "lf" followed by digits. Rejected here are a prefix with no digits, a
    // minus sign, a trailing letter, an empty key and a wrong prefix.
    for (const char* other : {"ROOT", "SITES", "lf", "lf-1", "lf3x", "", "xx3"})
        EXPECT_FALSE(console::siteOfKey(other).has_value()) << other;
}

TEST(MainWindowModel, TreeClickSelectsTheSiteFiltersAndRefreshesTheCaption)
{
    Model m;
    m.fillGrids();
    EXPECT_TRUE(m.model.onTreeNodeClick("lf2"));
    EXPECT_EQ(m.seams.state.CurrentSite, 2);
    EXPECT_EQ(shownRows(m.seams.grids.logGrid), (std::vector<int>{3}));
    // Only the first 16 characters are compared, the length of "shop.example.org", so whatever
    // follows the site's name in the caption is left open.
    EXPECT_EQ(m.captions.caption.substr(0, 16), "shop.example.org");
    EXPECT_EQ(asMap(m.model.selectedSiteToolStates()).at("miStart"), true) << "site 2 is paused";
    EXPECT_EQ(asMap(m.model.selectedSiteToolStates()).at("miStop"), false);

    // These two nodes stand for no site, so a click on them returns false and the earlier choice
    // of site 2 stays.
    for (const char* node : {"ROOT", "SITES"}) {
        EXPECT_FALSE(m.model.onTreeNodeClick(node));
        EXPECT_EQ(m.seams.state.CurrentSite, 2) << node;
    }

    // Site 0 means all sites: the click is accepted and lifts the site filter, but there is no
    // single site to start or stop, so its tools are off.
    EXPECT_TRUE(m.model.onTreeNodeClick("lf0"));
    EXPECT_EQ(m.seams.state.CurrentSite, 0);
    EXPECT_EQ(shownRows(m.seams.grids.logGrid), (std::vector<int>{1, 2, 3, 4}));
    for (const auto& [tool, on] : asMap(m.model.selectedSiteToolStates()))
        EXPECT_FALSE(on) << tool;
}

TEST(MainWindowModel, CurrentLogFileOfFtpFoldersPlainAndNoSite)
{
    Model m;
    // Site 0 has no file. The FTP site gives host, folder and file name parted by blanks. Site 4
    // has two folders, and each path is followed by a blank, which is why its text ends in one.
    const std::pair<int32_t, std::string> cases[] = {
        {0, ""},
        {1, "/var/log/apache2/access.log"},
        {2, "ftp.example.org /logs ex240506.log"},
        {4, "/srv/isa1/ISALOG_20240506.log /srv/isa2/ISALOG_20240506.log "},
    };
    for (const auto& [site, text] : cases) {
        m.seams.state.CurrentSite = site;
        EXPECT_EQ(m.model.currentLogFileText(), text) << site;
    }
}

TEST(MainWindowModel, AlertSelectorListsTheSitesRulesWithTheStoredChoice)
{
    Model m;
    m.seams.state.CurrentSite = 0;
    // Rules belong to a site, so with site 0 just the first entry is left. Its label, "All
    // Alerts", is worded differently from the entry itself.
    console::SelectorContents all = m.model.alertSelector();
    EXPECT_EQ(all.entries, std::vector<std::string>{"(all alerts)"});
    EXPECT_EQ(all.selected, 0);
    EXPECT_EQ(all.label, "All Alerts");

    m.seams.state.CurrentSite = 1;
    // The stored filter is also the position in the list, as entry 0 is "(all alerts)". A value of
    // 2 therefore selects the third entry, "2. Search engines", whose text becomes the label.
    m.seams.sites.site(1).AlertFilter = 2;
    console::SelectorContents one = m.model.alertSelector();
    EXPECT_EQ(
        one.entries, (std::vector<std::string>{"(all alerts)", "1. Default (All Visitors)", "2. Search engines"}));
    EXPECT_EQ(one.selected, 2);
    EXPECT_EQ(one.label, "2. Search engines");

    m.seams.sites.site(1).AlertFilter = 7;  // a rule no longer there
    // The list ends at position 2, so a stored 7 falls back to entry 0 and does not select past
    // the end.
    EXPECT_EQ(m.model.alertSelector().selected, 0);
}

TEST(MainWindowModel, ExceptionSelectorListsEveryTypeOnce)
{
    Model m;
    // The order matters, because onExceptionChoice() takes a position in this list: 3 stands for
    // type 161.
    EXPECT_EQ(m.model.exceptionSelectorEntries(),
        (std::vector<std::string>{"(all exceptions)", "110. More than [value] visitors at once",
            "130. A visitor read more than [value] pages", "161. Too many pages not found",
            "180. SQL Server not responding"}));
}

TEST(MainWindowModel, AlertChoiceIsKeptPerSiteAndNarrowsTheAlerts)
{
    Model m;
    m.fillGrids();
    m.seams.state.CurrentSite = 0;
    // With all sites shown there is no site to keep the choice in. The call returns no label,
    // leaves every site's filter at 0 and hides no rows.
    EXPECT_FALSE(m.model.onAlertChoice(2, "2. Search engines").has_value());
    for (const core::SiteRecord& site : m.seams.sites.Sites)
        EXPECT_EQ(site.AlertFilter, 0);
    EXPECT_EQ(shownRows(m.seams.grids.logGrid), (std::vector<int>{1, 2, 3, 4}));

    ASSERT_TRUE(m.model.onTreeNodeClick("lf1"));
    EXPECT_EQ(shownRows(m.seams.grids.logGrid), (std::vector<int>{1, 2, 4})) << "all alerts of site 1";
    EXPECT_EQ(m.model.onAlertChoice(2, "2. Search engines"), "2. Search engines");
    EXPECT_EQ(shownRows(m.seams.grids.logGrid), (std::vector<int>{2, 4}));

    // Site 2 still has its own filter of 0, so its alert in row 3 shows. Going back to site 1
    // brings back rows 2 and 4 without choosing again, since the click applies the stored filter.
    ASSERT_TRUE(m.model.onTreeNodeClick("lf2"));
    EXPECT_EQ(shownRows(m.seams.grids.logGrid), (std::vector<int>{3}));
    ASSERT_TRUE(m.model.onTreeNodeClick("lf1"));
    EXPECT_EQ(shownRows(m.seams.grids.logGrid), (std::vector<int>{2, 4}));
    EXPECT_EQ(m.model.alertSelector().label, "2. Search engines");
}

TEST(MainWindowModel, ExceptionChoiceFiltersBySiteOwnChoice)
{
    Model m;
    m.fillGrids();
    m.seams.state.CurrentSite = 0;
    EXPECT_FALSE(m.model.onExceptionChoice(3));

    ASSERT_TRUE(m.model.onTreeNodeClick("lf1"));
    EXPECT_TRUE(m.model.onExceptionChoice(3));  // 161
    EXPECT_EQ(m.seams.sites.site(1).ExceptionFilter, 3);
    // Row 4 belongs to no site, so the site filter lets it through here and for site 2 below; it
    // still has to match the chosen type.
    EXPECT_EQ(shownRows(m.seams.grids.exGrid), (std::vector<int>{2, 4})) << "161 of site 1 and the one of no site";

    ASSERT_TRUE(m.model.onTreeNodeClick("lf2"));
    EXPECT_EQ(shownRows(m.seams.grids.exGrid), (std::vector<int>{3, 4})) << "site 2 has no choice of its own";
}

TEST(MainWindowModel, ClosedBandsSwitchTheirPanesOff)
{
    Model m;
    m.seams.state.ShowVisitedPages = true;
    m.seams.state.ShowTraceView = true;

    // A band without a pane of its own only marks the layout as changed; no tool is checked,
    // unchecked or hidden.
    console::BandClosedEffect other = m.model.onBandClosed("BandToolBar");
    EXPECT_TRUE(m.seams.state.LayoutChanged);
    EXPECT_TRUE(other.checked.empty());
    EXPECT_TRUE(other.visible.empty());

    console::BandClosedEffect pages = m.model.onBandClosed("Band5");
    EXPECT_FALSE(m.seams.state.ShowVisitedPages);
    EXPECT_EQ(asMap(pages.checked), (std::map<std::string, bool>{{"miShowPages", false}}));

    // Closing the trace band does two things: it unchecks miShowTrace and hides miLockTrace,
    // whereas Band5 only unchecks its tool.
    console::BandClosedEffect trace = m.model.onBandClosed("BandTrace");
    EXPECT_FALSE(m.seams.state.ShowTraceView);
    EXPECT_EQ(asMap(trace.checked), (std::map<std::string, bool>{{"miShowTrace", false}}));
    EXPECT_EQ(asMap(trace.visible), (std::map<std::string, bool>{{"miLockTrace", false}}));
}

TEST(MainWindowModel, CloseAsksOutsideServiceModeAndSavesAChangedLayout)
{
    Model m;
    platform::RecordingPrompter& prompter = m.seams.prompter;

    // In service mode the window goes to the tray without a question, so no answer is prepared and
    // nothing may be recorded.
    m.seams.state.ServiceMode = true;
    EXPECT_EQ(m.model.onCloseRequested(prompter).outcome, console::CloseOutcome::HideToTray);
    EXPECT_TRUE(prompter.shown.empty());
    m.seams.state.ServiceMode = false;

    // An answer is set before each call that asks. No keeps the window open and sets CancelClose.
    prompter.answers = {platform::PromptAnswer::No};
    EXPECT_EQ(m.model.onCloseRequested(prompter).outcome, console::CloseOutcome::Stay);
    EXPECT_EQ(m.seams.state.CancelClose, 1);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Ostrel");
    EXPECT_EQ(prompter.shown[0].text, "Are you sure you want to close Ostrel?");
    EXPECT_EQ(prompter.shown[0].buttons, platform::PromptButtons::YesNo);
    EXPECT_EQ(prompter.shown[0].icon, platform::PromptIcon::Question);

    prompter.answers = {platform::PromptAnswer::Yes};
    console::CloseDecision unchanged = m.model.onCloseRequested(prompter);
    EXPECT_EQ(unchanged.outcome, console::CloseOutcome::Close);
    EXPECT_FALSE(unchanged.saveLayout);

    // The same Yes now asks for the layout to be saved, because the change was reported first. The
    // call before it had no change to save.
    m.model.onLayoutChanged();
    prompter.answers = {platform::PromptAnswer::Yes};
    EXPECT_TRUE(m.model.onCloseRequested(prompter).saveLayout);
}

// 2026-12-18, issue 40: the trace settled at 5,001 events instead of 5,000.
TEST(MainWindowModel, TraceKeepsTheNewest5000Events)
{
    Model m;
    core::Grid& trace = m.seams.grids.TraceGrid;
    // Fixed rows are header rows, not events, so they are subtracted from each count and the
    // oldest event sits at this index.
    const int first = trace.fixedRows();
    m.seams.sites.site(1).LastReadPos = 4096;
    for (int i = 1; i <= console::TRACE_ROWS; ++i)
        (void)console::AddTraceRow(trace, m.seams.sites, 1, "line " + std::to_string(i));
    EXPECT_EQ(trace.rowCount() - first, 5000);
    EXPECT_EQ(trace.text(first, 2), "line 1");

    // The returned row must be the event's place after the oldest was removed. With one fixed row,
    // that is 5000 and not 5001. Tabs in the text become blanks, and column 1 shows the site's
    // LastReadPos.
    const int row = console::AddTraceRow(trace, m.seams.sites, 1, "GET\t/a\tb");
    EXPECT_EQ(trace.rowCount() - first, 5000) << "the 5,001st event pushed the first out";
    EXPECT_EQ(row, trace.rowCount() - 1);
    EXPECT_EQ(trace.text(first, 2), "line 2");
    EXPECT_EQ(trace.text(row, 0), "www.example.com");
    EXPECT_EQ(trace.text(row, 1), "4096");
    EXPECT_EQ(trace.text(row, 2), "GET /a b");
}
