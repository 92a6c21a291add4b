// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/NewSiteWizard.h"

#include "DialogsFixture.h"

using namespace ostrel;
using namespace ostrel::dialogs;
using namespace ostrel::dialogs::test;

namespace {

// The sites file of the wizard's new local NCSA site with two folders, written from the defaults
// the wizard gives a new site (paused, alphabetic selection, 5 seconds, one default rule).
constexpr const char* NEW_SITE = R"([Shop]
Type=2
Unix=True
Folder=@A@;@B@
Cluster=True
Mask=access*.*
SelectMethod=1
IncludeQuery=False
FTP=False
FTPPassive=False
FTPDomain=
FTPUserName=
FTPPassword=
FTPPath=
Domain=www.shop.example
HomePage=index.htm;default.htm
Frequency=5
Exclude=
ExcludePages=
Paused=True
SleepMode=False
SleepStart=00:00:00
SleepEnd=00:00:00
LastLogFile=
LastReadPos=0
LastReadPosDay=0
LastFields=
LastIP=
LastTime=1899-12-30 00:00:00
LastReadDateTime=1899-12-30 00:00:00
UseLocalTime=False
WebAccess=True
WebUserName=
WebPassword=
WebLogo=
WebReferrers=True
Touch=False
TouchEvery=20
TouchPage=
AutoArchive=False
EmailAddress=
EmailGlobalAlso=False
EmailDailyReport=False
EmailNoExceptions=False

Alert=Default (All Visitors)
AlertNo=1
AlertEnabled=True
AlertColor=0
AlertEmail=False
AlertEmailAddress=
AlertSound=False
AlertSoundFile=
AlertRun=
AlertMessage=
AlertRunThis=False
AlertNetSend=False
AlertNetSendUser=
AlertENGINEALL=Y

ClusterFolder=@A@
ClusterLastLogFile=
ClusterLastReadPos=0
ClusterLastReadPosDay=0
ClusterLastFields=
ClusterLastReadDateTime=1899-12-30 00:00:00

ClusterFolder=@B@
ClusterLastLogFile=
ClusterLastReadPos=0
ClusterLastReadPosDay=0
ClusterLastFields=
ClusterLastReadDateTime=1899-12-30 00:00:00

)";

// Steps the wizard through its pages as a user would, setting controls and then calling btnNext or
// btnPrev. ScriptedFtp takes the place of a connection: it answers from outcomes in order and
// keeps the requests it was given. SetUp has already called Load, so a test that changes the site
// list beforehand has to call Load again.
class NewSiteWizardTest : public DialogsFixture {
protected:
    ScriptedFtp ftp;
    NewSiteWizard wizard{parts, ftp};

    std::string folderA() const { return (logs / "a").string(); }
    std::string folderB() const { return (logs / "b").string(); }

    void SetUp() override
    {
        // Each folder gets a file that the mask access*.* matches; without one the location check
        // would show its warning box.
        logs.write("a/access.log", "x\n");
        logs.write("b/access.log", "x\n");
        wizard.Load();
    }
    /// Fills the pages for a local NCSA site and goes to the last page.
    void localSiteToTheEnd()
    {
        wizard.controls().txtName = " Shop ";
        wizard.controls().txtDomain = " www.shop.example/ ";
        wizard.btnNext();
        // Type 2 also sets the mask access*.*, which the expected file holds.
        wizard.optTypeClick(2);
        wizard.btnNext();
        wizard.btnNext();
        wizard.controls().txtLoc = folderA() + ";" + folderB();
        // Leaves page 4, where the folders are checked, and lands on page 6, because page 5 is for
        // FTP sites.
        wizard.btnNext();
        wizard.btnNext();
        // Has to be cleared before the last step; the FTP site below leaves it alone and is saved
        // with AutoArchive on.
        wizard.controls().chkArchive = false;
        wizard.btnNext();
    }
    std::string expectedNewSite() const
    {
        // Each folder stands in the file twice, in the Folder line and in its ClusterFolder
        // record, hence two replacements for each. The literal has plain line feeds, and crlf
        // gives it the line ends of the written file.
        return crlf(
            replaced(replaced(replaced(replaced(NEW_SITE, "@A@", folderA()), "@B@", folderB()), "@A@", folderA()),
                "@B@", folderB()));
    }
};

}  // namespace

