// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands, clicked through the band control of the real window (offscreen),
// with prompts, program starts, opened addresses, printing and the windows they open recorded.
#include "ConsoleFixtures.h"

#include "tests/support/TempDir.h"
#include "uikit/GridPrinter.h"

#include <QAction>
#include <QPrinter>
#include <QSignalSpy>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

using namespace ostrel;
using console::WindowValues;
using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

namespace {

// Clicks the commands of a loaded main window and compares what was recorded with what each should
// do. A table gives every command a set-up and a check, and one test runs it over the tools of the
// layout, comparing state before and after for tools that have no case. The other tests take up
// address building, exclusion lists, companion programs, service mode and failing steps. State and
// grids are filled when Commands is constructed, but load has to run before a tool can be clicked.
// Most results are then read from lists of prompts, openings, steps and addresses.
class RecordingPrinterChooser final : public uikit::PrinterChooser {
public:
    // Notes the document name and the page layout, which the command must therefore have set on
    // the printer before it asks. Answering false turns the print down, so no test needs a real
    // printer.
    bool choosePrinter(QPrinter& printer) override
    {
        titles.push_back(printer.docName().toStdString());
        landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
        return false;
    }
    std::vector<std::string> titles;
    bool landscape = false;
};

// A window the commands asked for, with the values it was given. Tests compare whole lists of
// these, so an additional opening or a stray value fails as surely as a missing one.
struct Opening {
    std::string window;
    WindowValues values;
    bool operator==(const Opening&) const = default;
};

// Everything one test needs: a temporary program folder, the fixture in it and the recorders.
// Tests change state and grids between construction and click, and use a new object wherever
// leftovers of an earlier click would disturb the result.
struct Commands {
    Commands()
    {
        fixture.fillGrids();
        state.VersionText = "2.0.000";
        // Set before makeWindow builds the commands with it. The bin folder is listed first and
        // the program folder second; companion tests write their programs into one or the other.
        fixture.companionFolders = {dir / "bin", dir.path()};
    }

    // Makes the window and replaces the opener of each window the commands can ask for with a
    // recording one. A test that needs openers to be absent calls makeWindow().load() on the
    // fixture instead.
    console::frmLog& load()
    {
        console::frmLog& window = fixture.makeWindow();
        window.load();
        window.setPrinterChooser(printer);
        for (const char* name : console::COMMAND_WINDOWS)
            fixture.commands->setWindowOpener(name, [this, name](const WindowValues& values) -> values::Result<void> {
                // Recorded before onOpen runs, and onOpen runs before the opener returns, so a
                // test can look at the state as it is while the dialog would be open.
                openings.push_back({name, values});
                if (onOpen)
                    onOpen(name);
                return {};
            });
        return window;
    }
    /// Clicks the tool where it first stands in a band, as the user would; a tool placed in no
    /// band goes to the dispatcher directly.
    void click(const std::string& tool)
    {
        // The bands are tried in this order and the first one holding the tool is used, so a tool
        // that stands in several is clicked once.
        for (const char* band : {"mnAction", "mnFile", "mnView", "mnHelp", "mnMain", "BandToolBar", "Popup",
                 "TreePopup", "SvcPopup", "SettingsPopup", "TrayPopup", "BandStat"})
            if (QAction* action = fixture.window->bands().action(tool, band)) {
                action->setEnabled(true);  // the rules' enabling is tested elsewhere
                action->trigger();
                return;
            }
        fixture.window->ActiveBar_ToolClick(tool);
    }
    std::string programLog() const { return test::TempDir::read(dir / "QVM.LOG"); }
    core::SiteRecord& site(int n) { return fixture.seams.sites.site(n); }
    // Has to be called before the click that prompts, because the prompt is answered while the
    // click is still running.
    void answer(PromptAnswer a) { fixture.seams.prompter.answers.push_back(a); }
    const std::vector<platform::Prompt>& prompts() { return fixture.seams.prompter.shown; }

