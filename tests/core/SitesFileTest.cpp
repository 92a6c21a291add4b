// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/SitesFile.h"

#include "SettingsFixture.h"

#include <algorithm>
#include <functional>

using namespace ostrel;
using namespace ostrel::core;
using values::Date;

namespace {

// Checks how the table of sites, alert rules and log folders is written to an INI file and read
// back. A test builds a table or a raw file body, passes it through WriteINI or ReadINI with the
// fixture's files object, then compares fields, file text and the program log. Rules and folders
// lie in flat tables and point to their site by a number that counts from 1 in the order of Sites.
// The log is part of what is checked: a skipped line has to be named there, and a clean read
// leaves it empty.
class SitesFileTest : public test::SettingsFixture {
protected:
    // Replaces the sites file with the body and reads it into a new table. ReadINI gives a result
    // that can fail, and the flag inside it tells whether there was a file. EXPECT is used because
    // an ASSERT cannot stand in a function that returns a value.
    SiteTable readBody(const std::string& body)
    {
        program.write("OSTREL.INI", body);
        SiteTable table;
        EXPECT_TRUE(*ReadINI(files, table));
        return table;
    }
};

AlertRule rule(int32_t site, int16_t number, std::string name)
{
    AlertRule r;
    r.Site = site;
    r.AlertNo = number;
    r.Name = std::move(name);
    r.AlertEnabled = true;
    return r;
}

// The table the golden sites file holds: two sites with two rules each, the first reading three
// log folders. Run-time fields are as a read leaves them.
SiteTable goldenTable()
{
    SiteTable t;
    SiteRecord a;
    a.Name = "Main Site";
    a.Folder = "/logs/a;/logs/b;/logs/c";
    a.Cluster = true;
    // Matches the three paths in Folder and the three folder records at the end of this function.
    // Change them together.
    a.FolderCount = 3;
    a.Mask = "ex*.log";
    a.SelectMethod = 1;
    a.Domain = "www.example.org";
    a.HomePage = "index.htm;default.htm";
    a.Frequency = 30;
    a.Exclude = "10.0.0.1;10.0.0.2";
    a.SleepMode = true;
    a.SleepStart = Date::fromTime(1, 30, 0);
    a.SleepEnd = Date::fromTime(5, 0, 0);
    a.LastIP = "192.0.2.7";
    a.LastTime = *Date::fromParts(2024, 3, 5, 10, 20, 30);
    a.LastReadDateTime = *Date::fromParts(2024, 3, 5, 10, 21, 0);
    a.WebAccess = true;
    a.WebReferrers = true;
    a.Touch = true;
    a.TouchEvery = 5;
    a.TouchPage = "/ping.htm";
    a.AutoArchive = true;
    a.EmailAddress = "ops@example.org";
    a.EmailGlobalAlso = true;
    a.RuleCount = 2;
    // The order of these calls gives the site numbers: this record becomes site(1) and the next
    // one site(2).
    t.Sites.push_back(a);

    SiteRecord b;
    b.Name = "Shop";
    b.Type = 2;
    b.Unix = true;
    b.Mask = "access.log*";
    b.IncludeQuery = true;
    b.FTP = true;
    b.FTPPassive = true;
    b.FTPDomain = "ftp.example.net";
    b.FTPUserName = "logs";
    b.FTPPath = "/var/log/apache2";
    b.Domain = "shop.example.net";
    b.HomePage = "index.php";
    b.Frequency = 120;
    b.ExcludePages = "*.css;*.js";
    b.Paused = true;
    b.LastLogFile = "access.log";
    b.LastReadPos = 987654;
    b.LastReadPosDay = 4321;
    b.LastReadDateTime = *Date::fromParts(2024, 3, 5, 23, 59, 59);
    b.UseLocalTime = true;
    b.WebUserName = "shopowner";
    b.WebLogo = "shop.png";
    b.EmailDailyReport = true;
    b.EmailNoExceptions = true;
    b.RuleCount = 2;
    t.Sites.push_back(b);

    // Other tests pick rules by their place in this table: 0 and 1 belong to the first site, 2 and
    // 3 to the second. A rule inserted in between would shift them.
    t.AlertRules.push_back(rule(1, 1, DEFAULT_ALERT_NAME));
    AlertRule search = rule(1, 2, "Search visitors");
    search.AlertColor = 255;
    search.AlertEmail = true;
    search.AlertEmailAddress = "me@example.org";
    search.AlertSound = true;
    search.AlertSoundFile = "/snd/ding.wav";
    search.AlertRun = "/usr/bin/notify";
    search.AlertMessage = "Searcher, here";
    search.AlertRunThis = true;
    search.AlertNetSend = true;
    search.AlertNetSendUser = "desk1;desk2";
    search.DNSMasks = {"*.example.com", "host?.example.net"};
    search.Words = {"widgets"};
    search.Pages = {"/products/*"};
    search.Engines = {"Google", "Bing"};
    t.AlertRules.push_back(search);
    AlertRule all = rule(2, 1, DEFAULT_ALERT_NAME);
    all.AllEngines = true;
    t.AlertRules.push_back(all);
    AlertRule big = rule(2, 2, "Big spenders");
    big.AlertEnabled = false;
    big.AlertColor = 65280;
    big.AlertMessage = "Big spender";
    big.DNSMasks = {"*.corp.example"};
    big.Words = {"checkout", "cart"};
    big.Pages = {"/basket*"};
    t.AlertRules.push_back(big);

    ClusterRecord fa{.Site = 1,
        .ClusterFolder = "/logs/a",
        .ClusterLastLogFile = "ex240305.log",
        .ClusterLastReadPos = 1234,
        .ClusterLastReadPosDay = 100,
        .ClusterLastFields = "#Fields: date time c-ip cs-uri-stem",
        .ClusterLastReadDateTime = *Date::fromParts(2024, 3, 5, 10, 21, 0),
        .HasFieldsLine = true};
    // Has a last log file but no position, fields line or date, so the defaults of a folder record
    // also go through the write and the read.
    ClusterRecord fb{.Site = 1, .ClusterFolder = "/logs/b", .ClusterLastLogFile = "ex240305.log"};
    ClusterRecord fc{.Site = 1,
        .ClusterFolder = "/logs/c",
        .ClusterLastLogFile = "ex240304.log",
        .ClusterLastReadPos = 55,
        .ClusterLastReadPosDay = 55,
        .ClusterLastFields = "#Fields: date time",
        .ClusterLastReadDateTime = *Date::fromParts(2024, 3, 4, 18, 0, 0),
        .HasFieldsLine = true};
    t.ClusterFolders = {fa, fb, fc};
    return t;
}

// Compares two tables in two passes. The first goes key by key through the text form, so a failure
// names the site and the key. The second compares whole records, which also covers rules and
// folders.
void expectSameTables(const SiteTable& actual, const SiteTable& expected)
{
    // On a different count this leaves only the helper, not the calling test, and keeps site(n)
    // below from going past the end of the shorter table.
    ASSERT_EQ(actual.SiteCount(), expected.SiteCount());
    for (int32_t n = 1; n <= expected.SiteCount(); ++n)
        for (const IniKey<SiteRecord>& key : siteKeys())
            EXPECT_EQ(iniValueText(key, actual.site(n)), iniValueText(key, expected.site(n))) << n << key.name;
    EXPECT_TRUE(actual.Sites == expected.Sites);
    EXPECT_TRUE(actual.AlertRules == expected.AlertRules);
    EXPECT_TRUE(actual.ClusterFolders == expected.ClusterFolders);
}

}  // namespace

