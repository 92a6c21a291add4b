// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompanionFiles.h"

#include "utilities/siteimport/SiteImportWizard.h"
#include "utilities/siteimport/SitesFileAppend.h"
#include "utilities/siteimport/WebServerSites.h"

#include "core/settings/SitesFile.h"
#include "platform/FileLock.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingPrompter.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::siteimport;

namespace {

// A started host as the server reading would give it, with one text serving as both comment and
// host header. An empty folder means that its logging is off, and `known` set to false means that
// its log has a custom format.
IISSite site(std::string comment, std::string folder, std::string mask, bool known = true)
{
    IISSite s;
    s.Name = "site.conf";
    s.ServerComment = comment;
    s.HostHeader = comment;
    s.DefaultDoc = "Default.htm,Default.asp";
    s.LogFileDirectory = std::move(folder);
    s.LogFileMask = std::move(mask);
    // The member is tested and not `folder`, which was moved from two lines above and no longer
    // holds the path for certain.
    s.LogEnabled = !s.LogFileDirectory.empty();
    s.LogFormatKnown = known;
    s.ServerState = SERVER_STARTED;
    s.Server = "Apache";
    return s;
}

// A wizard whose view of the web server is the two vectors `server` and `notes`. The folders,
// prompter and logs come from the CompanionFiles base, so they exist before the wizard that is
// given them. A test writes OSTREL.INI, fills `server`, calls start() to reach page 2 and then
// clicks on.
class SiteImportWizardTest : public ::testing::Test, protected test::CompanionFiles {
protected:
    std::vector<IISSite> server;
    core::Branding branding;
    std::vector<std::string> notes;
    SiteImportWizard wizard{branding, files, data.path(),
        [this](std::vector<IISSite>& s, std::vector<std::string>& n) {
            // The vectors are copied at the time of the call, so a test must fill them before
            // start().
            s = server;
            n = notes;
        },
        prompter, errors, &log};

    std::string sitesFile() const { return test::TempDir::read(program / "OSTREL.INI"); }

    /// Start-up, then Next with the question ticked.
    void start()
    {
        // Found sites first, then the monitored ones, then the list, which shows the found sites
        // that are not monitored yet.
        wizard.ReadIISSites();
        wizard.ReadINI();
        wizard.FillGrid();
        wizard.chkIIS = true;
        wizard.btnNext_Click();
    }
};

}  // namespace

TEST_F(SiteImportWizardTest, ListsTheHostsNotMonitoredAndTicksOnlyReadableLogs)
{
    // The comparison ignores case and a missing final slash, so /VAR/LOG/APACHE2 covers the shop's
    // folder. The second section names two folders split by a semicolon, and its *.LOG covers
    // api.log* in the latter.
    program.write("OSTREL.INI",
        "[Shop]\r\nFolder=/VAR/LOG/APACHE2\r\nMask=shop_access.log*\r\n\r\n[All nginx]\r\n"
        "Folder=/srv/a/;/var/log/nginx/\r\nMask=*.LOG\r\n");
    server = {site("shop.example.com", "/var/log/apache2/", "shop_access.log*"),
        site("blog.example.com", "/var/log/apache2/", "blog.log*", false),
        site("api.example.com", "/var/log/nginx/", "api.log*"), site("quiet.example.com", "", "")};
    start();
    ASSERT_EQ(wizard.listedCount(), 2) << "the shop and every .log of the nginx folder are monitored";
    const SiteListRow& blog = wizard.SitesGrid[0];
    // The row keeps the site's number among all the sites found, counted from 1. The blog is the
    // second of four, though it is first in the list.
    EXPECT_EQ(blog.site, 2);
    EXPECT_FALSE(blog.ticked) << "a custom log format is listed, not ticked";
    EXPECT_EQ(blog.cells[1], "site.conf blog.example.com");
    EXPECT_EQ(blog.cells[2], "Started");
    EXPECT_EQ(blog.cells[4], "Yes");
    EXPECT_EQ(blog.cells[6], "Unknown");
    EXPECT_EQ(blog.cells[7], "/var/log/apache2/blog.log*");
    const SiteListRow& quiet = wizard.SitesGrid[1];
    EXPECT_FALSE(quiet.ticked);
    // With logging off there is no path to show, so the last cell gives the reason and the row is
    // not ticked.
    EXPECT_EQ(quiet.cells[4], "No");
    EXPECT_EQ(quiet.cells[7], "(logging not enabled)");
    EXPECT_EQ(wizard.page(), 2);
    EXPECT_TRUE(wizard.backEnabled());
}

