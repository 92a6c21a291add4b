// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SiteProperties.h"

#include "DialogsFixture.h"

#include <functional>

using namespace ostrel;
using namespace ostrel::dialogs;
using namespace ostrel::dialogs::test;
using values::Date;

namespace {

// One local site as a sites file holds it; the edits below are made to this text by hand.
constexpr const char* SITE = R"([Shop]
Type=2
Unix=True
Folder=@A@
Cluster=False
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
Exclude=10.0.0.*;192.0.2.1
ExcludePages=
Paused=False
SleepMode=False
SleepStart=00:00:00
SleepEnd=00:00:00
LastLogFile=@A@/access.log
LastReadPos=120
LastReadPosDay=0
LastFields=
LastIP=
LastTime=1899-12-30 00:00:00
LastReadDateTime=2026-12-18 03:00:00
UseLocalTime=False
WebAccess=True
WebUserName=
WebPassword=
WebLogo=
WebReferrers=True
Touch=False
TouchEvery=20
TouchPage=index.htm
AutoArchive=True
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

)";

// Checks the site dialog's logic without a window, by editing its controls and calling btnOK() or
// btnCancel(). SetUp() writes a one-site file, reads it into sites and fixes the clock; open()
// then loads site 1 into a new dialog. Results are read from three places: the site record, the
// text of the sites file and the recorded boxes. Changes to the record or to parts come before
// open(), while changes to the controls come after it.
class SitePropertiesTest : public DialogsFixture {
protected:
    std::string folderA() const { return (logs / "a").string(); }
    std::string folderB() const { return (logs / "b").string(); }
    // The text holds two placeholders, in Folder and LastLogFile, hence the two replacements. The
    // line ends become CRLF so that the result can be compared with the saved file byte for byte.
    std::string original() const { return crlf(replaced(replaced(SITE, "@A@", folderA()), "@A@", folderA())); }

    void SetUp() override
    {
        // Both folders must exist with a log in them, because OK refuses a missing folder and a
        // reset scan looks for a log file.
        logs.write("a/access.log", "x\n");
        logs.write("b/access.log", "x\n");
        program.write("OSTREL.INI", original());
        ASSERT_TRUE(*core::ReadINI(files, sites));
        // A fixed time, one hour after the site's LastReadDateTime, lets scan times be compared
        // exactly.
        clock.set(*Date::fromParts(2026, 12, 18, 4, 0, 0));
    }
    std::unique_ptr<SiteProperties> open()
    {
        auto dialog = std::make_unique<SiteProperties>(parts, 1);
        dialog->Load();
        return dialog;
    }
};

}  // namespace

TEST_F(SitePropertiesTest, LoadsTheRecordOntoItsPages)
{
    // The half hour shows that minutes are dropped: the hour list starts at 1:00 in position 0, so
    // 22:30 lands on position 21.
    sites.site(1).SleepStart = Date::fromTime(22, 30, 0);
    sites.site(1).WebLogo = "C:\\logos\\shop.gif";
    parts.lookupDNS = [](std::string_view address) { return address == "192.0.2.1" ? "host.example" : ""; };
    auto dialog = open();
    const SitePropertiesControls& c = dialog->controls();
    EXPECT_EQ(c.txtName, "Shop");
    EXPECT_EQ(c.txtLog, folderA());
    EXPECT_EQ(c.cmboType, 2);
    EXPECT_EQ(c.cmboFreq, 0);
    EXPECT_EQ(c.cmboSelect, 1);
    EXPECT_EQ(c.exclude[0], "10.0.0.*");
    EXPECT_EQ(c.exclude[1], "192.0.2.1");
    EXPECT_EQ(c.excludeDNS[0], "");
    EXPECT_EQ(c.excludeDNS[1], "host.example");
    EXPECT_EQ(c.cmboCloseAll, 21);  // 22:00
    EXPECT_EQ(c.cmboWakeUp, 1);     // no hour stored: 2:00
    // Only the file name of the stored logo path reaches the box.
    EXPECT_EQ(c.txtLogo, "shop.gif");
    EXPECT_TRUE(c.chkUnix);
    EXPECT_FALSE(dialog->ftpFieldsShown());
    EXPECT_EQ(dialog->touchPreview(), "http://www.shop.example/index.htm");
    // The preview follows the controls, not the record. Blanks are trimmed, a scheme that was
    // typed is kept instead of adding the default one, and the closing slash is not doubled.
    dialog->controls().txtDomain = " https://x.example/ ";
    EXPECT_EQ(dialog->touchPreview(), "https://x.example/index.htm");
}