    // Declared before the fixture, which takes its path, and so destroyed after it: the folder
    // outlasts everything that works in it.
    test::TempDir dir;
    test::ConsoleFixture fixture{dir.path()};
    // These two are references into the fixture and must stay declared after it.
    core::MainWindowState& state = fixture.seams.state;
    core::MainGrids& grids = fixture.seams.grids;
    RecordingPrinterChooser printer;
    std::vector<Opening> openings;
    std::function<void(const std::string&)> onOpen;
};

// Sets the visitor key alone. Comparing an opening with the result thus also demands that the
// command left the other values at their defaults.
WindowValues key(const std::string& visitorKey)
{
    WindowValues values;
    values.VisitorKey = visitorKey;
    return values;
}

// One command's test: before runs on a loaded window ahead of the click, check runs after it. Both
// get the Commands object as an argument, so the same table entry works on any instance.
struct Case {
    const char* tool;
    std::function<void(Commands&)> before;
    std::function<void(Commands&)> check;
};

/// Puts the first visitor of the visitors grid (site 1, 192.0.2.10) under the cursor.
void firstVisitor(Commands& c)
{
    c.state.CurrentView = core::VIEW_VISITORS;
    // Row 0 is not a visitor, so the first one is at index 1.
    c.grids.VsGrid.selectRow(1);
}

void nothing(Commands&) {}

// clang-format off
const std::vector<Case>& cases()
{
    // Static, so the pointers into it that the layout test keeps in its map stay valid.
    static const std::vector<Case> table = {
        {"miAdd", [](Commands& c) { c.state.DialogCancelled = false; c.state.CurrentSite = 0; },
         [](Commands& c) {
             EXPECT_EQ(c.openings, (std::vector<Opening>{{"frmWizard", {}}}));
             // No wizard runs and no site is added. DialogCancelled, set to false beforehand,
             // plays the finished dialog, and the command then moves from site 0 to the last one.
             EXPECT_EQ(c.state.CurrentSite, c.fixture.seams.sites.SiteCount()) << "the new site, the last";
         }},
        {"miEdit", [](Commands& c) {
             c.state.CurrentSite = 1;
             c.site(1).RetryCount = 3;
             c.state.DialogCancelled = false;
             // The pause lasts only while the dialog is open, so it has to be checked from inside
             // the opener; after the click it is already gone.
             c.onOpen = [&c](const std::string&) { EXPECT_TRUE(c.site(1).Paused) << "paused while it opens"; };
         },
         [](Commands& c) {
             WindowValues values;
             values.SiteNumber = 1;
             EXPECT_EQ(c.openings, (std::vector<Opening>{{"frmProperties", values}}));
             EXPECT_FALSE(c.site(1).Paused) << "put back";
             EXPECT_EQ(c.site(1).RetryCount, 0);
         }},
        {"miDelete", [](Commands& c) { c.state.CurrentSite = 1; c.answer(PromptAnswer::Yes); },
         [](Commands& c) {
             ASSERT_EQ(c.prompts().size(), 1u);
             EXPECT_EQ(c.prompts()[0].text, "Are you sure you want to stop monitoring the site: \r\n\r\nwww.example.com");
             EXPECT_EQ(c.prompts()[0].buttons, PromptButtons::YesNoCancel);
             EXPECT_EQ(c.prompts()[0].title, "Ostrel");
             // The record stays in the table with its flag set, which keeps the numbers of the
             // sites after it unchanged.
             EXPECT_TRUE(c.site(1).Deleted);
             EXPECT_TRUE(c.site(1).Paused);
             // Matched by the start of the text and through all levels, so an item that shows more
             // after the name, or sits deeper in the tree, would still be found.
             EXPECT_TRUE(c.fixture.window->tree().findItems("www.example.com", Qt::MatchStartsWith | Qt::MatchRecursive).isEmpty());
         }},
        {"miStart", [](Commands& c) { c.state.CurrentSite = 2; c.site(2).StatusText = "Paused by user"; c.site(2).RetryCount = 5; },
         [](Commands& c) {
             EXPECT_FALSE(c.site(2).Paused);
             EXPECT_EQ(c.site(2).RetryCount, 0);
             EXPECT_EQ(c.site(2).StatusText, "");
             // Both times are set one hour back. The comparison can be exact because the fixture's
             // clock gives the same time here as it did during the click.
             const values::Date due = c.fixture.seams.clock.now().addMinutes(-60);
             EXPECT_EQ(c.site(2).LastScanTime, due);
             EXPECT_EQ(c.site(2).LastFileCheck, due);
         }},
        {"miStop", [](Commands& c) { c.state.CurrentSite = 1; },
         [](Commands& c) {
             EXPECT_TRUE(c.site(1).Paused);
             EXPECT_EQ(c.site(1).StatusText, "Paused by user");
         }},
        {"miOptions", nothing, [](Commands& c) { EXPECT_EQ(c.openings, (std::vector<Opening>{{"frmSettings", {}}})); }},
        {"miHide", [](Commands& c) { c.state.TraySummaryVisible = true; c.fixture.window->show(); },
         [](Commands& c) {
             EXPECT_FALSE(c.fixture.window->isVisible());
             // The summary opens because TraySummaryVisible was set before the click; with it
             // false, hiding opens nothing.
             EXPECT_EQ(c.openings, (std::vector<Opening>{{"frmTraySummary", {}}}));
             EXPECT_TRUE(c.state.TraySummaryShown);
         }},
        {"miViewVisitors", [](Commands& c) { c.state.CurrentView = 3; c.fixture.window->SwitchView(); },
         [](Commands& c) { EXPECT_EQ(c.state.CurrentView, 1); EXPECT_EQ(c.fixture.window->shownPane(), 0); }},
        {"miViewAlerts", nothing,
         [](Commands& c) { EXPECT_EQ(c.state.CurrentView, 2); EXPECT_EQ(c.fixture.window->shownPane(), 1); }},
        {"miViewSpiders", nothing,
         [](Commands& c) { EXPECT_EQ(c.state.CurrentView, 3); EXPECT_EQ(c.fixture.window->shownPane(), 2); }},
        {"miViewExceptions", nothing,
         [](Commands& c) { EXPECT_EQ(c.state.CurrentView, 4); EXPECT_EQ(c.fixture.window->shownPane(), 3); }},
        {"miHelp", nothing,
         [](Commands& c) {
             EXPECT_EQ(c.fixture.opener.openedFiles, (std::vector<std::filesystem::path>{c.dir / "help" / "Welcome.htm"}));
         }},
        {"miAbout", nothing, [](Commands& c) { EXPECT_EQ(c.openings, (std::vector<Opening>{{"frmAbout", {}}})); }},
        {"miConnect", nothing,
         [](Commands& c) {
             EXPECT_EQ(c.fixture.opener.openedAddresses, (std::vector<std::string>{core::Branding::DEFAULT_APP_DOMAIN}));
         }},
        {"miSupport", nothing,
         [](Commands& c) {
             // The build number is VersionText as it stands, set to "2.0.000" when Commands is
             // constructed.
             EXPECT_EQ(c.fixture.opener.openedAddresses,
                 std::vector<std::string>{std::string(core::Branding::DEFAULT_APP_SUPPORT_PAGE) + "?buildno=2.0.000"});
         }},
        {"miUpdateCheck", nothing,
         [](Commands& c) {
             EXPECT_EQ(c.fixture.opener.openedAddresses,
                 std::vector<std::string>{"https://www.quorvane.example/support/buildcheck.asp?buildno=2.0.000"});
         }},
        {"miWhois", [](Commands& c) { c.state.CurrentView = 3; c.grids.spiderGrid.selectRow(1); },
         [](Commands& c) {
             WindowValues values;
             values.LookupHost = c.grids.spiderGrid.text(1, 4);
             // Pins the cell's value. Without this line a wrong column or an empty cell could give
             // the same text on both sides of the comparison below.
             EXPECT_EQ(values.LookupHost, "crawl-66-249-66-1.googlebot.com");
             EXPECT_EQ(c.openings, (std::vector<Opening>{{"frmWhoIs", values}}));
         }},
        {"miOpenReferrer", [](Commands& c) { c.state.CurrentView = 2; c.grids.logGrid.selectRow(1); },
         [](Commands& c) {
             EXPECT_EQ(c.fixture.opener.openedAddresses, (std::vector<std::string>{"http://www.google.com/search?q=ostrel"}));
         }},
        {"miOpenPage", firstVisitor,
         [](Commands& c) {
             EXPECT_EQ(c.fixture.opener.openedAddresses, (std::vector<std::string>{"http://www.example.com/index.htm"}));
         }},
        {"miViewLog", firstVisitor,
         [](Commands& c) {
             // No log extractor has been set here, so the command leaves a line in the program log
             // and opens no file.
             EXPECT_NE(c.programLog().find("The log extract of a visitor is not part of this version"), std::string::npos);
             EXPECT_TRUE(c.fixture.opener.openedFiles.empty());
         }},
        {"miTracert", firstVisitor,
         [](Commands& c) { EXPECT_EQ(c.openings, (std::vector<Opening>{{"frmTracert", key("1:192.0.2.10")}})); }},
        {"miPing", firstVisitor,
         [](Commands& c) { EXPECT_EQ(c.openings, (std::vector<Opening>{{"frmPing", key("1:192.0.2.10")}})); }},
        {"miAddKnown", firstVisitor,
         [](Commands& c) { EXPECT_EQ(c.openings, (std::vector<Opening>{{"frmKnownVisitor", key("1:192.0.2.10")}})); }},
        {"miGroup", [](Commands& c) { firstVisitor(c); c.state.CurrentView = 2; c.grids.logGrid.selectRow(3); },
         [](Commands& c) {
             EXPECT_EQ(c.openings, (std::vector<Opening>{{"frmGroup", key("1:192.0.2.10")}})) << "the visitors grid's row";
         }},
        {"miGroups", firstVisitor,
         [](Commands& c) { EXPECT_EQ(c.openings, (std::vector<Opening>{{"frmGroup", key("")}})); }},
        {"miHistory", [](Commands& c) { c.state.CurrentView = 2; c.grids.logGrid.selectRow(3); },
         [](Commands& c) { EXPECT_EQ(c.openings, (std::vector<Opening>{{"frmPrevVisits", key("2:192.0.2.3")}})); }},
        {"miViewVisitDetails", [](Commands& c) { c.state.CurrentView = 2; c.grids.logGrid.selectRow(2); c.grids.logGrid.setText(2, 4, "17"); },
         [](Commands& c) {
             // Alert rows are filled with visit number 1. The set-up overwrites column 4 with 17,
             // so the number expected here must have been read from the selected row.
             WindowValues values = key("1:192.0.2.2");
             values.VisitNumber = 17;
             EXPECT_EQ(c.openings, (std::vector<Opening>{{"frmVisitDetails", values}}));
         }},
        {"miViewDownloads", firstVisitor,
         [](Commands& c) { EXPECT_EQ(c.openings, (std::vector<Opening>{{"frmPrevDownloads", key("1:192.0.2.10")}})); }},
        {"miEmailView", [](Commands& c) { c.state.CurrentView = 3; },
         [](Commands& c) {
             WindowValues values;
             // The code follows the current view, set to 3 before the click.
             values.MailViewCode = 3;
             EXPECT_EQ(c.openings, (std::vector<Opening>{{"frmEmailView", values}}));
         }},
        {"miShowPages", [](Commands& c) { c.state.ShowVisitedPages = false; },
         [](Commands& c) {
             EXPECT_TRUE(c.state.ShowVisitedPages);
             EXPECT_TRUE(c.fixture.window->bands().checked("miShowPages"));
             EXPECT_TRUE(c.fixture.window->bands().bandVisible("Band5"));
         }},
        {"miShowTrace", [](Commands& c) { c.state.ShowTraceView = false; },
         [](Commands& c) {
             // The switch has to reach four places: the state, the tool's tick, the trace band and
             // the lock tool, which becomes visible with the band.
             EXPECT_TRUE(c.state.ShowTraceView);
             EXPECT_TRUE(c.fixture.window->bands().checked("miShowTrace"));
             EXPECT_TRUE(c.fixture.window->bands().bandVisible("BandTrace"));
             EXPECT_TRUE(c.fixture.window->bands().visible("miLockTrace"));
         }},
        {"miLockTrace", nothing,
         [](Commands& c) {
             EXPECT_TRUE(c.fixture.window->TraceLocked());
             EXPECT_TRUE(c.fixture.window->bands().checked("miLockTrace"));
         }},
        {"miExclude", [](Commands& c) { firstVisitor(c); c.answer(PromptAnswer::Yes); },
         [](Commands& c) {
             ASSERT_EQ(c.prompts().size(), 1u);
             EXPECT_EQ(c.prompts()[0].text,
                 "host-10.example.net\r\n\r\nAre you sure you want to exclude this visitor from Ostrel in the future?");
             EXPECT_EQ(c.prompts()[0].buttons, PromptButtons::YesNo);
             // The address goes to every site in the table, the removed one included, not just to
             // the visitor's own. The lists were empty, and the separator is still put in front,
             // hence the leading semicolon.
             for (const core::SiteRecord& site : c.fixture.seams.sites.Sites)
                 EXPECT_EQ(site.Exclude, ";192.0.2.10") << site.Name;
         }},
        {"miTopReferers", nothing, [](Commands& c) { EXPECT_EQ(c.openings, (std::vector<Opening>{{"frmReferers", {}}})); }},
        {"miTopDownloads", nothing, [](Commands& c) { EXPECT_EQ(c.openings, (std::vector<Opening>{{"frmTopDownloads", {}}})); }},
        {"miPrint", [](Commands& c) { c.state.CurrentView = 3; c.state.CurrentSite = 1; },
         [](Commands& c) {
             // View 3 supplies the first part of the title and site 1 the second; with site 0 the
             // title has no site part.
             EXPECT_EQ(c.printer.titles, (std::vector<std::string>{"Spiders:www.example.com"}));
             EXPECT_TRUE(c.printer.landscape);
         }},
        {"miInstallService", nothing, [](Commands& c) { EXPECT_EQ(c.openings, (std::vector<Opening>{{"frmService", {}}})); }},
        {"miStopService", [](Commands& c) {
             c.state.ServiceMode = true;
             c.answer(PromptAnswer::Yes);
             // The stop itself is a function given to the commands, so the test can note it as a
             // step without touching a service.
             c.fixture.commands->setServiceStop([&c] { c.fixture.steps.push_back("stop service"); });
         },
         [](Commands& c) {
             ASSERT_EQ(c.prompts().size(), 1u);
             EXPECT_EQ(c.prompts()[0].text, "Are you sure you want to stop the Ostrel Service?");
             EXPECT_EQ(c.fixture.steps, (std::vector<std::string>{"stop service"}));
         }},
        {"miRemoveService", [](Commands& c) {
             c.fixture.commands->setServiceRemoval([] { return true; }, [&c]() -> values::Result<void> {
                 c.fixture.steps.push_back("remove service");
                 return {};
             });
         },
         [](Commands& c) {
             EXPECT_EQ(c.fixture.steps, (std::vector<std::string>{"remove service"}));
             // One prompt in all: removing the service asks nothing beforehand and only reports
             // the result.
             ASSERT_EQ(c.prompts().size(), 1u);
             EXPECT_EQ(c.prompts()[0].text, "The Service has been removed.");
             EXPECT_EQ(c.prompts()[0].icon, PromptIcon::Information);
         }},
        {"miOTDB", [](Commands& c) { c.dir.write("bin/otDBCreate", "#!/bin/sh\n"); c.answer(PromptAnswer::Yes); },
         [](Commands& c) {
             ASSERT_EQ(c.prompts().size(), 1u);
             EXPECT_EQ(c.prompts()[0].text,
                 "This option will close Ostrel and start the Database Wizard. Are you sure you want to do this?");
             EXPECT_EQ(c.prompts()[0].buttons, PromptButtons::YesNoCancel);
             // The order is the rule: the sites are written before the companion starts, and the
             // window closes only after the start has succeeded.
             EXPECT_EQ(c.fixture.steps, (std::vector<std::string>{"write sites", "start otDBCreate", "unload"}));
             ASSERT_EQ(c.fixture.launcher.started.size(), 1u);
             EXPECT_EQ(c.fixture.launcher.started[0].program, (c.dir / "bin" / "otDBCreate").string());
             EXPECT_TRUE(c.fixture.launcher.started[0].arguments.empty());
         }},
        {"miDBView", [](Commands& c) { c.dir.write("OTView", "#!/bin/sh\n"); },
         [](Commands& c) {
             // Unlike the wizards, the viewer asks nothing, writes no sites and leaves the monitor
             // open, so its start is the sole step. The program was written beside the bin folder,
             // which shows that the second companion folder is searched too.
             EXPECT_TRUE(c.prompts().empty());
             EXPECT_EQ(c.fixture.steps, (std::vector<std::string>{"start OTView"})) << "from the program folder";
         }},
        {"miOTIIS", [](Commands& c) { c.dir.write("bin/otSiteImport", "#!/bin/sh\n"); c.answer(PromptAnswer::Yes); },
         [](Commands& c) {
             ASSERT_EQ(c.prompts().size(), 1u);
             EXPECT_EQ(c.prompts()[0].text,
                 "This option will close Ostrel and start the otSiteImport Wizard. Are you sure you want to do this?");
             EXPECT_EQ(c.fixture.steps, (std::vector<std::string>{"write sites", "start otSiteImport", "unload"}));
         }},
        {"miExit", [](Commands& c) { c.answer(PromptAnswer::Yes); },
         [](Commands& c) {
             ASSERT_EQ(c.prompts().size(), 1u);
             EXPECT_EQ(c.prompts()[0].text, "Are you sure you want to close Ostrel?");
             // Leaving by the menu closes the window without the "write sites" step that the
             // companion commands take first.
             EXPECT_EQ(c.fixture.steps, (std::vector<std::string>{"unload"}));
         }},
    };
    return table;
}
// clang-format on

/// What a command could have done, to show that a tool without one did nothing.
struct Trace {
    // Takes counts where a recorder only appends and values where state can change in place. The
    // site records are copied whole, so a change to any compared field of any site shows up, not
    // just a change in their number.
    explicit Trace(Commands& c)
        : prompts(c.prompts().size()), starts(c.fixture.launcher.started.size()),
          opened(c.fixture.opener.openedAddresses.size() + c.fixture.opener.openedFiles.size()),
          openings(c.openings.size()), steps(c.fixture.steps.size()), view(c.state.CurrentView),
          site(c.state.CurrentSite), pages(c.state.ShowVisitedPages), trace(c.state.ShowTraceView),
          locked(c.fixture.window->TraceLocked()), sites(c.fixture.seams.sites.Sites), printed(c.printer.titles.size())
    {}
    bool operator==(const Trace&) const = default;
    size_t prompts, starts, opened, openings, steps;
    int16_t view;
    int32_t site;
    bool pages, trace, locked;
    std::vector<core::SiteRecord> sites;
    size_t printed;
};

}  // namespace