TEST_F(SiteImportWizardTest, PageOneEndsTheWizardWithTheReasonWhenThereIsNothingToImport)
{
    struct Case {
        bool ticked;
        bool anySite;
        const char* boxStart;
    };
    // One case for each way page 1 can end: the question not ticked, no site found, and a site
    // found that is already monitored, as shop* covers shop.log* in the same folder.
    const Case cases[] = {
        {false, true, "The Wizard can only import settings from a web server"},
        {true, false, "No web server sites were found."},
        {true, true, "No new web server sites were found."},
    };
    program.write("OSTREL.INI", "[Shop]\r\nFolder=/var/log/apache2/\r\nMask=shop*\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxStart);
        // A prompter and a wizard of its own for each case, so that a single box is expected and
        // an earlier closing does not carry over.
        platform::RecordingPrompter boxes;
        server =
            c.anySite ? std::vector<IISSite>{site("shop", "/var/log/apache2/", "shop.log*")} : std::vector<IISSite>{};
        SiteImportWizard w{branding, files, data.path(),
            [this](std::vector<IISSite>& s, std::vector<std::string>&) { s = server; }, boxes, errors};
        w.ReadIISSites();
        w.ReadINI();
        w.FillGrid();
        w.chkIIS = c.ticked;
        w.btnNext_Click();
        EXPECT_TRUE(w.closed());
        ASSERT_EQ(boxes.shown.size(), 1u);
        // rfind with position 0 can match at the start only, so this checks how the text begins.
        EXPECT_EQ(boxes.shown[0].text.rfind(c.boxStart, 0), 0u) << boxes.shown[0].text;
        EXPECT_EQ(boxes.shown[0].title, "Ostrel");
    }
    EXPECT_FALSE(program.path().empty());
    EXPECT_EQ(sitesFile(), "[Shop]\r\nFolder=/var/log/apache2/\r\nMask=shop*\r\n") << "nothing written";
}

