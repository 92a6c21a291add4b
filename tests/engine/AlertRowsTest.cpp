// SPDX-License-Identifier: GPL-3.0-or-later
#include "VisitorFixtures.h"

#include "core/fakes/RecordingDatabaseSeams.h"
#include "engine/visitors/AlertRows.h"
#include "platform/PosixProcessLauncher.h"
#include "platform/fakes/RecordingSoundPlayer.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace ostrel;
using engine::AlertRows;

namespace {

// Feeds visits to AlertRows and checks the grid row, the counters and the actions that follow. A
// test adds a visitor with arrive(), then passes its index, and for alerts the index of the rule
// in sites.AlertRules, to AddAlert or AddSpiderRow. The visitor carries a mark that the call
// clears, so a repeated hit of the same visit has no further effect. Grids, counters and senders
// are recording fakes, but programs are really started. Whether a row is visible depends on the
// selected site and its filter, while counting does not.
values::Date at(int hour, int minute, int second) { return *values::Date::fromParts(2024, 3, 9, hour, minute, second); }

/// Every action of an alert, whatever carries it out, as one line in the order they ran.
struct ActionLog : core::NotificationSender, platform::SoundPlayer, platform::ProcessLauncher {
    void SendEmail(std::string_view text, int32_t, std::string_view address) override
    {
        // Only the address goes into the ordered list; the body is kept apart so that the order
        // can be compared without the long text.
        lines.push_back("mail " + std::string(address));
        mails.emplace_back(text);
    }
    std::string SendSMSMessage(std::string_view, std::string_view) override { return {}; }
    void SendNETMessage(std::string_view hosts, std::string_view text) override
    {
        lines.push_back("net " + std::string(hosts));
        messages.emplace_back(text);
    }
    void play(std::string_view file) override { lines.push_back("sound " + std::string(file)); }
    values::Result<int> start(const platform::LaunchRequest& request) override
    {
        // The start is noted first and then really carried out, so a test can check both the order
        // of the actions and what the program did.
        lines.push_back("program");
        return real.start(request);
    }

    platform::PosixProcessLauncher real;
    std::vector<std::string> lines;
    std::vector<std::string> mails;
    std::vector<std::string> messages;
};

struct AlertRowsTest : ::testing::Test {
    AlertRowsTest()
    {
        sites = test::fixtureSites();
        // Actions run only from a site's second scan, so the sites start at 2 and a test that
        // wants them held back lowers the count itself.
        for (core::SiteRecord& site : sites.Sites)
            site.ScanCount = 2;
        core::AlertRule rule;
        rule.Site = 1;
        // The rule's number is 2 but its position in AlertRules is 0. AddAlert takes the position;
        // a site's AlertFilter is compared with the number.
        rule.AlertNo = 2;
        rule.Name = "Search visitors";
        rule.AlertColor = 0x00ccffcc;
        rule.AlertMessage = "Someone searched for us.";
        sites.AlertRules.push_back(rule);
    }

    // Returns the visitor's index in seams.visitors. DNS starts out equal to the address, which
    // stands for a host whose name is not known; tests that need a name overwrite it.
    int32_t arrive(const std::string& address, int32_t site = 1)
    {
        core::CurrentVisitor visitor;
        visitor.SiteNumber = site;
        visitor.IPAddress = address;
        visitor.DNS = address;
        visitor.VisitNumber = 3;
        visitor.StartTime = at(10, 2, 3);
        visitor.CurrentPage = "/products.htm";
        visitor.CountryCode = "DE";
        visitor.CountryName = "Germany";
        visitor.Referrer = "http://www.google.com/search?q=shoes";
        // Without this mark AddAlert would treat the visit as already handled and add no row.
        visitor.AlertRaised = true;
        visitor.SpiderName = "Googlebot";
        return seams.visitors.add(std::move(visitor));
    }