TEST(MainCommands, EveryToolOfTheLayoutDoesWhatItsCommandSaysAndTheOthersNothing)
{
    std::map<std::string, const Case*> byTool;
    for (const Case& c : cases())
        byTool[c.tool] = &c;
    // Two cases for one tool would share a map entry, so a duplicate shows here as a case too few.
    EXPECT_EQ(byTool.size(), console::MainCommands::commandNames().size()) << "a case for every command";

    Commands probe;
    // This instance serves only to ask the loaded window for its tool names; no tool is clicked on
    // it.
    std::vector<std::string> tools = probe.load().bands().toolNames();
    // Names added where the layout does not list them. miGroup is a command with a case; the other
    // six have none and must therefore do nothing.
    for (const char* extra : {"miGroup", "miOpenDNS", "miBuddies", "miStartService", "miNew", "miFile", "miSiteIcon"})
        if (std::find(tools.begin(), tools.end(), extra) == tools.end())
            tools.push_back(extra);
    for (const std::string& tool : tools) {
        SCOPED_TRACE(tool);
        // A new window for each tool, so that no result depends on the tools clicked before it.
        Commands c;
        c.load();
        const auto it = byTool.find(tool);
        if (it == byTool.end()) {
            // Taken after load, so that what loading itself changes is not counted against the
            // tool.
            const Trace before(c);
            c.click(tool);
            EXPECT_TRUE(Trace(c) == before) << "a tool without a command does nothing";
            continue;
        }
        it->second->before(c);
        c.click(tool);
        it->second->check(c);
        // The dispatcher logs a failing command under this name and does not let the error out. A
        // check could pass although its command failed half way, so the log is searched as well.
        EXPECT_EQ(c.programLog().find("ActiveBar_ToolClick"), std::string::npos) << c.programLog();
    }
    for (const std::string& name : console::MainCommands::commandNames())
        EXPECT_NE(std::find(tools.begin(), tools.end(), name), tools.end()) << name << " is a tool of the layout";
}