TEST_F(SiteImportWizardTest, ImportCutsNamesRefusesDuplicatesAndFinishAppendsWhatTheMonitorReads)
{
    // Without a line end after the last value, a section appended directly would run into it as
    // "Paused=False[...". The append has to add the line end first.
    const std::string existing = "[Existing]\r\nFolder=/srv/x/\r\nMask=*.LOG\r\nPaused=False";  // no final line end
    program.write("OSTREL.INI", existing);
    // The first two names agree in their first 20 characters, "a-very-long-server-n", so the
    // second is refused. The third meets a section already in the file. That leaves the first and
    // the fourth to import.
    server = {site("a-very-long-server-name.example.com", "/var/log/apache2/", "long.log*"),
        site("a-very-long-server-name.example.org", "/var/log/apache2/", "other.log*"),
        site("Existing", "/var/log/apache2/", "ex.log*"), site("plain.example.com", "/var/log/nginx/", "plain.log*")};
    start();
    wizard.btnNext_Click();  // page 3: the import
    ASSERT_EQ(wizard.page(), 3);
    EXPECT_EQ(wizard.helpText(), "2 Sites imported. Click Next to save the settings.");
    ASSERT_EQ(wizard.GridResults.size(), 4u);
    // The result names the site as it was cut and adds the full name in brackets.
    EXPECT_EQ(wizard.GridResults[0].name, "a-very-long-server-n (a-very-long-server-name.example.com)");
    EXPECT_EQ(wizard.GridResults[1].result, "Name already used in Ostrel");
    EXPECT_FALSE(wizard.GridResults[2].imported);
    EXPECT_EQ(wizard.GridResults[3].result, "Imported OK");
    EXPECT_EQ(prompter.shown.size(), 2u) << "one box per refused name";

    // Back to page 1 and forward again builds the sites once more, not twice.
    wizard.btnPrev_Click();
    // One step back from page 3 leads to page 1, past the list, so it takes three clicks to reach
    // page 4.
    EXPECT_EQ(wizard.page(), 1);
    EXPECT_FALSE(wizard.backEnabled());
    wizard.btnNext_Click();
    wizard.btnNext_Click();
    wizard.btnNext_Click();
    ASSERT_EQ(wizard.page(), 4);
    EXPECT_EQ(wizard.nextCaption(), "Finish");
    // The click on page 4 is the one that writes the file; up to here the new sites are held in
    // memory.
    wizard.btnNext_Click();
    EXPECT_TRUE(wizard.closed());

    const std::string written = sitesFile();
    // The old text stays as it was, followed by the line end it lacked and then the new section.
    ASSERT_EQ(written.rfind(existing + "\r\n[a-very-long-server-n]\r\n", 0), 0u) << written;
    EXPECT_EQ(written.substr(written.size() - 4), "\r\n\r\n") << "the last section ends with an empty line";
    core::SiteTable read;
    ASSERT_TRUE(core::ReadINI(files, read));
    // One old site and two new ones, not four new: passing the import page twice did not double
    // them. Sites are numbered from 1, so the first new one is site 2.
    ASSERT_EQ(read.SiteCount(), 3);
    const core::SiteRecord& added = read.site(2);
    EXPECT_EQ(added.Name, "a-very-long-server-n");
    EXPECT_EQ(added.Type, 2);
    EXPECT_EQ(added.Folder, "/var/log/apache2/");
    EXPECT_EQ(added.Mask, "long.log*");
    EXPECT_EQ(added.Domain, "a-very-long-server-name.example.com");
    // The web server's comma-separated list is turned into one separated by semicolons.
    EXPECT_EQ(added.HomePage, "Default.htm;Default.asp");
    EXPECT_TRUE(added.Paused);
    EXPECT_TRUE(added.WebAccess);
    EXPECT_FALSE(added.FTP);
    EXPECT_EQ(added.LastTime, values::Date());
    EXPECT_EQ(read.site(3).Name, "plain.example.com");
    // One alert rule for each imported site; the old section brought none.
    ASSERT_EQ(read.AlertRuleCount(), 2);
    for (const core::AlertRule& rule : read.AlertRules) {
        EXPECT_EQ(rule.Name, "Default (All Visitors)");
        EXPECT_EQ(rule.AlertNo, 1);
        EXPECT_TRUE(rule.AlertEnabled);
        EXPECT_TRUE(rule.AllEngines);
    }
    // The rule must point to the site's number in the whole file, 2, and not to its place among
    // the imported ones, which is 1.
    EXPECT_EQ(read.AlertRules[0].Site, 2);
    // 1899-12-30 is day zero of OLE dates, written out in full and not left blank.
    EXPECT_NE(written.find("LastTime=1899-12-30 00:00:00\r\n"), std::string::npos) << "the fixed date form";
    EXPECT_EQ(test::TempDir::read(data / "QVM.LOG"), "") << "the monitor's reader took every line";
}

TEST_F(SiteImportWizardTest, FinishWaitsWhileTheMonitorRuns)
{
    server = {site("plain.example.com", "/var/log/nginx/", "plain.log*")};
    // Holding the monitor's lock file in the data folder is enough to make the wizard take the
    // monitor as running; no second program is started.
    auto monitor = platform::FileLock::tryAcquire(data / platform::FileLock::MONITOR_LOCK_FILE);
    // Two things are checked: that the call itself worked and that it got the lock.
    ASSERT_TRUE(monitor && monitor->has_value());
    start();
    wizard.btnNext_Click();
    wizard.btnNext_Click();
    ASSERT_EQ(wizard.page(), 4);
    wizard.btnNext_Click();
    EXPECT_FALSE(wizard.closed()) << "the user may close the monitor and try again";
    EXPECT_FALSE(std::filesystem::exists(program / "OSTREL.INI"));
    // The refusal is written to the error log, and OSTREL.INI has not even been created.
    EXPECT_NE(test::TempDir::read(data / "errors.log").find("otSiteImport:Ostrel is running"), std::string::npos);
    // Giving up the lock is like closing the monitor. The same wizard, still on page 4, then
    // finishes with one more click.
    monitor.value().reset();
    wizard.btnNext_Click();
    EXPECT_TRUE(wizard.closed());
    // A new file starts directly with the section, with no empty line before it.
    EXPECT_EQ(sitesFile().rfind("[plain.example.com]\r\n", 0), 0u);
}

