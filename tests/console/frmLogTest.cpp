// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConsoleFixtures.h"

#include "tests/support/TempDir.h"
#include "uikit/GridView.h"
#include "values/VbConversions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>

using namespace ostrel;

namespace {

// Drives the main window on a temporary folder and checks what a user would see: panes, tools,
// captions, tree, popups and tips. A test first sets up the shared state, sites and grids through
// the fixture, then calls load(), acts through actions, signals or the model, and reads the
// outcome back from the window, its bands and the same state. Whatever loading has to pick up,
// including a layout file, must be in place before load(). Each Window has its own folder, so
// layout files and QVM.LOG do not carry over between tests, while two loads on one Window share
// them.
struct Window {
    // Members are initialised in the order they are declared, not the order written here, so dir
    // must stay above fixture for dir.path() to be valid.
    explicit Window(std::string appTitle = "Ostrel") : fixture(dir.path(), std::move(appTitle)) {}

    // Each call makes and loads a window on the same folder, so a second call shows what an
    // earlier window saved there.
    console::frmLog& load()
    {
        console::frmLog& w = fixture.makeWindow();
        w.load();
        return w;
    }
    // A log that was never created reads as empty, so a check that some text is absent also passes
    // when nothing was logged.
    std::string programLog() const
    {
        std::ifstream in(dir.path() / "QVM.LOG");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    test::TempDir dir;
    test::ConsoleFixture fixture;
    // A reference into the fixture, not a copy: changes a test makes here are seen by the window,
    // and the window's changes are seen here. It must be declared after fixture.
    core::MainWindowState& state = fixture.seams.state;
};

// Returns the checked tools in viewTools() order. Comparing the result with a one-element list
// proves both that the expected tool is checked and that no other view tool is.
std::vector<std::string> checkedViewTools(uikit::BandControl& bands)
{
    std::vector<std::string> checked;
    for (const std::string& tool : console::viewTools())
        if (bands.checked(tool))
            checked.push_back(tool);
    return checked;
}

}  // namespace

TEST(frmLog, SwitchViewShowsOnePaneChecksOneToolAndTitlesTheHeader)
{
    Window w;
    console::frmLog& window = w.load();
    struct Case {
        int16_t view;
        int pane;
        const char* tool;
        const char* title;
    };
    // Views count from 1 and panes from 0, so view 3 shows pane 2. The last case repeats view 4 to
    // show that choosing the current view again leaves its tool checked instead of toggling it
    // off.
    for (const Case& c : {Case{3, 2, "miViewSpiders", "Visited Spiders"},
             Case{1, 0, "miViewVisitors", "Current Visitors"}, Case{2, 1, "miViewAlerts", "Current Alerts"},
             Case{4, 3, "miViewExceptions", "Exceptions"}, Case{4, 3, "miViewExceptions", "Exceptions"}}) {
        SCOPED_TRACE(c.view);
        // SwitchView takes no argument: it reads CurrentView, so the state has to be set first.
        w.state.CurrentView = c.view;
        window.SwitchView();
        EXPECT_EQ(window.shownPane(), c.pane);
        EXPECT_EQ(checkedViewTools(window.bands()), std::vector<std::string>{c.tool});
        EXPECT_EQ(window.headerTitle().toStdString(), c.title);
    }
    EXPECT_EQ(window.countersCaption().toStdString(), "All Sites [No Exceptions] Today: 0");

    // With view 9 the pane, and the checked tool, stay as view 4 left them.
    w.state.CurrentView = 9;
    window.SwitchView();
    EXPECT_EQ(window.shownPane(), 3) << "an unknown view changes nothing";
    EXPECT_EQ(checkedViewTools(window.bands()), std::vector<std::string>{"miViewExceptions"});
}

TEST(frmLog, AViewToolIsOneToolInTheMenuAndTheToolbar)
{
    Window w;
    console::frmLog& window = w.load();
    // One tool has a separate QAction in each band, with its own caption: the menu's has a
    // mnemonic, the toolbar's has none. Their checks must still move together.
    QAction* inToolbar = window.bands().action("miViewSpiders", "BandToolBar");
    QAction* inMenu = window.bands().action("miViewSpiders", "mnView");
    ASSERT_TRUE(inToolbar && inMenu);
    EXPECT_EQ(inToolbar->text().toStdString(), "Spiders");
    EXPECT_EQ(inMenu->text().toStdString(), "&Spiders");
    EXPECT_EQ(inMenu->toolTip().toStdString(), "Click To View A List Of Spiders That Have Visited");

    // Triggered in the toolbar and checked in the menu below, so the test fails if the two actions
    // lose their link.
    inToolbar->trigger();
    EXPECT_EQ(w.state.CurrentView, core::VIEW_SPIDERS);
    EXPECT_EQ(window.shownPane(), 2);
    EXPECT_TRUE(inMenu->isChecked());
    EXPECT_FALSE(window.bands().action("miViewVisitors", "mnView")->isChecked());
}

TEST(frmLog, ToolsWithoutACommandStandDisabledWhileTheRulesStillSetThem)
{
    Window w;
    w.state.CurrentSite = 1;
    console::frmLog& window = w.load();
    uikit::BandControl& bands = window.bands();
    // Two different answers: bands.enabled() gives what the rules set for the tool, while the
    // action's isEnabled() also needs a command behind it. The tool can therefore be enabled by
    // rule and still be grey in the popup.
    EXPECT_TRUE(bands.enabled("miTrayShow"));
    EXPECT_FALSE(bands.action("miTrayShow", "TrayPopup")->isEnabled()) << "it has no command";
    EXPECT_TRUE(bands.action("miViewAlerts", "BandToolBar")->isEnabled());
    EXPECT_TRUE(bands.action("miFileMenu", "mnMain")->isEnabled()) << "menu headings are not commands";

    int clicks = 0;
    // Attaching a command enables the existing action at once, without another load.
    window.setCommand("miTrayShow", [&clicks] { ++clicks; });
    EXPECT_TRUE(bands.action("miTrayShow", "TrayPopup")->isEnabled());
    bands.action("miTrayShow", "TrayPopup")->trigger();
    EXPECT_EQ(clicks, 1);
}

TEST(frmLog, LoadSetsTheDesignedToolsTreeAndSelectors)
{
    Window w("Visitwatch");
    // Set before load(), which turns these values into the checked tools, the visible bands, the
    // current tree node and the selected alert.
    w.state.ShowTraceView = true;
    w.state.CurrentSite = 1;
    w.fixture.seams.sites.site(1).AlertFilter = 2;
    console::frmLog& window = w.load();
    uikit::BandControl& bands = window.bands();

    EXPECT_EQ(window.windowTitle().toStdString(), "Visitwatch 2.0.0");
    EXPECT_EQ(bands.caption("miStat", "BandStat"), "Preparing...");
    // The application title is put into the caption, so this tool follows the name given to the
    // window.
    EXPECT_EQ(bands.caption("miConnect", "mnHelp"), "Connect To Visitwatch Web Site");
    EXPECT_FALSE(bands.visible("miSQLError"));
    EXPECT_FALSE(bands.visible("miEmail"));
    EXPECT_FALSE(bands.visible("miUpdateCheck")) << "offered for the product's own title only";
    EXPECT_FALSE(bands.enabled("miStopService"));
    // The trace setting shows in three places that must agree: the checked tool, the visible lock
    // tool and the visible band. Visited pages were not switched on, so their tool is unchecked
    // and Band5 is hidden.
    EXPECT_TRUE(bands.checked("miShowTrace"));
    EXPECT_FALSE(bands.checked("miShowPages"));
    EXPECT_TRUE(bands.visible("miLockTrace"));
    EXPECT_TRUE(bands.bandVisible("BandTrace"));
    EXPECT_FALSE(bands.bandVisible("Band5"));

    QTreeWidget& tree = window.tree();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0).toStdString(), "Visitwatch");
    // The root's first child holds the sites and the second is the All Sites node; other tests
    // reach both by these positions.
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->childCount(), 3) << "the removed site has no node";
    EXPECT_EQ(tree.currentItem()->text(0).toStdString(), "www.example.com");
    EXPECT_EQ(bands.caption("miStatus", "BandStat"), "/var/log/apache2/access.log");

    EXPECT_EQ(window.alertSelector().count(), 3);
    // The filter value is the selector's index. Entry 0 stands for all alerts, so filter 2 selects
    // the third of three entries, labelled "2. Search engines".
    EXPECT_EQ(window.alertSelector().currentIndex(), 2);
    EXPECT_EQ(window.alertLabel().toStdString(), "2. Search engines");
    EXPECT_EQ(window.exceptionSelector().count(), 5);
    EXPECT_EQ(window.exceptionSelector().currentIndex(), 0);
}