TEST_F(SitesFileTest, WritesTwoSitesTheirRulesAndFoldersByteForByteAndReadsThemBack)
{
    SiteTable table = goldenTable();
    ASSERT_TRUE(WriteINI(files, table));
    const std::string golden = fixture("settings/OSTREL.INI");
    EXPECT_EQ(test::TempDir::read(program / "OSTREL.INI"), golden);

    SiteTable read;
    ASSERT_TRUE(*ReadINI(files, read));
    // Compared with a new golden table and not with the one just written, because writing can
    // change its table: the sleep window test below sees Paused cleared by it.
    expectSameTables(read, goldenTable());

    // Writing what was read has to give the same bytes again, so the file does not drift over
    // repeated runs.
    ASSERT_TRUE(WriteINI(files, read));
    EXPECT_EQ(test::TempDir::read(program / "OSTREL.INI"), golden);
    EXPECT_EQ(programLog(), "");
}

TEST_F(SitesFileTest, TheFileIsNamedAfterTheTitleInCapitals)
{
    SiteTable table = goldenTable();
    SettingsFiles other(program.path(), "WebWatch", passwords, log);
    ASSERT_TRUE(WriteINI(other, table));
    EXPECT_TRUE(std::filesystem::exists(program / "WEBWATCH.INI"));
    EXPECT_FALSE(std::filesystem::exists(program / "OSTREL.INI"));

    std::filesystem::rename(program / "WEBWATCH.INI", program / "webwatch.ini");  // as copied by hand
    SiteTable read;
    // The file now has a name in small letters and is still found, so the lookup does not depend
    // on the case of the name.
    ASSERT_TRUE(*ReadINI(other, read));
    EXPECT_EQ(read.SiteCount(), 2);
}