TEST_F(SiteImportWizardTest, CancelAsksAndNoTickedRowWritesNothing)
{
    // A custom log format keeps the row unticked, so going on from here imports nothing.
    server = {site("plain.example.com", "/var/log/nginx/", "plain.log*", false)};
    start();
    prompter.answers = {platform::PromptAnswer::No};
    wizard.btnCancel_Click();
    // Answering No keeps the wizard open on its page, and the clicks below go on from there.
    EXPECT_FALSE(wizard.closed());
    EXPECT_EQ(prompter.shown.back().text, "Are you sure you want to cancel the otSiteImport Wizard?");
    wizard.btnNext_Click();
    EXPECT_EQ(wizard.helpText(), "0 Sites imported. Click Next to save the settings.");
    wizard.btnNext_Click();
    // Finishing with no imported site closes the wizard without creating the sites file.
    wizard.btnNext_Click();
    EXPECT_TRUE(wizard.closed());
    EXPECT_FALSE(std::filesystem::exists(program / "OSTREL.INI"));
}

// 2026-12-18, issue 36: on Debian's stock configuration the same log was offered twice, ticked:
// the enabled 000-default and default-ssl, which only sites-available holds; and nginx's default
// host was read from the machine's own /etc through Debian's absolute sites-enabled link.
TEST_F(SiteImportWizardTest, StockDebianOffersEachEnabledLogOnceTicked)
{
    // The reading starts from a Debian tree among the fixtures, so the result does not depend on
    // the web servers of the machine running the test.
    const std::filesystem::path root = std::filesystem::path(OSTREL_FIXTURES) / "debian";
    SiteImportWizard w{branding, files, data.path(),
        [&](std::vector<IISSite>& s, std::vector<std::string>& n) { ReadIISSites(root, s, &n); }, prompter, errors,
        &log};
    // The wizard's own ReadIISSites is not called here, and the rows still get their sites through
    // the callback above.
    w.ReadINI();
    w.FillGrid();
    struct Row {
        const char* name;
        const char* status;
        const char* path;
        bool ticked;
    };
    // The first two hosts write to the same log. The stopped one stays in the list but is not
    // ticked, so the log is imported once unless the user ticks it as well.
    const Row expected[] = {
        {"000-default.conf 000-default", "Started", "/var/log/apache2/access.log*", true},
        {"default-ssl.conf default-ssl", "Stopped", "/var/log/apache2/access.log*", false},
        {"default default", "Started", "/var/log/nginx/access.log*", true},
    };
    // This must stop the test on a mismatch, because the loop indexes both lists by the same
    // number.
    ASSERT_EQ(w.SitesGrid.size(), std::size(expected));
    for (size_t n = 0; n < std::size(expected); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(w.SitesGrid[n].cells[1], expected[n].name);
        EXPECT_EQ(w.SitesGrid[n].cells[2], expected[n].status);
        EXPECT_EQ(w.SitesGrid[n].cells[7], expected[n].path);
        EXPECT_EQ(w.SitesGrid[n].cells[6], "NCSA");
        EXPECT_EQ(w.SitesGrid[n].ticked, expected[n].ticked);
    }
    // IISSites is indexed from 0, unlike the `site` number in a list row, so 2 is the third host,
    // nginx's default.
    EXPECT_EQ(w.IISSites[2].DefaultDoc, "index.html,index.htm,index.nginx-debian.html");
    EXPECT_EQ(w.IISSites[0].DefaultDoc, "index.html,index.cgi,index.pl,index.php,index.xhtml,index.htm");
    // The message after << is evaluated on failure only, so front() is not called on an empty
    // list.
    EXPECT_TRUE(w.Notes.empty()) << w.Notes.front();
}