TEST(frmLog, TreeClickSelectsTheSiteAndRefillsTheAlertSelector)
{
    Window w;
    w.fixture.fillGrids();
    console::frmLog& window = w.load();
    QTreeWidgetItem* sites = window.tree().topLevelItem(0)->child(0);
    QTreeWidgetItem* shop = sites->child(1);
    EXPECT_EQ(shop->text(0).toStdString(), "shop.example.org (Paused)");
    // Emitting the signal runs the window's click handler without needing the item's position on
    // screen.
    emit window.tree().itemClicked(shop, 0);
    EXPECT_EQ(w.state.CurrentSite, 2);
    // Site 1 offers three entries and this site two, so the count shows that the selector was
    // refilled and not left from before.
    EXPECT_EQ(window.alertSelector().count(), 2);
    EXPECT_EQ(window.bands().caption("miStatus", "BandStat"), "ftp.example.org /logs ex240506.log");
    EXPECT_TRUE(window.bands().enabled("miStart")) << "the site is paused";
    EXPECT_FALSE(window.bands().enabled("miStop"));

    // The engine's later tree texts reach the window's nodes.
    w.fixture.live.UpdatePausedCaptions(2);
    // The site is still paused, so the same text is expected: the suffix is replaced with the
    // caption, not added a second time. The node pointer taken earlier must also still be the live
    // one.
    EXPECT_EQ(shop->text(0).toStdString(), "shop.example.org (Paused)");

    // All Sites is site 0. It has no single site to start, so the start tool goes off although the
    // site chosen before was paused.
    emit window.tree().itemClicked(window.tree().topLevelItem(0)->child(1), 0);
    EXPECT_EQ(w.state.CurrentSite, 0);
    EXPECT_EQ(window.alertLabel().toStdString(), "All Alerts");
    EXPECT_FALSE(window.bands().enabled("miStart"));
}