TEST_F(NewSiteWizardTest, ProposesTheNextSiteNumberCountingDeletedSites)
{
    // Three entries with one deleted still propose Site4, not Site3: a deleted site keeps its
    // number.
    sites.Sites.resize(3);
    sites.Sites[1].Deleted = true;
    wizard.Load();
    EXPECT_EQ(wizard.controls().txtName, "Site4");
    EXPECT_EQ(wizard.pages().page, 1);
    EXPECT_FALSE(wizard.pages().backEnabled);
}

TEST_F(NewSiteWizardTest, ALocalSitePassesOverTheFtpPageBothWays)
{
    localSiteToTheEnd();
    EXPECT_EQ(wizard.pages().page, 8);
    EXPECT_EQ(wizard.pages().nextCaption, "Finish");
    EXPECT_TRUE(wizard.pages().nextEnabled);
    // Two steps back go from page 8 over 7 to 6; the next one goes to 4 and passes over the FTP
    // page.
    wizard.btnPrev();
    wizard.btnPrev();
    EXPECT_EQ(wizard.pages().page, 6);
    wizard.btnPrev();
    EXPECT_EQ(wizard.pages().page, 4);
    EXPECT_TRUE(ftp.requests.empty());
}

TEST_F(NewSiteWizardTest, FinishCreatesThePausedSiteAndWritesItByteForByte)
{
    localSiteToTheEnd();
    // On the last page Next acts as Finish: it saves the site, selects it, has the tree rebuilt
    // and closes the wizard.
    wizard.btnNext();
    EXPECT_TRUE(wizard.closed());
    EXPECT_EQ(sitesFile(), expectedNewSite());
    ASSERT_EQ(sites.SiteCount(), 1);
    EXPECT_TRUE(sites.site(1).Paused);
    EXPECT_EQ(sites.site(1).RuleCount, 1);
    EXPECT_EQ(sites.site(1).FolderCount, 2);
    EXPECT_EQ(state.CurrentSite, 1);
    EXPECT_FALSE(state.DialogCancelled);
    EXPECT_EQ(treeRebuilt, 1);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(NewSiteWizardTest, LocalLocationChecks)
{
    struct Case {
        std::string folders;
        std::vector<std::string> boxes;
        bool passes;
    };
    const std::string missing = (logs / "gone").string();
    // The folder exists and is not bare, but readme.txt does not match the mask, which is enough
    // for the warning.
    logs.write("empty/readme.txt", "");
    const std::string empty = (logs / "empty").string();
    // One bad folder refuses the whole list whether it comes first or last. A final ";" adds no
    // empty folder, and a relative path gets a message of its own. A folder without matching files
    // warns but passes, since logs may still appear there.
    const Case cases[] = {
        {"  ", {"You must specify a log file location."}, false},
        {missing, {"The log file folder: " + missing + " does not exist."}, false},
        {folderA() + ";" + missing, {"The log file folder: " + missing + " does not exist."}, false},
        {missing + ";" + folderA(), {"The log file folder: " + missing + " does not exist."}, false},
        {folderA() + ";", {}, true},
        {"logs/a",
            {"The log file folder: logs/a is not a full path. Enter it from the root, such as /var/log/apache2."},
            false},
        {empty,
            {"WARNING:\r\n\r\nThere does not appear to be any files with a access*.* mask in the folder " + empty +
                "/. Use the Site Properties to edit the mask used for your log files."},
            true},
    };
    // Sets the mask that the warning in the last case quotes.
    wizard.optTypeClick(2);
    for (const Case& c : cases) {
        wizard.controls().txtLoc = c.folders;
        EXPECT_EQ(wizard.CheckLogLocation(), c.passes) << c.folders;
        // Passing and failing cases alternate, so this also shows that the flag follows the latest
        // check and does not stick.
        EXPECT_EQ(wizard.LocationVerified(), c.passes) << c.folders;
        EXPECT_EQ(boxes(), c.boxes) << c.folders;
    }
}

TEST_F(NewSiteWizardTest, FinishRefusesInTheirOrder)
{
    // One live site and one deleted site; names, domains and folders must be compared with the
    // live one alone.
    sites.Sites.resize(2);
    sites.Sites[0].Name = "Old";
    sites.Sites[0].Domain = "www.old.example";
    sites.Sites[0].Folder = folderA();
    sites.Sites[1].Name = "Gone";
    sites.Sites[1].Domain = "www.gone.example";
    sites.Sites[1].Deleted = true;
    struct Case {
        std::string name, domain, folder;
        int format;
        std::string box;  // "" : created
    };
    const Case cases[] = {
        {"Old", "www.o ld.example", folderB(), 0, "The domain name cannot contain spaces."},
        {"Old", "www.new.example", folderB(), 0, "The Site Name must be unique."},
        {"New", "www.old.example/", folderB(), 0,
            "This Domain is already being monitored. The Domain name must be unique."},
        {"New", "www.old.example", folderB(), 3,
            "The Domain Name must be unique. Specify a different domain name EG: proxy.example.com"},
        {"New", "www.new.example", " " + folderA() + " ", 0,
            "This log file folder is already being monitored on: (Old)"},
        {"", "www.new.example", folderB(), 0, "You must specify a name."},
        {"Ne]w", "www.new.example", folderB(), 0, BAD_NAME_TEXT},
        {"New", "", folderB(), 0, "You must specify a domain name."},
        {"old", "WWW.OLD.EXAMPLE", folderB(), 0, ""},
        {"Gone", "www.gone.example", folderB() + ";", 0, ""},
    };
    for (const Case& c : cases) {
        wizard.controls().txtName = c.name;
        wizard.controls().txtDomain = c.domain;
        wizard.controls().txtLoc = c.folder;
        wizard.controls().optType = c.format;
        // The table starts with two entries and grows as cases succeed: "old" becomes site 3 and
        // "Gone" site 4, the one examined after the loop.
        const int32_t before = sites.SiteCount();
        wizard.SavelogFile();
        EXPECT_EQ(boxes(), c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box}) << c.name;
        EXPECT_EQ(sites.SiteCount(), before + (c.box.empty() ? 1 : 0)) << c.name;
    }
    // A final ";" leaves one folder and no folder record.
    EXPECT_EQ(sites.site(4).Folder, folderB());
    EXPECT_FALSE(sites.site(4).Cluster);
    EXPECT_TRUE(sites.ClusterFolders.empty());
}