TEST_F(SitePropertiesTest, FrequenciesByPosition)
{
    // 0 and 5 seconds share the first position. A value outside the list, such as 7, gives -1 and
    // is not rounded to a neighbour.
    const std::pair<int32_t, int> cases[] = {{0, 0}, {5, 0}, {10, 1}, {60, 3}, {1800, 8}, {7, -1}};
    for (const auto& [seconds, position] : cases)
        EXPECT_EQ(frequencyPosition(seconds), position) << seconds;
}

// Several cases break two rules at once, and the single box expected shows which check runs first.
// Together they fix the order as folder, FTP server, name, domain, touch interval, logo.
TEST_F(SitePropertiesTest, OkChecksInTheirOrder)
{
    // Gives the last case a logo that exists in the Images folder.
    program.write("Images/logo.gif", "GIF");
    using Edit = std::function<void(SitePropertiesControls&)>;
    struct Case {
        const char* what;
        Edit edit;
        // The only box expected; an empty text means that OK must save.
        std::string box;
    };
    // A second site is needed for the unique name check to have something to clash with.
    sites.Sites.push_back(core::SiteRecord{});
    sites.Sites.back().Name = "Other";
    const std::string missing = (logs / "gone").string();
    const Case cases[] = {
        {"no folder",
            [](auto& c) {
                c.txtLog = "";
                // The empty name must go unreported, because the folder is checked first.
                c.txtName = "";
            },
            "You must specify a log file location."},
        {"second folder missing", [&](auto& c) { c.txtLog = folderA() + ";" + missing; },
            "The log file folder: " + missing + " does not exist."},
        {"first folder missing", [&](auto& c) { c.txtLog = missing + ";" + folderA(); },
            "The log file folder: " + missing + " does not exist."},
        {"relative folder", [](auto& c) { c.txtLog = "logs"; },
            "The log file folder: logs is not a full path. Enter it from the root, such as /var/log/apache2."},
        {"ftp without server",
            [](auto& c) {
                c.chkFTP = true;
                c.txtFTPDomain = "";
                // The empty name again stays silent, which puts the FTP server check before the
                // name check.
                c.txtName = "";
            },
            "You must specify an FTP Domain."},
        {"no name",
            [](auto& c) {
                // A name made of blanks counts as empty. The empty domain below would be refused
                // too, but only after the name.
                c.txtName = "  ";
                c.txtDomain = "";
            },
            "You must specify a name."},
        {"name with a bracket", [](auto& c) { c.txtName = "Shop]"; }, BAD_NAME_TEXT},
        {"name with a line break", [](auto& c) { c.txtName = "Sh\nop"; }, BAD_NAME_TEXT},
        {"another site's name", [](auto& c) { c.txtName = "Other"; }, "The Site Name must be unique."},
        {"no domain",
            [](auto& c) {
                c.txtDomain = " ";
                // Touching every minute is also invalid here, yet the domain is reported first.
                c.chkTouch = true;
                c.txtTouchMins = "1";
            },
            "You must specify a domain name."},
        {"blank in domain", [](auto& c) { c.txtDomain = "www.shop .example"; },
            "The domain name cannot contain spaces."},
        {"touch every minute",
            [](auto& c) {
                c.chkTouch = true;
                c.txtTouchMins = "1";
                // The logo is missing as well, so this box proves that the interval is checked
                // before the logo.
                c.txtLogo = "none.gif";
            },
            "The minimum touch interval is 2 minutes."},
        {"missing logo", [](auto& c) { c.txtLogo = "C:\\pics\\none.gif"; },
            "Logo file does not exist. All graphic files must be in the " + (program / "").string() +
                "Images/ folder."},
        {"all good",
            [](auto& c) {
                // The folder in the path is ignored: logo.gif is looked for under Images, found
                // there, and stored without its path.
                c.txtLogo = "/elsewhere/logo.gif";
                // One minute passes here because touching is off in this site, and the minimum of
                // 2 applies only when it is on.
                c.txtTouchMins = "1";
            },
            ""},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh dialog, so edits do not carry over. The saving case stands last
        // because it changes the record the others load.
        auto dialog = open();
        c.edit(dialog->controls());
        const std::string before = sitesFile();
        EXPECT_EQ(dialog->btnOK(), c.box.empty() ? SiteProperties::Outcome::Saved : SiteProperties::Outcome::Refused)
            << c.what;
        EXPECT_EQ(boxes(), c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box}) << c.what;
        if (!c.box.empty()) {
            // A refusal must not leave a partly written file behind.
            EXPECT_EQ(sitesFile(), before) << c.what;
        }
    }
    EXPECT_EQ(sites.site(1).WebLogo, "logo.gif");
    EXPECT_EQ(sites.site(1).TouchEvery, 1);
}