TEST(frmLog, AlertChoiceFromTheSelectorNarrowsTheAlertsGrid)
{
    Window w;
    w.fixture.fillGrids();
    w.state.CurrentSite = 1;
    console::frmLog& window = w.load();
    QComboBox& selector = window.alertSelector();
    // Setting the index from code does not emit activated, which Qt reserves for a user's choice,
    // so the next line emits it by hand.
    selector.setCurrentIndex(2);
    emit selector.activated(2);
    EXPECT_EQ(w.fixture.seams.sites.site(1).AlertFilter, 2);
    EXPECT_EQ(window.alertLabel().toStdString(), "2. Search engines");
    // The alert rows stay in the grid and the filter hides the others; row 0 is the heading, so
    // these are grid row numbers.
    EXPECT_EQ(w.fixture.seams.grids.logGrid.shownRows(), (std::vector<int>{2, 4}));
}

TEST(frmLog, VisitorPopupOpensOnlyOnTheVisitorGrids)
{
    Window w;
    w.fixture.fillGrids();
    w.state.CurrentSite = 1;
    console::frmLog& window = w.load();
    uikit::BandControl& bands = window.bands();

    // SwitchView is not called here: the popup decides from CurrentView at the moment it is asked
    // to open.
    w.state.CurrentView = core::VIEW_EXCEPTIONS;
    EXPECT_FALSE(bands.popup("Popup", {10, 10}));

    w.state.CurrentView = core::VIEW_VISITORS;
    // The row is selected before the popup opens because the popup's tools depend on it: without a
    // referrer miOpenReferrer is off, while the log and whois tools stay available.
    w.fixture.seams.grids.VsGrid.selectRow(2);  // no referrer
    ASSERT_TRUE(bands.popup("Popup", {10, 10}));
    // Closing the menu ends the popup but leaves the tools' enabled states to be checked.
    bands.menu("Popup")->close();
    EXPECT_FALSE(bands.enabled("miOpenReferrer"));
    EXPECT_TRUE(bands.enabled("miViewLog"));
    EXPECT_TRUE(bands.enabled("miWhois"));
    EXPECT_TRUE(bands.action("miWhois", "Popup")->isEnabled());
}