    test::TempDir folder;
    platform::FakeClock clock;
    core::ProgramLog programLog{folder.path(), clock};
    core::RecordingDatabaseSeams seams{programLog};
    core::GlobalSettings settings;
    core::SiteTable sites;
    core::MainWindowState state;
    ActionLog actions;
    platform::RecordingUrlOpener opener;
    std::filesystem::path programFolder = folder.path();
    // Declared last because it is built from the members above, which must also outlive it.
    AlertRows rows{{settings, sites, seams.visitors, seams.counters, seams.grids, state, actions, actions, actions,
        opener, programFolder, seams.errors}};
};

TEST_F(AlertRowsTest, AnAlertRowShowsTheVisitAndIsCounted)
{
    const int32_t i = arrive("192.0.2.7");
    // A friendly name takes the place of the host name in an alert row.
    seams.visitors[i].FriendlyName = "Customer: Dupont";
    rows.AddAlert(i, 0);

    const core::Grid& grid = seams.grids.logGrid;
    // Row 0 is there before any alert, so the first alert lands in row 1.
    ASSERT_EQ(grid.rowCount(), 2);
    std::vector<std::string> cells;
    for (int col = 0; col < grid.columnCount(); ++col)
        cells.push_back(grid.text(1, col));
    EXPECT_EQ(cells,
        (std::vector<std::string>{"1", "www.example.com", "1", "2", "3", "Customer: Dupont",
            AlertRows::dateTimeText(at(10, 2, 3)), "/products.htm", "-", "DE",
            "http://www.google.com/search?q=shoes"}));
    // The row remembers the visitor's Key and not its index in the list.
    EXPECT_EQ(grid.rowData(1), seams.visitors[i].Key);
    EXPECT_EQ(grid.cell(1, 10).backColour, core::GridColour(0x00ccffcc));
    EXPECT_FALSE(seams.visitors[i].AlertRaised);
    // One alert is counted in three places: over all sites, for its site and for its rule.
    EXPECT_EQ(seams.counters.AllAlertsToday, 1);
    EXPECT_EQ(sites.site(1).DayAlerts, 1);
    EXPECT_EQ(sites.AlertRules[0].HitCount, 1);
}

// 2026-12-18, issue 35: rows of a rule with colour 0 were drawn black on black.
TEST_F(AlertRowsTest, ARuleOfColourZeroKeepsTheGridsOwnColours)
{
    sites.AlertRules[0].AlertColor = 0;
    rows.AddAlert(arrive("192.0.2.8"), 0);

    const core::Grid& grid = seams.grids.logGrid;
    ASSERT_EQ(grid.rowCount(), 2);
    for (int col = 0; col < grid.columnCount(); ++col)
        EXPECT_FALSE(grid.cell(1, col).backColour) << "column " << col;
}

TEST_F(AlertRowsTest, TheSelectedSiteAndItsAlertFilterDecideWhetherTheRowShows)
{
    struct Case {
        int32_t selected;
        int32_t filter;
        bool shown;
    };
    // With site 0 selected the row shows whatever the filter says. With site 1, filter 0 lets all
    // alerts through and otherwise the filter must equal the rule's number, 2. With site 2
    // selected, a row of site 1 is hidden.
    for (const Case c : {Case{0, 1, true}, Case{1, 0, true}, Case{1, 2, true}, Case{1, 1, false}, Case{2, 0, false}}) {
        state.CurrentSite = c.selected;
        sites.site(1).AlertFilter = c.filter;
        // Gives each case its own address: 11, 13, 15, 14 and 16 as the last number.
        const int32_t i = arrive("192.0.2." + std::to_string(10 + c.selected * 3 + c.filter));
        rows.AddAlert(i, 0);
        const core::Grid& grid = seams.grids.logGrid;
        // The row is added in every case and merely hidden when it does not match, so the newest
        // one is always the last.
        EXPECT_EQ(!grid.rowHidden(grid.rowCount() - 1), c.shown) << c.selected << "/" << c.filter;
    }
}

TEST_F(AlertRowsTest, ActionsRunOnceInOrderAndOnlyFromTheSecondScan)
{
    const std::filesystem::path marker = folder.path() / "ran";
    const std::filesystem::path script = folder.path() / "on-alert";
    // The stream is a temporary and closes at the end of the statement. The script is thus
    // complete and no longer open for writing when it is started; Linux refuses to execute a file
    // that is still open for writing.
    std::ofstream(script) << "#!/bin/sh\necho ran > '" << marker.string() << "'\n";
    ::chmod(script.c_str(), 0755);
    core::AlertRule& rule = sites.AlertRules[0];
    rule.AlertSound = true;
    rule.AlertSoundFile = "/usr/share/sounds/alert.oga";
    rule.AlertEmail = true;
    rule.AlertEmailAddress = "ops@example.org";
    rule.AlertRunThis = true;
    rule.AlertRun = "on-alert";  // relative: from the program folder
    rule.AlertNetSend = true;
    rule.AlertNetSendUser = "192.0.2.200";

    // On the first scan the alert still gets its row, but none of the four actions runs.
    sites.site(1).ScanCount = 1;
    rows.AddAlert(arrive("192.0.2.7"), 0);
    EXPECT_TRUE(actions.lines.empty());
    EXPECT_EQ(seams.grids.logGrid.rowCount(), 2);

    sites.site(1).ScanCount = 2;
    const int32_t i = arrive("192.0.2.8");
    rows.AddAlert(i, 0);
    rows.AddAlert(i, 0);  // a second hit of the visit: its mark is clear, nothing repeats
    EXPECT_EQ(actions.lines,
        (std::vector<std::string>{
            "sound /usr/share/sounds/alert.oga", "mail ops@example.org", "program", "net 192.0.2.200"}));
    // Row 0 and one row for each of the two visits; the repeated call added none.
    EXPECT_EQ(seams.grids.logGrid.rowCount(), 3);
    // The launcher does not wait for the script to finish, so its marker file is polled for up to
    // 200 times 10 ms, about two seconds.
    for (int n = 0; n < 200 && !std::filesystem::exists(marker); ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_EQ(actions.messages[0], "[www.example.com] Alert: Search visitors\r\n192.0.2.8\r\n/products.htm");
}

TEST_F(AlertRowsTest, TheDefaultSoundPlaysForANewVisitorAndADocumentIsOpened)
{
    // The rule asks for no sound of its own, so the default sound is played for the visit.
    settings.NewVisitorSound = true;
    settings.DefaultSound = "/usr/share/sounds/new.oga";
    const std::filesystem::path document = folder.path() / "runbook.txt";
    std::ofstream(document) << "call the admin\n";
    ::chmod(document.c_str(), 0755);  // an execute bit, as on vfat, does not make it a program
    sites.AlertRules[0].AlertRunThis = true;
    sites.AlertRules[0].AlertRun = document.string();
    rows.AddAlert(arrive("192.0.2.7"), 0);
    // No "program" entry appears: the text file goes to the opener and not to the launcher.
    EXPECT_EQ(actions.lines, (std::vector<std::string>{"sound /usr/share/sounds/new.oga"}));
    EXPECT_EQ(opener.openedFiles, (std::vector<std::filesystem::path>{document}));
}

TEST_F(AlertRowsTest, TheAlertMailListsTheVisit)
{
    const int32_t named = arrive("192.0.2.7");
    seams.visitors[named].DNS = "host.example.org";
    const std::string date = AlertRows::dateTimeText(at(10, 2, 3));
    // The text is built from the site, rule and visitor alone, so no row has to be added first.
    // The address follows in brackets because the host name differs from it.
    EXPECT_EQ(AlertRows::AlertNotification(sites.site(1), sites.AlertRules[0], seams.visitors[named]),
        "Site: www.example.com has raised an alert: Search visitors\r\n\r\n"
        "DNS:  \thost.example.org (192.0.2.7)\r\n"
        "Date: \t" +
            date +
            "\r\n"
            "Page: \t/products.htm\r\n"
            "Loc:   \tGermany\r\n"
            "Referrer:\thttp://www.google.com/search?q=shoes\r\n\r\n"
            "Someone searched for us.\r\n");
    // Still known by its address only: no address in brackets.
    const int32_t bare = arrive("192.0.2.8");
    EXPECT_NE(AlertRows::AlertNotification(sites.site(1), sites.AlertRules[0], seams.visitors[bare])
                  .find("DNS:  \t192.0.2.8\r\n"),
        std::string::npos);
}

TEST_F(AlertRowsTest, ASpiderRowShowsTheHostNameAndTheSearchEngine)
{
    const int32_t i = arrive("66.249.66.1");
    seams.visitors[i].DNS = "crawl-66-249-66-1.googlebot.com";
    seams.visitors[i].FriendlyName = "never shown here";
    // Unlike an alert row, a spider row ignores the friendly name and shows the DNS name.
    seams.visitors[i].SpiderRowPending = true;
    // The visit belongs to site 1, so its row is added hidden, yet the spider is counted all the
    // same.
    state.CurrentSite = 2;
    rows.AddSpiderRow(i);
    const core::Grid& grid = seams.grids.spiderGrid;
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.text(1, 4), "crawl-66-249-66-1.googlebot.com");
    EXPECT_EQ(grid.text(1, 5), "Googlebot");
    EXPECT_TRUE(grid.rowHidden(1));
    EXPECT_FALSE(seams.visitors[i].SpiderRowPending);
    EXPECT_EQ(sites.site(1).DaySpiders, 1);
    EXPECT_EQ(seams.counters.AllSpidersTotal, 1);
}

}  // namespace