TEST_F(NewSiteWizardTest, AnFtpSiteIsTestedPassiveThenActiveAndNeverShowsThePassword)
{
    // The passive attempt fails and the active one succeeds.
    ftp.outcomes = {false, true};
    wizard.controls().txtName = "Remote";
    wizard.controls().txtDomain = "www.remote.example";
    wizard.btnNext();
    wizard.btnNext();
    wizard.btnNext();
    wizard.optAccessClick(1);
    wizard.controls().txtFTPDomain = "127.0.0.1";
    wizard.controls().txtFTPUser = "web";
    wizard.controls().txtFTPPw = "s3cret";
    wizard.btnNext();
    EXPECT_EQ(wizard.pages().page, 5);
    wizard.btnNext();  // runs the test and stays
    EXPECT_EQ(wizard.pages().page, 5);
    ASSERT_EQ(ftp.requests.size(), 2u);
    EXPECT_TRUE(ftp.requests[0].passive);
    EXPECT_FALSE(ftp.requests[1].passive);
    EXPECT_EQ(ftp.requests[0].timeoutSeconds, 15);
    // Both attempts share one trail, each opened by its own heading, and neither shows a line with
    // the password.
    const std::vector<std::string> trail = {"Testing Passive FTP Connection", "> USER web", "530 Login incorrect.",
        "Trying None Passive FTP Connection", "> USER web", "access.log"};
    EXPECT_EQ(wizard.controls().ftpList, trail);
    EXPECT_EQ(boxes(), std::vector<std::string>{"Login incorrect."});
    EXPECT_EQ(wizard.controls().lblFTPTest, "Test Successful. Click Next to continue.");
    // The successful attempt was the active one, so the site is later saved with FTPPassive off.
    EXPECT_FALSE(wizard.PassiveFTPWorked());
    wizard.btnNext();  // verified: moves on without testing again
    EXPECT_EQ(wizard.pages().page, 6);
    EXPECT_EQ(ftp.requests.size(), 2u);
    // An FTP site goes from page 6 straight to 8, where a local site has page 7 between; Back
    // skips it too.
    wizard.btnNext();
    EXPECT_EQ(wizard.pages().page, 8);
    EXPECT_EQ(wizard.pages().nextCaption, "Finish");
    wizard.btnPrev();
    EXPECT_EQ(wizard.pages().page, 6);
    wizard.btnNext();
    wizard.btnNext();
    ASSERT_TRUE(wizard.closed());
    const core::SiteRecord& site = sites.site(1);
    EXPECT_TRUE(site.FTP);
    EXPECT_FALSE(site.FTPPassive);
    // The wizard gives an FTP site 60 seconds, against 5 for a local one.
    EXPECT_EQ(site.Frequency, 60);
    EXPECT_TRUE(site.AutoArchive);
    EXPECT_EQ(site.FTPPassword, "s3cret");
    // The password must not be readable in the file, yet reading the file back through the same
    // SettingsFiles has to return it unchanged.
    EXPECT_EQ(sitesFile().find("s3cret"), std::string::npos);
    core::SiteTable read;
    ASSERT_TRUE(*core::ReadINI(files, read));
    EXPECT_EQ(read.site(1).FTPPassword, "s3cret");
}