// 2026-12-18, issue 35: the visited-pages pane stayed empty whatever visitor was selected.
TEST(frmLog, ThePagesPaneShowsThePagesOfTheSelectedVisitor)
{
    Window w;
    w.fixture.fillGrids();
    console::frmLog& window = w.load();
    core::MainGrids& grids = w.fixture.seams.grids;
    const std::string first = grids.VsGrid.rowData(1);
    const std::string second = grids.VsGrid.rowData(2);
    // Pages are tied to a visitor by the row data, and the keys give rows 1 and 3 to the first
    // visitor and row 2 to the second. They start hidden, so a page can show up only if selecting
    // a visitor reveals it.
    for (const std::string& key : {first, second, first}) {
        const int row = grids.pageGrid.addRow(key);
        grids.pageGrid.setRowHidden(row, true);  // as the decoder adds them for no selected visitor
    }
    auto shownPages = [&] {
        std::vector<int> shown;
        // Starts at 1 to leave out the heading row, which is not a page.
        for (int row = 1; row < grids.pageGrid.rowCount(); ++row)
            if (!grids.pageGrid.rowHidden(row))
                shown.push_back(row);
        return shown;
    };

    // A click in the visitors grid, as the user makes it.
    uikit::GridView& visitors = window.gridView(0);
    // The view's model does not count the heading, so model row 1 is grid row 2, the second
    // visitor.
    visitors.setCurrentIndex(visitors.model()->index(1, 2));
    EXPECT_EQ(grids.VsGrid.rowData(grids.VsGrid.currentRow()), second);
    EXPECT_EQ(shownPages(), std::vector<int>{2});

    grids.VsGrid.selectRow(1);
    EXPECT_EQ(shownPages(), (std::vector<int>{1, 3}));

    // A current row of -1 means no visitor is selected; the pages shown before must then be hidden
    // again.
    grids.VsGrid.setCurrentRow(-1);
    EXPECT_EQ(shownPages(), std::vector<int>{});
}

// 2026-12-18, issue 35: the first start opened a small window with the tree's names cut and the
// working tools behind the toolbar's extension button.
TEST(frmLog, AFirstStartShowsTheWholeToolbarAndTheSiteNames)
{
    Window w;
    // Long enough that a default tree width could cut it; set before load() so that the tree is
    // built with it.
    w.fixture.seams.sites.site(1).Name = "www.a-rather-long-shop-name.example.com";
    console::frmLog& window = w.load();
    window.sizeForFirstStart(QRect(0, 0, 1920, 1080));
    window.show();
    // Lets Qt finish laying out the shown window; the widths and button visibility read below are
    // not final before that.
    QApplication::processEvents();

    auto* toolbar = qobject_cast<QToolBar*>(window.bands().band("BandToolBar"));
    ASSERT_TRUE(toolbar);
    for (QToolButton* button : toolbar->findChildren<QToolButton*>()) {
        // Qt's internal name for the button that appears when a toolbar has no room for all its
        // items. Finding it hidden, or not at all, means that every tool fits.
        if (button->objectName() == "qt_toolbar_ext_button") {
            EXPECT_FALSE(button->isVisible()) << "tools are hidden behind the extension button";
        }
    }
    const QTreeWidget& tree = window.tree();
    const int name = tree.fontMetrics().horizontalAdvance(QString::fromStdString(w.fixture.seams.sites.site(1).Name));
    // The name is drawn after at least one level of indentation, so the text width alone would not
    // be enough room.
    EXPECT_GE(tree.viewport()->width(), name + tree.indentation());
    EXPECT_LE(window.width(), 1920);
    EXPECT_LE(window.height(), 1080);
}