// 2026-12-18, issue 36: what the reading passed over was not shown anywhere.
TEST_F(SiteImportWizardTest, WhatTheReadingPassedOverIsShownAndLoggedOnce)
{
    server = {site("plain.example.com", "/var/log/nginx/", "plain.log*")};
    notes = {"Apache: /etc/apache2/sites-enabled/x.conf: Permission denied"};
    start();
    wizard.FillGrid();  // the window is activated again
    // The second FillGrid must leave the notes as they are and not append them again.
    EXPECT_EQ(wizard.Notes, notes);
    const std::string qvm = test::TempDir::read(data / "QVM.LOG");
    const std::string line = "otSiteImport: passed over: Apache: /etc/apache2/sites-enabled/x.conf: Permission denied";
    EXPECT_NE(qvm.find(line), std::string::npos) << qvm;
    // The first and the last match are at the same place, so the line occurs once.
    EXPECT_EQ(qvm.find(line), qvm.rfind(line)) << "once";
}

// 2026-12-18, issue 36: names were cut to 20 bytes, which splits a name of accented letters after
// ten of them; the visit tables keep 20 bytes, so two names alike in those share one key.
TEST_F(SiteImportWizardTest, NamesKeepTwentyCharactersAndNeverShareATableKey)
{
    const std::string accents =
        "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9";  // ten letters, twenty bytes
    // Both names start with the same twenty bytes, the ten accented letters, and differ after
    // that.
    server = {site(accents + "shop.example", "/var/log/apache2/", "a.log*"),
        site(accents + "blog.example", "/var/log/apache2/", "b.log*")};
    start();
    wizard.btnNext_Click();
    ASSERT_EQ(wizard.GridResults.size(), 2u);
    EXPECT_EQ(wizard.NewSites.SiteCount(), 1);
    // Twenty characters are kept, not bytes: ten accented letters and the ten of "shop.examp",
    // thirty bytes in UTF-8. The second name would be different at this length, but it is refused
    // because the first 20 bytes decide.
    EXPECT_EQ(wizard.NewSites.site(1).Name, accents + "shop.examp");
    EXPECT_EQ(wizard.GridResults[1].result, "Name already used in Ostrel") << "the same first 20 bytes";
}

// 2026-12-18, issue 36: a UTF-16 sites file got UTF-8 sections, which the monitor never read.
TEST_F(SiteImportWizardTest, AUtf16SitesFileGetsItsSectionsInUtf16)
{
    // Both byte orders are tried, each announced by its byte order mark at the start of the file.
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        // The text is plain ASCII, so each UTF-16 unit is the character and a zero byte, with the
        // zero first in big-endian order.
        for (char c : std::string("[Old]\r\nFolder=/srv/old/\r\nMask=*.log"))  // no final line end
            bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        program.write("OSTREL.INI", bytes);
        core::SiteTable added;
        added.Sites.push_back({});
        // A letter outside ASCII shows that the name is decoded and encoded again; UTF-8 bytes
        // merely padded with zeros would read back as two wrong letters.
        added.Sites.back().Name = "n\u00e9w";
        added.Sites.back().Folder = "/var/log/nginx/";
        // The append is called directly here, without going through the wizard's pages.
        ASSERT_TRUE(appendSites(files, data.path(), added));
        const std::string written = sitesFile();
        EXPECT_EQ(written.substr(0, bytes.size()), bytes) << "the old bytes stay";
        core::SiteTable read;
        ASSERT_TRUE(core::ReadINI(files, read));
        ASSERT_EQ(read.SiteCount(), 2);
        // The old last line had no line end, so reading its mask back whole shows that one was
        // added, in the file's own encoding, before the new section.
        EXPECT_EQ(read.site(1).Mask, "*.log");
        EXPECT_EQ(read.site(2).Name, "n\u00e9w");
        EXPECT_EQ(read.site(2).Folder, "/var/log/nginx/");
    }
}