TEST_F(SitesFileTest, RulesAreRenumberedPerSiteAndListsFromOne)
{
    SiteTable table = goldenTable();
    // The stored numbers 7 and 3 are ignored by the writer, which counts the rules of each site
    // from 1 in table order.
    table.AlertRules[0].AlertNo = 7;
    table.AlertRules[1].AlertNo = 3;
    // Blank entries are dropped before numbering, so these four slots become AlertDNS1 and
    // AlertDNS2 without a gap, and the next key is already AlertWORD1.
    table.AlertRules[1].DNSMasks = {"", "*.first.example", "", "*.second.example"};
    table.AlertRules[1].Engines = {"G", "Yahoo"};         // one character means no engine
    std::swap(table.AlertRules[1], table.AlertRules[2]);  // rules of two sites interleaved

    const std::string text = sitesIniText(table, files);
    EXPECT_NE(text.find("Alert=Default (All Visitors)\r\nAlertNo=1\r\n"), std::string::npos);
    EXPECT_NE(text.find("Alert=Search visitors\r\nAlertNo=2\r\n"), std::string::npos);
    EXPECT_NE(text.find("AlertDNS1=*.first.example\r\nAlertDNS2=*.second.example\r\nAlertWORD1"), std::string::npos);
    EXPECT_NE(text.find("AlertENGINEALL=N\r\nAlertENGINE1=Yahoo\r\n\r\nClusterFolder"), std::string::npos);
    // After the swap a rule of the second site lies between the two rules of the first. The text
    // must still hold both first-site rules ahead of the second section.
    EXPECT_LT(text.find("Alert=Search visitors"), text.find("[Shop]"));
}

TEST_F(SitesFileTest, DeletedSitesAndFoldersAndTheSleepWindowsPauseAreNotStored)
{
    SiteTable table = goldenTable();
    table.ClusterFolders[1].Deleted = true;
    // The golden table already has this site paused. Together with Asleep, the pause counts as one
    // made by the sleep window and is not stored.
    table.site(2).Asleep = true;  // paused by its sleep window
    SiteRecord gone;
    gone.Name = "Gone";
    gone.Deleted = true;
    // Added at the end, so the numbers of the two live sites, and with them their rules and
    // folders, stay valid.
    table.Sites.push_back(gone);

    const std::string text = sitesIniText(table, files);
    EXPECT_EQ(text.find("/logs/b\r\n"), std::string::npos);
    EXPECT_EQ(text.find("[Gone]"), std::string::npos);
    EXPECT_EQ(text.find("Paused=True"), std::string::npos);
    // The writer clears the flag in the table itself, not just in the text it produces.
    EXPECT_FALSE(table.site(2).Paused);

    // The folder records are still in the table, but without the Cluster flag none of them is
    // written.
    table.site(1).Cluster = false;
    EXPECT_EQ(sitesIniText(table, files).find("ClusterFolder"), std::string::npos);
}

TEST_F(SitesFileTest, NoSitesLeaveNoFileAndOnlyDeletedSitesAnEmptyOne)
{
    SiteTable table = goldenTable();
    ASSERT_TRUE(WriteINI(files, table));
    // Deleted sites stay in the table, so it still has records and the writer leaves an empty file
    // in place. Only a table without any records removes the file, as the next step shows.
    for (SiteRecord& s : table.Sites)
        s.Deleted = true;
    ASSERT_TRUE(WriteINI(files, table));
    EXPECT_EQ(test::TempDir::read(program / "OSTREL.INI"), "");

    SiteTable empty;
    ASSERT_TRUE(WriteINI(files, empty));
    EXPECT_FALSE(std::filesystem::exists(program / "OSTREL.INI"));
    // A missing file is not a failure: the read succeeds and the flag inside its result is false.
    EXPECT_FALSE(*ReadINI(files, empty));
    EXPECT_EQ(empty.SiteCount(), 0);
}