// The expected file is built from the original by replacing just the edited values, so an
// unintended change to any other line fails the comparison.
TEST_F(SitePropertiesTest, AnEditIsWrittenByteForByteWithoutResettingTheScan)
{
    auto dialog = open();
    SitePropertiesControls& c = dialog->controls();
    // Position 3 is 60 seconds.
    c.cmboFreq = 3;
    // Blanks are trimmed and one of the two closing slashes is removed, leaving a single slash in
    // the file.
    c.txtDomain = "  www.shop.example// ";
    // Emptying the middle entry leaves a gap, which is closed when the list is joined with
    // semicolons.
    c.exclude[1] = "";
    c.exclude[2] = "198.51.100.7";
    c.chkSleepMode = true;
    // Positions count from 1:00, so 0 is written as 01:00:00 and 4 as 05:00:00.
    c.cmboCloseAll = 0;
    c.cmboWakeUp = 4;
    c.txtWebPass = "webpw";
    ASSERT_EQ(dialog->btnOK(), SiteProperties::Outcome::Saved);
    std::string expected = replaced(original(), "Frequency=5", "Frequency=60");
    expected = replaced(expected, "Domain=www.shop.example\r", "Domain=www.shop.example/\r");
    expected = replaced(expected, "Exclude=10.0.0.*;192.0.2.1", "Exclude=10.0.0.*;198.51.100.7");
    expected = replaced(expected, "SleepMode=False\r\nSleepStart=00:00:00\r\nSleepEnd=00:00:00",
        "SleepMode=True\r\nSleepStart=01:00:00\r\nSleepEnd=05:00:00");
    const std::string written = sitesFile();
    const size_t pw = written.find("WebPassword=");
    // Stops here if the key is absent, since substr() would throw on that position.
    ASSERT_NE(pw, std::string::npos);
    // The stored form of the password is not predicted. The whole line is taken from the written
    // file and put into the expected text, after checking that the plain password appears nowhere.
    const std::string sealed = written.substr(pw, written.find('\r', pw) - pw);
    EXPECT_NE(sealed, "WebPassword=webpw");
    EXPECT_EQ(written.find("webpw"), std::string::npos);
    EXPECT_EQ(written, replaced(expected, "WebPassword=", sealed));
    // None of these edits touches the log folder, so reading continues from position 120.
    EXPECT_EQ(sites.site(1).LastReadPos, 120);
    EXPECT_FALSE(state.DialogCancelled);
}