TEST(MainCommands, OpenPageBuildsTheAddressFromTheSitesDomainOrTheProxyHost)
{
    struct PageCase {
        int site;
        std::string domain;
        std::string page;
        std::string proxyHost;
        std::string opened;
    };
    // clang-format off
    const PageCase pages[] = {
        {1, "  www.example.com  ", "/index.htm",             "", "http://www.example.com/index.htm"},
        {1, "www.example.com",     "https://cdn.example/x",  "", "https://cdn.example/x"},
        {1, "HTTP://www.example.com/", "/a.htm",             "", "HTTP://www.example.com/a.htm"},
        {1, "https://secure.example",  "b.htm",              "", "https://secure.example/b.htm"},
        {4, "proxy.example.net",   "/page.htm", "intranet.example", "http://intranet.example/page.htm"},
    };
    // clang-format on
    for (const PageCase& p : pages) {
        SCOPED_TRACE(p.opened);
        Commands c;
        c.load();
        c.site(p.site).Domain = p.domain;
        core::Grid& grid = c.grids.VsGrid;
        // The site number ends at the first colon; the colons of the IPv6 address behind it must
        // not disturb that.
        const int row = grid.addRow(std::to_string(p.site) + ":2001:db8::7");
        // Visitor rows hold the page in column 5 and the proxy host in column 9.
        grid.setText(row, 5, p.page);
        grid.setText(row, 9, p.proxyHost);
        grid.selectRow(row);
        c.click("miOpenPage");
        EXPECT_EQ(c.fixture.opener.openedAddresses, (std::vector<std::string>{p.opened}));
    }
}