TEST_F(SitesFileTest, ReadingCases)
{
    struct Case {
        const char* name;
        std::string body;
        std::function<void(const SiteTable&)> check;
        const char* logged = nullptr;  // a text the program log must hold; nullptr: nothing logged
    };
    // Each case is a file body, a check of the table it gives and, where a line is refused, a text
    // for the log. A refused line costs only itself: the checks also look at keys or sites that
    // follow it.
    const Case cases[] = {
        {"list entries before any rule go to a default rule",
            "[A]\r\nAlertDNS1=*.Example.COM\r\nAlertWORD3=Cheap\r\nAlertENGINE1=Google\r\nAlertENGINE2=G\r\n",
            [](const SiteTable& t) {
                // List keys create the default rule when the site has none yet. The number in a
                // key is not a position, so AlertWORD3 alone fills the first slot. Masks and words
                // are turned into small letters, engine names keep their case, and the one-letter
                // engine "G" is dropped.
                ASSERT_EQ(t.AlertRuleCount(), 1);
                const AlertRule& r = t.AlertRules[0];
                EXPECT_EQ(r.Name, DEFAULT_ALERT_NAME);
                EXPECT_EQ(r.AlertNo, 1);
                EXPECT_TRUE(r.AlertEnabled);
                EXPECT_EQ(r.DNSMasks, std::vector<std::string>{"*.example.com"});
                EXPECT_EQ(r.Words, std::vector<std::string>{"cheap"});
                EXPECT_EQ(r.Engines, std::vector<std::string>{"Google"});
                EXPECT_EQ(t.site(1).RuleCount, 1);
            }},
        {"all-engines line alone makes a default rule for its site only",
            "[A]\r\nAlertENGINEALL=N\r\n[B]\r\nDomain=b\r\n",
            [](const SiteTable& t) {
                ASSERT_EQ(t.SiteCount(), 2);
                // The line creates the rule even though its value is N. The second site has no
                // rule key and gets no rule.
                ASSERT_EQ(t.AlertRuleCount(), 1);
                EXPECT_EQ(t.AlertRules[0].Site, 1);
                EXPECT_FALSE(t.AlertRules[0].AllEngines);
                EXPECT_EQ(t.site(2).RuleCount, 0);
            }},
        {"mask, fields line, folder positions and the referrer default",
            "[A]\r\nMask=\r\nLastFields=#Fields: date\r\nClusterFolder=/l\r\nClusterLastReadPos= 77\r\n"
            "ClusterLastFields=#Fields: x\r\n[B]\r\nWebReferrers=False\r\n[C]\r\n",
            [](const SiteTable& t) {
                // An empty Mask reads as "*.LOG". HasFieldsLine has no key here and follows from
                // the fields line. Referrers are on unless the file says False, which is why the
                // first site has them and the second does not.
                EXPECT_EQ(t.site(1).Mask, "*.LOG");
                EXPECT_TRUE(t.site(1).HasFieldsLine);
                EXPECT_TRUE(t.site(1).WebReferrers);
                EXPECT_EQ(t.site(1).FolderCount, 1);
                EXPECT_EQ(t.ClusterFolders[0].ClusterLastReadPos, 77);
                EXPECT_TRUE(t.ClusterFolders[0].HasFieldsLine);
                EXPECT_FALSE(t.site(2).WebReferrers);
                EXPECT_EQ(t.site(3).Mask, "*.LOG");  // no Mask line reads as an empty one
            }},
        {"values are trimmed, '=' stays in a value",
            "[A]\r\nAlert=  Rule = one  \r\nAlertMessage= x=y \r\nAlertRunThis=true\r\n",
            [](const SiteTable& t) {
                // Only the first "=" splits key and value, so "Rule = one" stays whole. Blanks
                // around the value go, those inside stay.
                EXPECT_EQ(t.AlertRules[0].Name, "Rule = one");
                EXPECT_EQ(t.AlertRules[0].AlertMessage, "x=y");
                EXPECT_TRUE(t.AlertRules[0].AlertRunThis);
            }},
        {"a rule key before the site's first rule leaves the site before alone",
            "[A]\r\nAlert=R\r\nAlertColor=5\r\n[B]\r\nAlertColor=9\r\nAlertNo=4\r\nDomain=b\r\n",
            [](const SiteTable& t) {
                // The second site has no rule yet when AlertColor=9 arrives. The last rule in the
                // table is still that of the first site, and its colour must stay 5. Unlike list
                // keys, these keys do not create a default rule.
                ASSERT_EQ(t.AlertRuleCount(), 1);
                EXPECT_EQ(t.AlertRules[0].AlertColor, 5);
                EXPECT_EQ(t.AlertRules[0].AlertNo, 1);
                EXPECT_EQ(t.site(2).Domain, "b");
            },
            "OSTREL.INI line 5 skipped (no Alert line of this site before this key): AlertColor=9"},
        {"a folder key before the site's first folder",
            "[A]\r\nClusterFolder=/a\r\n[B]\r\nClusterLastLogFile=x.log\r\nDomain=b\r\n",
            [](const SiteTable& t) {
                // The same rule for folders: the file name must not land on the folder of the site
                // before.
                EXPECT_EQ(t.ClusterFolders[0].ClusterLastLogFile, "");
                EXPECT_EQ(t.site(2).Domain, "b");
            },
            "(no ClusterFolder line of this site before this key)"},
        {"a key before the first section", "Domain=x\r\n[A]\r\nDomain=a\r\n",
            [](const SiteTable& t) {
                ASSERT_EQ(t.SiteCount(), 1);
                EXPECT_EQ(t.site(1).Domain, "a");
            },
            "OSTREL.INI line 1 skipped (no site section before this key): Domain=x"},
        {"a position that is no number", "[A]\r\nLastReadPos=12ab\r\nLastReadPosDay=5\r\n[B]\r\nLastReadPos=9\r\n",
            [](const SiteTable& t) {
                // "12ab" is refused as a whole and not read as 12, so the position keeps its
                // default of 0.
                EXPECT_EQ(t.site(1).LastReadPos, 0);
                EXPECT_EQ(t.site(1).LastReadPosDay, 5);
                EXPECT_EQ(t.site(2).LastReadPos, 9);
            },
            "OSTREL.INI line 2 skipped (Type mismatch): LastReadPos=12ab"},
        {"a flag that is no flag", "[A]\r\n[B]\r\n[C]\r\nPaused=Sometimes\r\nDomain=c\r\n[D]\r\n",
            [](const SiteTable& t) {
                ASSERT_EQ(t.SiteCount(), 4);
                // A value that is no flag leaves the default, and the rest of the section and the
                // next site are still read.
                EXPECT_FALSE(t.site(3).Paused);
                EXPECT_EQ(t.site(3).Domain, "c");
            },
            "Paused=Sometimes"},
        {"a date that is no date", "[A]\r\nLastTime=yesterday\r\nLastReadDateTime=2024-01-02 03:04:05\r\n",
            [](const SiteTable& t) {
                // A refused date leaves the zero date, and the next key of the same site is read
                // as usual.
                EXPECT_TRUE(t.site(1).LastTime.isZero());
                EXPECT_EQ(t.site(1).LastReadDateTime, *Date::fromParts(2024, 1, 2, 3, 4, 5));
            },
            "LastTime=yesterday"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log would otherwise grow from case to case, and a line from an earlier case would
        // fail a later one that expects an empty log.
        std::filesystem::remove(data / "QVM.LOG");
        // An ASSERT inside the check returns only from its lambda, so the log is still compared
        // afterwards.
        c.check(readBody(c.body));
        if (c.logged)
            EXPECT_NE(programLog().find(c.logged), std::string::npos) << programLog();
        else
            EXPECT_EQ(programLog(), "");
    }
}

TEST_F(SitesFileTest, AFiftyFirstListEntryIsLoggedAndTheNextSiteIsRead)
{
    std::string body = "[A]\r\nAlert=R\r\n";
    for (int i = 1; i <= 51; ++i)
        body += "AlertPage" + std::to_string(i) + "=/p" + std::to_string(i) + "\r\n";
    body += "[B]\r\nDomain=b\r\n";
    const SiteTable t = readBody(body);
    EXPECT_EQ(t.AlertRules[0].Pages.size(), AlertRule::MAX_LIST_ENTRIES);
    EXPECT_EQ(t.AlertRules[0].Pages.back(), "/p50");
    ASSERT_EQ(t.SiteCount(), 2);
    EXPECT_EQ(t.site(2).Domain, "b");
    EXPECT_NE(
        programLog().find("line 53 skipped (the rule already holds 50 entries): AlertPage51=/p51"), std::string::npos)
        << programLog();
}

TEST_F(SitesFileTest, TwoHundredSectionsGiveTwoHundredSites)
{
    std::string body;
    for (int i = 0; i < 200; ++i)
        body += "[Site " + std::to_string(i) + "]\nFrequency=" + std::to_string(i) + "\n";
    const SiteTable t = readBody(body);
    ASSERT_EQ(t.SiteCount(), 200);
    // Sites count from 1 while the loop counts from 0, so site 200 holds the value 199.
    EXPECT_EQ(t.site(200).Frequency, 199);
}

// 2026-12-17, issue 13: the writer went through the whole rule and folder tables once per site.
TEST_F(SitesFileTest, ThreeThousandSitesWithTheirRulesAndFoldersAddedRoundByRoundReadBackWhole)
{
    constexpr int SITES = 3000;
    SiteTable table;
    for (int s = 1; s <= SITES; ++s) {
        SiteRecord site;
        site.Name = "site" + std::to_string(s) + ".example.com";
        site.Folder = "/var/log/sites/" + std::to_string(s);
        site.Cluster = true;
        site.Mask = "*.log";
        site.WebReferrers = true;
        // Starts above the largest signed 32-bit number (2,147,483,647), so the positions also
        // show that nothing is cut on the way.
        site.LastReadPos = 3'000'000'000LL + s;
        // The counts are set by hand to what a read works out, because whole site records are
        // compared at the end.
        site.RuleCount = 2;
        site.FolderCount = 2;
        table.Sites.push_back(site);
    }
    // Rules and folders come as sites gain them over time, not grouped by site.
    for (int16_t r = 1; r <= 2; ++r) {
        // The outer loop goes over rule numbers and the inner one over sites, so the two rules of
        // a site lie 3000 places apart in the table.
        for (int s = 1; s <= SITES; ++s) {
            AlertRule added = rule(s, r, "Rule " + std::to_string(r));
            added.DNSMasks = {"*." + std::to_string(s) + ".example.net"};
            table.AlertRules.push_back(added);
            table.ClusterFolders.push_back(
                {.Site = s, .ClusterFolder = table.site(s).Folder + "/" + std::to_string(r)});
        }
    }
    ASSERT_TRUE(WriteINI(files, table));

    SiteTable read;
    ASSERT_TRUE(*ReadINI(files, read));
    EXPECT_EQ(programLog(), "");
    ASSERT_EQ(read.SiteCount(), SITES);
    EXPECT_TRUE(read.Sites == table.Sites);
    // The file holds each site's rules and folders under it, in the order the table had them.
    auto bySite = [](auto records) {
        std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.Site < b.Site; });
        return records;
    };
    EXPECT_TRUE(read.AlertRules == bySite(table.AlertRules));
    EXPECT_TRUE(read.ClusterFolders == bySite(table.ClusterFolders));
}