TEST_F(NewSiteWizardTest, AFailedFtpTestKeepsNextDisabledUntilBack)
{
    ftp.outcomes = {false, false};
    wizard.optAccessClick(1);
    wizard.controls().txtFTPDomain = "127.0.0.1";
    // Four steps reach page 5; the fifth runs the test, and both scripted attempts fail.
    for (int i = 0; i < 5; ++i)
        wizard.btnNext();
    EXPECT_EQ(wizard.pages().page, 5);
    EXPECT_EQ(wizard.controls().lblFTPTest, "Test Failed. Click Back and check your connection settings.");
    EXPECT_FALSE(wizard.pages().nextEnabled);
    wizard.btnPrev();
    EXPECT_EQ(wizard.pages().page, 4);
    // Going back enables Next again, so the user can correct the settings and repeat the test.
    EXPECT_TRUE(wizard.pages().nextEnabled);
}

TEST_F(NewSiteWizardTest, AFormatClickReplacesTheMask)
{
    const std::pair<int, const char*> masks[] = {
        {0, "ex*.log"}, {1, "in*.log"}, {2, "access*.*"}, {3, "W3*.log"}, {5, "web*.log"}};
    for (const auto& [format, mask] : masks) {
        // A mask typed by hand is overwritten by the format click, so a test that wants its own
        // mask sets it after choosing the format.
        wizard.controls().txtMask = "typed";
        wizard.optTypeClick(format);
        EXPECT_EQ(wizard.controls().txtMask, mask);
    }
}

TEST_F(NewSiteWizardTest, CancelSetsDialogCancelledAndSavesNothing)
{
    wizard.btnCancel();
    EXPECT_TRUE(state.DialogCancelled);
    EXPECT_TRUE(wizard.closed());
    EXPECT_EQ(sites.SiteCount(), 0);
}