TEST(frmLog, ShowAndCloseThePanes)
{
    Window w;
    w.state.ShowTraceView = true;
    console::frmLog& window = w.load();
    window.show();
    uikit::BandControl& bands = window.bands();

    // The trigger must change all three together: the stored setting, the band and the tool's
    // check.
    bands.action("miShowPages", "mnView")->trigger();
    EXPECT_TRUE(w.state.ShowVisitedPages);
    EXPECT_TRUE(bands.bandVisible("Band5"));
    EXPECT_TRUE(bands.checked("miShowPages"));

    // The trace pane's own close button.
    auto* trace = qobject_cast<QDockWidget*>(bands.band("BandTrace"));
    ASSERT_TRUE(trace);
    // This bypasses the menu tool, so the window has to notice the closed pane itself and bring
    // the setting, the check and the lock tool into line. LayoutChanged records that there is now
    // a layout to save.
    trace->close();
    EXPECT_FALSE(w.state.ShowTraceView);
    EXPECT_FALSE(bands.checked("miShowTrace"));
    EXPECT_FALSE(bands.visible("miLockTrace"));
    EXPECT_TRUE(w.state.LayoutChanged);

    bands.action("miLockTrace", "BandStat")->trigger();
    EXPECT_TRUE(window.TraceLocked());
    EXPECT_TRUE(bands.checked("miLockTrace"));
}

TEST(frmLog, StatusTextsAreShownAsWritten)
{
    Window w;
    console::frmLog& window = w.load();
    window.ShowStatus("Scanning for the first time. Please wait.....");
    // The caption must come back exactly as passed in, including the row of dots.
    EXPECT_EQ(window.bands().caption("miStatus", "BandStat"), "Scanning for the first time. Please wait.....");
    window.ShowStatus("");
    EXPECT_EQ(window.bands().caption("miStatus", "BandStat"), "") << "the designed text does not come back";
    // In Qt action texts an ampersand marks a mnemonic, so "R&D logs" shows whether a status text
    // keeps its own ampersand.
    window.ShowScanStatus("R&D logs");
    EXPECT_EQ(window.bands().caption("miStat", "BandStat"), "R&D logs");
}

TEST(frmLog, ClosingAsksAndAChangedLayoutIsSavedAndLoadedBack)
{
    Window w;
    console::frmLog& window = w.load();
    window.show();
    w.fixture.seams.prompter.answers = {platform::PromptAnswer::No};
    // Answering No refuses the close event, so close() returns false, the window stays and
    // CancelClose is set to 1.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(w.state.CancelClose, 1);

    const std::filesystem::path layout = w.dir.path() / console::LAYOUT_FILE;
    w.fixture.seams.prompter.answers = {platform::PromptAnswer::Yes};
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(std::filesystem::exists(layout)) << "nothing changed, nothing written";

    // The accepted close hid the window, so it is shown again before the second close.
    window.show();
    window.bands().band("BandToolBar")->hide();
    // Saving depends on a reported change: the close above wrote no file, and this one does after
    // the model is told that the layout changed.
    window.model().onLayoutChanged();
    w.fixture.seams.prompter.answers = {platform::PromptAnswer::Yes};
    EXPECT_TRUE(window.close());
    ASSERT_TRUE(std::filesystem::exists(layout));

    // A second window on the same folder, so the hidden toolbar can have come from the layout file
    // alone.
    console::frmLog& again = w.load();
    EXPECT_FALSE(again.bands().bandVisible("BandToolBar")) << "the saved layout replaces the design";
    // Both the failed-save and the ignored-layout messages begin with this text, so one search
    // rules out trouble in writing and in reading.
    EXPECT_EQ(w.programLog().find("Toolbar layout"), std::string::npos);
}

TEST(frmLog, ServiceModeCloseOnlyHides)
{
    Window w;
    console::frmLog& window = w.load();
    window.show();
    w.state.ServiceMode = true;
    // close() returns false because the close is refused, yet the window disappears: in service
    // mode it hides and the program goes on, so there is nothing to ask.
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(w.fixture.seams.prompter.shown.empty());
}