TEST_F(SitesFileTest, ControlCharactersNeverAddALine)
{
    SiteTable table = goldenTable();
    table.AlertRules[1].AlertMessage = "hello\r\nDomain=evil";
    table.site(1).Name = "Main\nSite";
    ASSERT_TRUE(WriteINI(files, table));
    SiteTable read;
    ASSERT_TRUE(*ReadINI(files, read));
    ASSERT_EQ(read.SiteCount(), 2);
    EXPECT_EQ(read.site(1).Name, "Main?Site");
    EXPECT_EQ(read.site(1).Domain, "www.example.org");
    EXPECT_EQ(read.AlertRules[1].AlertMessage, "hello??Domain=evil");
}

TEST_F(SitesFileTest, SitePasswordsAreSealedAndLegacyClearOnesAreSealedAtTheNextWrite)
{
    // Passwords in clear text are still accepted from a file, so that older files keep working.
    program.write("OSTREL.INI", "[A]\r\nFTPPassword=clear ftp\r\nWebPassword=clear web\r\n");
    SiteTable t;
    ASSERT_TRUE(*ReadINI(files, t));
    EXPECT_EQ(t.site(1).FTPPassword, "clear ftp");
    EXPECT_EQ(t.site(1).WebPassword, "clear web");

    // Nothing in the table has changed since the read. The write alone replaces the clear
    // passwords by sealed ones.
    ASSERT_TRUE(WriteINI(files, t));
    EXPECT_FALSE(anyFileHolds("clear ftp"));
    EXPECT_FALSE(anyFileHolds("clear web"));
    // Reading the sealed form gives the clear text again in memory, so callers never see the
    // difference.
    SiteTable again;
    ASSERT_TRUE(*ReadINI(files, again));
    EXPECT_EQ(again.site(1).FTPPassword, "clear ftp");
    EXPECT_EQ(again.site(1).WebPassword, "clear web");
}