TEST(MainCommands, OpenPageWithoutAVisitorOrASiteIsReportedAndOpensNothing)
{
    Commands c;
    c.load();
    c.state.CurrentView = core::VIEW_EXCEPTIONS;
    c.click("miOpenPage");
    c.state.CurrentView = core::VIEW_VISITORS;
    // The table has four sites, so the 9 in this key leads to none and the lookup fails.
    const int row = c.grids.VsGrid.addRow("9:192.0.2.1");
    c.grids.VsGrid.selectRow(row);
    c.click("miOpenPage");
    EXPECT_TRUE(c.fixture.opener.openedAddresses.empty());
    const std::string log = c.programLog();
    // The failure does not leave the click: it ends as a log entry with the dispatcher's name and
    // the error text.
    EXPECT_NE(log.find("ActiveBar_ToolClick"), std::string::npos) << log;
    EXPECT_NE(log.find("Subscript out of range"), std::string::npos) << log;
}

TEST(MainCommands, ReferrersAndPagesThatAreNoWebAddressesAreNotOpened)
{
    Commands c;
    c.load();
    firstVisitor(c);
    // Column 10 is the referrer and column 5 the page, so each of the two clicks meets one address
    // that is not for the web.
    c.grids.VsGrid.setText(1, 10, "javascript:alert(1)");
    c.grids.VsGrid.setText(1, 5, "file:///etc/passwd");
    c.click("miOpenReferrer");
    c.site(1).Domain = "";
    c.click("miOpenPage");
    EXPECT_TRUE(c.fixture.opener.openedAddresses.empty());
    // Both addresses reached the opener and were turned down there, so the command does not have
    // to filter them itself.
    EXPECT_EQ(c.fixture.opener.refusedAddresses.size(), 2u);
}