TEST(frmLog, ABadLayoutFileIsLoggedAndTheDesignKept)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The strings with zero bytes are given explicit lengths of 6 and 12; without a length they
    // would end at the first zero byte and no longer test the intended case.
    const Case cases[] = {
        {"foreign", "[ToolBar]\r\nBand2=1\r\n"},
        {"cut short", std::string("\x4F\x54\x42\x32\x00\x00", 6)},
        {"empty", ""},
        {"another version", std::string("\x4F\x54\x42\x32\x00\x00\x00\x07\x00\x00\x00\x00", 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Window for each case means a new folder and log, so the count below covers one
        // load alone.
        Window w;
        w.dir.write(console::LAYOUT_FILE, c.bytes);
        console::frmLog& window = w.load();
        EXPECT_TRUE(window.bands().bandVisible("BandToolBar"));
        const std::string log = w.programLog();
        const size_t first = log.find("Toolbar layout ignored");
        ASSERT_NE(first, std::string::npos) << log;
        // Searching again from first + 1 finds a second message if there is one, so the failure
        // must be reported exactly once.
        EXPECT_EQ(log.find("Toolbar layout ignored", first + 1), std::string::npos) << "logged once";
    }
}

TEST(frmLog, RightClicksOpenTheTreeAndVisitorPopups)
{
    Window w;
    w.fixture.fillGrids();
    console::frmLog& window = w.load();
    window.show();
    uikit::BandControl& bands = window.bands();
    QTreeWidget& tree = window.tree();
    // The signal carries a point, not an item, and the window works out which node lies there.
    // That needs real item rectangles, hence the show() above.
    const auto rightClick = [&](QTreeWidgetItem* item) {
        emit tree.customContextMenuRequested(tree.visualItemRect(item).center());
    };

    rightClick(tree.topLevelItem(0));
    EXPECT_TRUE(bands.menu("SettingsPopup")->isVisible()) << "the root";
    bands.menu("SettingsPopup")->close();
    rightClick(tree.topLevelItem(0)->child(0)->child(0));
    EXPECT_TRUE(bands.menu("TreePopup")->isVisible()) << "a site";
    bands.menu("TreePopup")->close();

    uikit::GridView& visitors = window.gridView(0);
    emit visitors.customContextMenuRequested({20, 20});
    EXPECT_TRUE(bands.menu("Popup")->isVisible());
    bands.menu("Popup")->close();

    w.state.CurrentView = core::VIEW_EXCEPTIONS;
    window.SwitchView();
    // The same signal from the same grid as before: what blocks the popup is the current view, not
    // the widget that was clicked.
    emit visitors.customContextMenuRequested({20, 20});
    EXPECT_FALSE(bands.menu("Popup")->isVisible()) << "no pop-up in the exceptions view";
}

TEST(frmLog, TreeClicksOnTheTopNodesDisableEditAndRemoveOnly)
{
    Window w;
    w.state.CurrentSite = 2;
    console::frmLog& window = w.load();
    uikit::BandControl& bands = window.bands();
    EXPECT_TRUE(bands.enabled("miStart")) << "site 2 is paused";
    EXPECT_FALSE(bands.enabled("miStop"));
    QTreeWidget& tree = window.tree();
    QTreeWidgetItem* sitesFolder = tree.topLevelItem(0)->child(0);
    // The sites folder is a heading, not a site. Clicking it keeps site 2 current and turns off
    // just the tools that would edit or remove it.
    emit tree.itemClicked(sitesFolder, 0);
    EXPECT_EQ(w.state.CurrentSite, 2);
    EXPECT_FALSE(bands.enabled("miEdit"));
    EXPECT_FALSE(bands.enabled("miDelete"));
    EXPECT_TRUE(bands.enabled("miStart")) << "left as for site 2";

    // The recursive flag is needed because All Sites lies below the root. Unlike the folder, this
    // node does change the current site, to 0, and more tools go off with it.
    emit tree.itemClicked(tree.findItems("All Sites", Qt::MatchRecursive).value(0), 0);
    EXPECT_EQ(w.state.CurrentSite, 0);
    for (const char* tool : {"miEdit", "miDelete", "miStart", "miStop", "miTopReferers", "miTopDownloads"})
        EXPECT_FALSE(bands.enabled(tool)) << tool;
}

TEST(frmLog, TheSelectedVisitorsPagesAloneAreListedAndARightClickSelectsItsRow)
{
    Window w;
    w.fixture.fillGrids();
    core::MainGrids& grids = w.fixture.seams.grids;
    // Added hidden, in the order first, second, first visitor, so the expected rows can be told
    // apart by position.
    for (const char* key : {"1:192.0.2.10", "1:198.51.100.7", "1:192.0.2.10"})
        grids.pageGrid.setRowHidden(grids.pageGrid.addRow(key), true);
    console::frmLog& window = w.load();
    window.show();

    grids.VsGrid.selectRow(1);
    ASSERT_EQ(grids.VsGrid.rowData(1), "1:192.0.2.10");
    // fixedRows() is the number of heading rows, which makes it the index of the first page row.
    const int first = grids.pageGrid.fixedRows();
    EXPECT_EQ(grids.pageGrid.shownRows(), (std::vector<int>{first, first + 2}));
    grids.VsGrid.setCurrentRow(-1);
    EXPECT_TRUE(grids.pageGrid.shownRows().empty()) << "no visitor, no pages";

    uikit::GridView& visitors = window.gridView(0);
    // A point 5 pixels inside column 4 of view row 1, which is grid row 2 once the heading is
    // counted.
    const QPoint onRow2(visitors.columnViewportPosition(4) + 5, visitors.rowViewportPosition(1) + 5);
    emit visitors.customContextMenuRequested(onRow2);
    window.bands().menu("Popup")->close();
    // The right click has to move the selection before the popup opens, so that its tools act on
    // the row under the pointer; the pages pane follows to the second visitor's page.
    EXPECT_EQ(grids.VsGrid.currentRow(), 2);
    EXPECT_EQ(grids.pageGrid.shownRows(), (std::vector<int>{first + 1}));
}

TEST(frmLog, VisitorTipsByColumn)
{
    Window w;
    w.fixture.fillGrids();
    core::CurrentVisitors& visitors = w.fixture.seams.visitors;
    // A reference to the stored visitor, so the fields set below are the ones the tips are built
    // from.
    core::CurrentVisitor& visitor = visitors[visitors.findKey("1:192.0.2.10")];
    // A dash is a log's way of saying that no user name was given, so the tip for column 1 is
    // expected to be empty.
    visitor.UserName = "-";
    visitor.UserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";
    visitor.LastMethod = "GET";
    visitor.PagesSeen = 3;
    visitor.CountryName = "United States";
    visitor.FirstVisitTime = *values::Date::fromParts(2024, 3, 1, 9, 0, 0);
    console::frmLog& window = w.load();
    const int row = w.fixture.seams.grids.VsGrid.findRow("1:192.0.2.10");
    // Row 0 is the heading, so anything below 1 means the visitor has no row and the tips could
    // not be checked.
    ASSERT_GE(row, 1);
    struct Tip {
        int column;
        std::string text;
    };
    // The expected date goes through the same Format call, so the check does not depend on how a
    // short date looks. Column 5 joins the page count and the last method: 3 and GET give "3
    // Page(s) GET". Column 6 has no tip.
    for (const Tip& tip : {Tip{1, ""}, Tip{3, "First Visited " + values::Format(visitor.FirstVisitTime, "Short Date")},
             Tip{4, "192.0.2.10"}, Tip{5, "3 Page(s) GET"}, Tip{8, visitor.UserAgent}, Tip{9, "United States"},
             Tip{6, ""}}) {
        SCOPED_TRACE(tip.column);
        EXPECT_EQ(window.visitorTipAt(row, tip.column).toStdString(), tip.text);
    }
    // Changed after load(): the new name must appear at once, so a tip is built from the visitor's
    // present values each time it is asked for.
    visitor.UserName = "alice";
    EXPECT_EQ(window.visitorTipAt(row, 1).toStdString(), "alice");
    EXPECT_TRUE(window.visitorTipAt(0, 4).isEmpty()) << "the heading";
}