// 2026-12-18, issue 33: a new password the machine key refused was reported as saved.
TEST_F(SitesFileTest, ANewPasswordThatCannotBeSealedFailsTheWriteAndTheRestIsWritten)
{
    program.write("OSTREL.INI", "[A]\r\nDomain=a.example\r\n");
    SiteTable t;
    ASSERT_TRUE(*ReadINI(files, t));
    // Makes sure that the key file exists, since the next line changes its permissions.
    ASSERT_TRUE(passwords.protect("made the machine key"));
    // This replaces all permission bits, so the owner loses access and only the group may read. A
    // key file in that state is not accepted.
    std::filesystem::permissions(passwords.keyFile(), std::filesystem::perms::group_read);  // refused
    t.site(1).FTPPassword = "new ftp secret";
    t.site(1).Domain = "b.example";
    const auto written = WriteINI(files, t);
    // The write reports failure although the file was written: the new Domain is read back below.
    // A failed result therefore does not mean that nothing was stored.
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message.find("FTPPassword: the password cannot be sealed"), std::string::npos)
        << written.error().message;
    EXPECT_FALSE(anyFileHolds("new ftp secret"));
    SiteTable again;
    ASSERT_TRUE(*ReadINI(files, again));
    EXPECT_EQ(again.site(1).Domain, "b.example");
    // The password is missing from the file altogether, neither sealed nor in clear text.
    EXPECT_EQ(again.site(1).FTPPassword, "");
}