TEST_F(SitePropertiesTest, ARenameIsAskedAndWrittenUnderTheNewSection)
{
    auto dialog = open();
    // A change of case alone still counts as a rename and is asked about, but it is not taken for
    // a duplicate of the site itself.
    dialog->controls().txtName = "shop";
    prompter.answers = {platform::PromptAnswer::No};
    EXPECT_EQ(dialog->btnOK(), SiteProperties::Outcome::Refused);
    EXPECT_EQ(boxes(),
        std::vector<std::string>{"Are you sure you want to change the Site Name? Existing entries in "
                                 "the Ostrel database refer to the old site name."});
    EXPECT_EQ(sites.site(1).Name, "Shop");
    EXPECT_EQ(sitesFile(), original());

    // The same dialog is used again after the refusal. The blanks around the name are trimmed, and
    // only the section heading changes in the file, so the read position survives a rename.
    dialog->controls().txtName = " Shop Two ";
    prompter.answers = {platform::PromptAnswer::Yes};
    ASSERT_EQ(dialog->btnOK(), SiteProperties::Outcome::Saved);
    EXPECT_EQ(sitesFile(), replaced(original(), "[Shop]", "[Shop Two]"));
}

TEST_F(SitePropertiesTest, ANewFolderResetsTheScanSoTheNextTickReadsItFromTheStart)
{
    // Nonzero counters make the reset visible; the read position already starts at 120.
    sites.site(1).ScanCount = 7;
    sites.site(1).TotalVisitors = 3;
    sites.site(1).Frequency = 30;
    auto dialog = open();
    // Two folders separated by a semicolon turn the site into a cluster.
    dialog->controls().txtLog = folderB() + ";" + folderA();
    ASSERT_EQ(dialog->btnOK(), SiteProperties::Outcome::Saved);
    const core::SiteRecord& site = sites.site(1);
    EXPECT_EQ(site.LastReadPos, 0);
    EXPECT_TRUE(site.LookForNewest);
    EXPECT_EQ(site.ScanCount, 0);
    EXPECT_EQ(site.TotalVisitors, 0);
    // Folder A's log is the one recorded, although B comes first in the list.
    EXPECT_EQ(site.LastLogFile, folderA() + "/access.log");
    // The last scan is set back by the site's frequency of 30 seconds, so a scan is due at once.
    EXPECT_EQ(site.LastScanTime, clock.now().addSeconds(-30));
    EXPECT_TRUE(site.Cluster);
    EXPECT_EQ(site.FolderCount, 2);
    EXPECT_EQ(sites.ClusterFolders.size(), 2u);
}

TEST_F(SitePropertiesTest, FtpSwitchKeepsTheFolderAndSealsThePassword)
{
    auto dialog = open();
    SitePropertiesControls& c = dialog->controls();
    c.chkFTP = true;
    // The FTP fields follow the tick box immediately, before anything is saved.
    EXPECT_TRUE(dialog->ftpFieldsShown());
    c.txtFTPDomain = " ftp.shop.example ";
    c.txtFTPUser = "web";
    c.txtFTPPw = "ftppw";
    ASSERT_EQ(dialog->btnOK(), SiteProperties::Outcome::Saved);
    EXPECT_EQ(sites.site(1).Folder, folderA());
    EXPECT_EQ(sites.site(1).FTPDomain, "ftp.shop.example");
    EXPECT_EQ(sitesFile().find("ftppw"), std::string::npos);
    // Switching to FTP restarts reading from the beginning even though the folder is the same.
    EXPECT_EQ(sites.site(1).LastReadPos, 0);
}

TEST_F(SitePropertiesTest, TouchOnStartsTheCheckAndCancelChangesNothing)
{
    auto dialog = open();
    dialog->controls().chkTouch = true;
    dialog->controls().txtTouchMins = "5";
    // Cancel sets the flag and leaves the record alone, but the controls keep their edits, so OK
    // on the same dialog can still save them.
    dialog->btnCancel();
    EXPECT_TRUE(state.DialogCancelled);
    EXPECT_FALSE(sites.site(1).Touch);
    ASSERT_EQ(dialog->btnOK(), SiteProperties::Outcome::Saved);
    // The count covers both calls, so a start made by Cancel would show up as 2.
    EXPECT_EQ(touchStarted, 1);
    EXPECT_EQ(sites.site(1).TouchEvery, 5);
}