// The exceptions view has no visitor: the windows keep the values they had, and nothing opens.
TEST(MainCommands, InTheExceptionsViewVisitorWindowsKeepTheirValues)
{
    Commands c;
    c.load();
    c.state.CurrentView = core::VIEW_EXCEPTIONS;
    c.grids.VsGrid.setCurrentRow(-1);  // miGroup reads the visitors grid in every view
    for (const char* tool : {"miWhois", "miTracert", "miPing", "miAddKnown", "miHistory", "miViewVisitDetails",
             "miViewDownloads", "miGroup"})
        c.click(tool);
    for (const Opening& opening : c.openings)
        EXPECT_EQ(opening.values, WindowValues{}) << opening.window;
    // All eight windows are still asked for. Without this count the loop above would also pass on
    // an empty list.
    EXPECT_EQ(c.openings.size(), 8u);
    c.click("miOpenReferrer");
    c.click("miExclude");
    EXPECT_TRUE(c.prompts().empty());
    EXPECT_TRUE(c.fixture.opener.openedAddresses.empty());
}

// 2026-12-18, issue 40: excluding 10.0.0.5 was skipped wherever 10.0.0.50 was excluded.
TEST(MainCommands, ExclusionComparesWholeEntriesAndKeepsIPv6AddressesWhole)
{
    Commands c;
    c.load();
    c.site(1).Exclude = "10.0.0.50;192.0.2.*";
    c.site(2).Exclude = " 10.0.0.5 ;";
    c.answer(PromptAnswer::Yes);
    // The key names site 2, yet the lists of the other sites are extended as well.
    c.fixture.commands->AddToExcludeList("2:10.0.0.5");
    EXPECT_EQ(c.site(1).Exclude, "10.0.0.50;192.0.2.*;10.0.0.5");
    // Spaces are ignored for the comparison only; the list keeps its text exactly as it was.
    EXPECT_EQ(c.site(2).Exclude, " 10.0.0.5 ;") << "already there";
    EXPECT_EQ(c.site(4).Exclude, ";10.0.0.5");

    c.answer(PromptAnswer::Yes);
    // Split at the first colon this is site 1 and address "2001:db8::1"; a split at the last one
    // would leave just "1" as the address.
    c.fixture.commands->AddToExcludeList("1:2001:db8::1");
    EXPECT_EQ(c.site(1).Exclude, "10.0.0.50;192.0.2.*;10.0.0.5;2001:db8::1");
    ASSERT_EQ(c.prompts().size(), 2u);
    // The lookup knows no name for this address, so the prompt begins with the address itself: 11
    // characters and the line break make 13.
    EXPECT_EQ(c.prompts()[1].text.substr(0, 13), "2001:db8::1\r\n");

    c.answer(PromptAnswer::No);
    c.fixture.commands->AddToExcludeList("1:198.51.100.1");
    EXPECT_EQ(c.site(1).Exclude.find("198.51.100.1"), std::string::npos) << "answered No";
    c.fixture.commands->AddToExcludeList("no key");
    // The third prompt is the one just answered with No; the key without a colon adds none.
    EXPECT_EQ(c.prompts().size(), 3u) << "a key without a colon asks nothing";
}