TEST_F(SitesFileTest, ARefusedPasswordLineIsLoggedWithoutItsValue)
{
    // Only the log matters here. Other skipped lines are logged with their full text, so a
    // password key needs its value replaced, while the key name stays to help find the line.
    readBody("FTPPassword=topsecret\r\n[A]\r\n");
    EXPECT_NE(programLog().find("line 1 skipped (no site section before this key): FTPPassword=(value not shown)"),
        std::string::npos)
        << programLog();
    EXPECT_EQ(programLog().find("topsecret"), std::string::npos);
}

// 2026-12-17, issue 13: a section line without "]" started a site under its whole text, which
// the next write stored under that name.
TEST_F(SitesFileTest, ASectionWithoutItsClosingBracketIsRefusedWithItsKeys)
{
    const SiteTable t =
        readBody("[A]\r\nDomain=a\r\n[Site 3\r\nDomain=b\r\nFTPPassword=topsecret\r\nAlert=R\r\nAlertDNS1=x\r\n\r\n"
                 "[C]\r\nDomain=c\r\n");
    ASSERT_EQ(t.SiteCount(), 2);
    EXPECT_EQ(t.site(1).Name, "A");
    EXPECT_EQ(t.site(1).Domain, "a") << "the keys never land on the site before";
    EXPECT_EQ(t.site(1).FTPPassword, "");
    // Neither the Alert line nor the list key in the refused section may create a rule, not even
    // the default one.
    EXPECT_EQ(t.AlertRuleCount(), 0);
    EXPECT_EQ(t.site(2).Name, "C");
    EXPECT_EQ(t.site(2).Domain, "c");

    const std::string logged = programLog();
    for (const char* line : {"OSTREL.INI line 3 skipped (no closing bracket; its keys are skipped): [Site 3",
             "OSTREL.INI line 4 skipped (in the section refused at line 3): Domain=b",
             "OSTREL.INI line 5 skipped (in the section refused at line 3): FTPPassword=(value not shown)",
             "OSTREL.INI line 6 skipped (in the section refused at line 3): Alert=R",
             "OSTREL.INI line 7 skipped (in the section refused at line 3): AlertDNS1=x"})
        EXPECT_NE(logged.find(line), std::string::npos) << line << "\n" << logged;
    EXPECT_EQ(logged.find("topsecret"), std::string::npos);
    EXPECT_EQ(logged.find("line 10"), std::string::npos) << "the next section's keys are read";
}

TEST_F(SitesFileTest, ASitesFileThatCannotBeReadIsNeverReplaced)
{
    // Creates a folder named OSTREL.INI with a file in it, so something exists under the name but
    // cannot be opened as a sites file.
    program.write("OSTREL.INI/unreadable", "");  // stands where the file should be, and cannot be read
    SiteTable table;
    // The result itself fails here, unlike a missing file, which gives a successful result holding
    // false.
    EXPECT_FALSE(ReadINI(files, table));
    EXPECT_EQ(table.SiteCount(), 0);
    // An empty table would normally remove the file and a full one would replace it. Both writes
    // have to refuse.
    EXPECT_FALSE(WriteINI(files, table));
    table = goldenTable();
    EXPECT_FALSE(WriteINI(files, table));
    EXPECT_TRUE(std::filesystem::exists(program / "OSTREL.INI" / "unreadable"));
}

namespace {

// Puts the byte order mark in front and widens each character to two bytes, with the zero byte
// first for big-endian: "A" becomes 00 41, or 41 00 for little-endian. This is right for ASCII
// input only.
std::string utf16(const std::string& ascii, bool bigEndian)
{
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii)
        out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
}

}  // namespace

// 2026-12-17, issue 13: a CR-only file read as one line (one site, every key lost) and a UTF-16
// file as nothing; each line end and encoding now gives the same sites.
TEST_F(SitesFileTest, EveryLineEndAndEncodingReadsTheSameSites)
{
    const std::string body = "[A]\nDomain=a.example\nLastReadPos=12\n\n[B]\nDomain=b.example\nFTPPassword=clear\n";
    // Builds the same body with another line end, so the cases differ in nothing but line ends and
    // encoding.
    auto with = [&](const char* end) {
        std::string text;
        for (char c : body)
            text += c == '\n' ? std::string(end) : std::string(1, c);
        return text;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"CR LF", with("\r\n")},
        {"LF", with("\n")},
        {"CR alone", with("\r")},
        {"UTF-8 mark", "\xEF\xBB\xBF" + with("\r\n")},
        {"UTF-16 LE", utf16(with("\r\n"), false)},
        {"UTF-16 BE", utf16(with("\r"), true)},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const SiteTable t = readBody(text);
        ASSERT_EQ(t.SiteCount(), 2);
        EXPECT_EQ(t.site(1).Name, "A");
        EXPECT_EQ(t.site(1).LastReadPos, 12);
        EXPECT_EQ(t.site(2).Domain, "b.example");
        EXPECT_EQ(t.site(2).FTPPassword, "clear");
    }
    // The log is not removed between the cases, so this one check covers all of them.
    EXPECT_EQ(programLog().find("clear"), std::string::npos);
}