TEST(MainCommands, CompanionsAreRefusedAsAServiceAndNeedTheirFileAndAYes)
{
    Commands c;
    c.load();
    c.click("miOTDB");
    EXPECT_TRUE(c.prompts().empty()) << "no utility: nothing at all";

    // Both programs exist from here on, so a missing file cannot be the reason why nothing starts
    // below.
    c.dir.write("bin/otDBCreate", "");
    c.dir.write("bin/OTView", "");
    c.answer(PromptAnswer::No);
    c.click("miOTDB");
    EXPECT_TRUE(c.fixture.steps.empty()) << "answered No: nothing written, nothing started";

    c.state.ServiceMode = true;
    c.click("miOTDB");
    c.click("miDBView");
    // The first prompt is the one answered with No. The two clicks in service mode add a single
    // message, the one about the Database Wizard, and the viewer is turned down silently.
    ASSERT_EQ(c.prompts().size(), 2u);
    EXPECT_EQ(c.prompts()[1].text,
        "You are running Ostrel as a Service. Stop the Service first and run the "
        "Database Wizard from the Start menu.");
    EXPECT_EQ(c.prompts()[1].icon, PromptIcon::Exclamation);
    EXPECT_TRUE(c.fixture.steps.empty());
    // The Yes is there in case the command should ask; the unchanged prompt count shows that it
    // does not get that far.
    c.answer(PromptAnswer::Yes);
    c.click("miExit");
    EXPECT_EQ(c.prompts().size(), 2u) << "a service is not closed from its window";
}

TEST(MainCommands, ARebuildIsNotStartedWhenTheSitesCannotBeWrittenAndAFailedStartKeepsTheMonitor)
{
    Commands c;
    c.load();
    c.dir.write("bin/otDBCreate", "");
    c.fixture.sitesWriteError = values::Error{values::ERR_PATH_ACCESS, "Read-only file system"};
    c.answer(PromptAnswer::Yes);
    c.click("miOTDB");
    // The failing write notes no step, and an empty list also shows that the companion was not
    // started after it.
    EXPECT_TRUE(c.fixture.steps.empty());
    EXPECT_NE(c.programLog().find("Read-only file system"), std::string::npos);

    // The write works again, so the second round gets as far as the start, which now fails.
    c.fixture.sitesWriteError.reset();
    c.fixture.launcher.failWith = values::Error{values::ERR_PATH_ACCESS, "Permission denied"};
    c.answer(PromptAnswer::Yes);
    c.click("miOTDB");
    // The start is listed although it failed, because the step is noted before the launcher
    // answers. What counts is the absence of "unload": the monitor stays open.
    EXPECT_EQ(c.fixture.steps, (std::vector<std::string>{"write sites", "start otDBCreate"})) << "no unload";
    EXPECT_NE(c.programLog().find("Could not start"), std::string::npos);
}

TEST(MainCommands, AWindowNotYetBuiltIsLoggedOnceAndNothingElseHappens)
{
    Commands c;
    // Goes past Commands::load, so no window openers are registered and each request for a window
    // finds none.
    c.fixture.makeWindow().load();
    c.state.CurrentSite = 1;
    c.click("miEdit");
    EXPECT_FALSE(c.site(1).Paused) << "put back";
    EXPECT_NE(c.programLog().find("The window frmProperties is not part of this version"), std::string::npos);
    c.state.CurrentSite = 0;
    c.click("miAdd");
    // Without a wizard there is no new site, so the selection must not jump to the last one.
    EXPECT_EQ(c.state.CurrentSite, 0);
}

// 2026-12-18, issue 40: a failing properties dialog left its site paused for the rest of the run.
TEST(MainCommands, EditPutsThePauseBackWhenTheDialogFails)
{
    Commands c;
    c.load();
    // Replaces the recording opener of this one window with a failing one; load has to come first
    // or it would overwrite this.
    c.fixture.commands->setWindowOpener("frmProperties", [](const WindowValues&) -> values::Result<void> {
        return values::Error{values::ERR_INTERNAL, "dialog failed"};
    });
    c.state.CurrentSite = 1;
    c.click("miEdit");
    EXPECT_FALSE(c.site(1).Paused);
    EXPECT_NE(c.programLog().find("dialog failed"), std::string::npos);
}

TEST(MainCommands, DeleteAnsweredNoOrCancelAndPrintOfExceptionsChangeNothing)
{
    Commands c;
    c.load();
    c.state.CurrentSite = 1;
    // No and Cancel are tried in turn on the same site; either one taken as consent would set the
    // flag checked after both.
    c.answer(PromptAnswer::No);
    c.click("miDelete");
    c.answer(PromptAnswer::Cancel);
    c.click("miDelete");
    EXPECT_FALSE(c.site(1).Deleted);
    c.state.CurrentView = core::VIEW_EXCEPTIONS;
    c.click("miPrint");
    EXPECT_TRUE(c.printer.titles.empty());
    c.state.CurrentView = core::VIEW_VISITORS;
    c.state.CurrentSite = 0;
    c.click("miPrint");
    // One title in all: printing from the exceptions view has added none, and with site 0 the
    // title names no site.
    EXPECT_EQ(c.printer.titles, (std::vector<std::string>{"Current Visitors"}));
}