// 2026-12-17, issue 13: an unreadable sites file was deleted at shut-down.
TEST_F(SitesFileTest, AFileThatYieldsNoSiteIsKeptAndNeverWrittenOver)
{
    // The length is given because the text holds zero bytes; without it the string would end
    // before its first character.
    const std::string odd = std::string("\0\x01garbage\0without sections", 26);
    program.write("OSTREL.INI", odd);
    SiteTable table;
    // There is a file, so the read succeeds and holds true, yet no site comes out of it.
    ASSERT_TRUE(*ReadINI(files, table));
    EXPECT_EQ(table.SiteCount(), 0);
    // An empty table normally removes the file. Here that would destroy content that could not be
    // understood, so the write fails and the bytes stay.
    EXPECT_FALSE(WriteINI(files, table));
    EXPECT_EQ(test::TempDir::read(program / "OSTREL.INI"), odd);
    table = goldenTable();
    EXPECT_FALSE(WriteINI(files, table));
    EXPECT_EQ(test::TempDir::read(program / "OSTREL.INI"), odd);
    EXPECT_NE(
        programLog().find("OSTREL.INI holds no sites this program can read; it is kept as it is"), std::string::npos)
        << programLog();
}

// 2026-12-17, issue 13: positions were 32-bit, so a log past 2 GiB resumed from 0.
TEST_F(SitesFileTest, ReadPositionsPastTwoGigabytesSurviveAWriteAndARead)
{
    SiteTable table = goldenTable();
    // The values lie past the 32-bit limits: 4,294,967,296 is 2 to the power of 32 and would
    // become 0 if cut to 32 bits, and 2,147,483,648 is one more than a signed 32-bit number can
    // hold.
    table.site(1).LastReadPos = 5'000'000'001;
    table.site(1).LastReadPosDay = 4'294'967'296;
    table.ClusterFolders[0].ClusterLastReadPos = 3'000'000'000;
    table.ClusterFolders[0].ClusterLastReadPosDay = 2'147'483'648;
    ASSERT_TRUE(WriteINI(files, table));
    SiteTable read;
    ASSERT_TRUE(*ReadINI(files, read));
    EXPECT_EQ(read.site(1).LastReadPos, 5'000'000'001);
    EXPECT_EQ(read.site(1).LastReadPosDay, 4'294'967'296);
    EXPECT_EQ(read.ClusterFolders[0].ClusterLastReadPos, 3'000'000'000);
    EXPECT_EQ(read.ClusterFolders[0].ClusterLastReadPosDay, 2'147'483'648);
    EXPECT_EQ(programLog(), "");
}

// 2026-12-17, issue 13: a control character at a value's edge was written as a blank and trimmed
// away, so an entry made of it vanished and the numbering shifted.
TEST_F(SitesFileTest, AControlCharacterIsKeptVisibleAndLogged)
{
    const SiteTable t = readBody("[A]\r\nAlertENGINE1=\x01x\r\nAlertENGINE2=\x02\x03\r\nAlertPage1=/a\x7f\r\n");
    ASSERT_EQ(t.AlertRuleCount(), 1);
    // Each control character turns into one "?", so the second engine is two characters long and
    // is not dropped as a one-letter entry would be.
    EXPECT_EQ(t.AlertRules[0].Engines, (std::vector<std::string>{"?x", "??"}));
    EXPECT_EQ(t.AlertRules[0].Pages, std::vector<std::string>{"/a?"});
    EXPECT_NE(programLog().find("OSTREL.INI line 2: a control character is read as \"?\""), std::string::npos);

    SiteTable table = goldenTable();
    table.AlertRules[0].Engines = {"\x01\x01", "Yahoo"};
    ASSERT_TRUE(WriteINI(files, table));
    SiteTable read;
    ASSERT_TRUE(*ReadINI(files, read));
    EXPECT_EQ(read.AlertRules[0].Engines, (std::vector<std::string>{"??", "Yahoo"}));
}