TEST(MainCommands, HideTellsTheTrayTheVisitorsAndLeavesTheSummaryClosedWhenItIsOff)
{
    Commands c;
    console::frmLog& window = c.load();
    c.state.TraySummaryVisible = false;
    // Has to be connected before the click, since a spy sees only signals sent after it was made.
    QSignalSpy tray(&window, &console::frmLog::sentToTray);
    c.click("miHide");
    ASSERT_EQ(tray.count(), 1);
    EXPECT_EQ(tray[0][0].toString().toStdString(),
        "Ostrel: [" + std::to_string(c.fixture.seams.visitors.CurrentVisitorCount()) + " Visitors]");
    EXPECT_TRUE(c.openings.empty());
    EXPECT_FALSE(c.state.TraySummaryShown);
}

TEST(MainCommands, TreeDoubleClickOpensTheSitesPropertiesButNotForAllSites)
{
    Commands c;
    c.load();
    // Site keys are "lf" and the site number. "lf0" and the root stand for no single site, so
    // neither opens anything; "lf2" selects site 2 as well as opening it.
    c.fixture.commands->TreeView_DblClick("lf0");
    c.fixture.commands->TreeView_DblClick("ROOT");
    EXPECT_TRUE(c.openings.empty());
    c.fixture.commands->TreeView_DblClick("lf2");
    WindowValues values;
    values.SiteNumber = 2;
    EXPECT_EQ(c.openings, (std::vector<Opening>{{"frmProperties", values}}));
    EXPECT_EQ(c.state.CurrentSite, 2);
    EXPECT_TRUE(c.site(2).Paused) << "a double-click does not pause";
}

TEST(MainCommands, ViewLogOpensTheExtractOfTheVisitorsGridsVisitor)
{
    Commands c;
    c.load();
    std::vector<std::string> asked;
    // Stands in for the extractor and notes each key it is asked for. The path it returns is what
    // the command then hands to the opener.
    c.fixture.commands->setLogExtractor([&](std::string_view key) -> values::Result<std::string> {
        asked.emplace_back(key);
        return key.empty() ? std::string() : (c.dir / "Data/Temp/tmplog0.txt").string();
    });
    firstVisitor(c);
    // Must follow firstVisitor, which sets the visitors view; the selected row in the visitors
    // grid stays as it was.
    c.state.CurrentView = core::VIEW_ALERTS;
    c.click("miViewLog");
    EXPECT_EQ(asked, (std::vector<std::string>{"1:192.0.2.10"})) << "the visitors grid's, whatever the view";
    EXPECT_EQ(c.fixture.opener.openedFiles, (std::vector<std::filesystem::path>{c.dir / "Data/Temp/tmplog0.txt"}));
}

// 2026-12-18, issue 41: a first start without a site offers the import companion before the wizard.
TEST(MainCommands, AFirstStartOffersTheSiteImportWhenItIsAtHand)
{
    // One first start. The field offered is the expected return value, which is true only if the
    // companion was really started, not merely proposed to the user.
    struct OfferCase {
        const char* name;
        bool companion;
        PromptAnswer answer;
        bool startFails;
        bool offered;
        std::vector<std::string> steps;
    };
    // A failed start still leaves its step but no "unload", and returns false. Unlike the menu
    // command for the same companion, the offer does not write the sites first.
    const std::vector<OfferCase> offers = {
        {"no companion", false, PromptAnswer::Yes, false, false, {}},
        {"answered No", true, PromptAnswer::No, false, false, {}},
        {"answered Yes", true, PromptAnswer::Yes, false, true, {"start otSiteImport", "unload"}},
        {"the start fails", true, PromptAnswer::Yes, true, false, {"start otSiteImport"}},
    };
    for (const OfferCase& offer : offers) {
        SCOPED_TRACE(offer.name);
        Commands c;
        c.load();
        if (offer.companion)
            c.dir.write("bin/otSiteImport", "#!/bin/sh\n");
        if (offer.startFails)
            c.fixture.launcher.failWith = values::Error{values::ERR_PATH_ACCESS, "Permission denied"};
        c.answer(offer.answer);
        EXPECT_EQ(c.fixture.commands->offerSiteImport(), offer.offered);
        EXPECT_EQ(c.fixture.steps, offer.steps);
        // Without the companion there must be no prompt, even though an answer has been queued.
        ASSERT_EQ(c.prompts().size(), offer.companion ? 1u : 0u);
        if (offer.companion) {
            EXPECT_EQ(c.prompts()[0].text,
                "Welcome To Ostrel!\r\n\r\nDo you want to run the otSiteImport Wizard to import your web site "
                "settings into Ostrel automatically?\r\n\r\nNote: If you don't run Apache or nginx on this computer "
                "or if you use another type of web server, choose No and you can setup your sites using the New "
                "Site Wizard");
            EXPECT_EQ(c.prompts()[0].buttons, PromptButtons::YesNo);
            EXPECT_EQ(c.prompts()[0].icon, PromptIcon::Question);
        }
        // Ties the log entry to the failed start in both directions: the other three cases must
        // not log one.
        EXPECT_EQ(c.programLog().find("Could not start") != std::string::npos, offer.startFails);
    }
}
