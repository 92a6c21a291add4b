// SPDX-License-Identifier: GPL-3.0-or-later
// The options dialog's model: loading the pages, the enabling rules, OK's checks in their order,
// what OK stores and writes, and Apply of the data folder.
#include "dialogs/OptionsDialog.h"
#include "dialogs/WebColours.h"

#include "OptionsFixture.h"

#include "core/settings/SettingsIni.h"
#include "webaccess/pages/PageFrame.h"

#include <functional>

using namespace ostrel;
using namespace ostrel::dialogs;
using namespace ostrel::dialogs::test;
using platform::PromptAnswer;

namespace {

using OptionsDialogTest = OptionsFixture;

// The golden files hold the built-in settings, exception types and search engines as the
// writers lay them out; "@DATA@" stands for the data folder.
TEST_F(OptionsDialogTest, LoadThenOkWritesTheFilesByteForByteAsRead)
{
    // The data folder differs from run to run, so its path is put into the golden text before the
    // file is written and compared.
    const std::string settingsIni = replaced(golden("SETTINGS.INI"), "@DATA@", data.folder());
    program.write("SETTINGS.INI", settingsIni);
    program.write("EXTYPES.INI", golden("EXTYPES.INI"));
    data.write("Search engines.txt", golden("Search engines.txt"));
    // The settings go back to defaults and the exception types are emptied, so what OK writes
    // later has to come from the files just laid down.
    settings = core::defaultGlobalSettings("Ostrel", 19800, "");
    exTypes.clear();
    core::LookupLists lists;
    core::ReadSettingsINI(files, settings, exTypes, lists);
    // ReadSettingsINI returns the engines inside the lookup lists; the dialog works on the
    // fixture's own list, so they are copied over.
    engines = lists.SearchEngines;
    ASSERT_EQ(settings.DDFPath, data.folder());
    // Makes sure the engines were really read; an empty list would make the comparison below mean
    // little.
    ASSERT_EQ(engines.size(), 26u);

    OptionsDialog model = dialog();
    // No control is touched, so a value that is lost or reformatted between loading and storing
    // shows up as a changed byte.
    EXPECT_TRUE(model.btnOK());
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(settingsFile(), settingsIni);
    EXPECT_EQ(ostrel::test::TempDir::read(program / "EXTYPES.INI"), golden("EXTYPES.INI"));
    EXPECT_EQ(enginesFile(), golden("Search engines.txt"));
    // OK reports the SQL Server setting once, here switched off.
    EXPECT_EQ(sqlSwitched, std::vector<bool>{false});
}

TEST_F(OptionsDialogTest, LoadFillsThePages)
{
    settings.AutoArchiveTime = values::Date::fromTime(14, 30, 0);
    // The setting is in seconds and the box in minutes: 3600 becomes "60".
    settings.GMTBais = 3600;
    settings.SMSConnect = 1;
    settings.WebAccessPort = 8080;
    OptionsDialog model = dialog(-18000);
    const OptionsControls& c = model.controls();
    EXPECT_EQ(c.txtMins, "10");
    // The list starts at 1:00, so hour 14 has index 13, and the half hour is dropped. archiveItem
    // counts from 1, hence the + 1 in the next check.
    EXPECT_EQ(c.cmboArchive, 13);
    EXPECT_EQ(archiveItem(c.cmboArchive + 1), "14:00");
    EXPECT_EQ(c.txtGMTBias, "60");
    EXPECT_EQ(c.lblGMTBias, "-18000");
    EXPECT_EQ(c.optSMS, 1);
    EXPECT_EQ(c.txtPort, "8080");
    EXPECT_EQ(c.txtSubject, "Message From Ostrel");
    // The 26 built-in engines fill rows 0 to 25, so row 26 is the first empty one.
    EXPECT_EQ(c.refGrid[0].Name, "Google");
    EXPECT_EQ(c.refGrid[26].Name, "");  // 50 rows, also when fewer engines exist
    EXPECT_EQ(c.extGrid[0], settings.PageExtensions[0]);
    EXPECT_EQ(c.dirCap, data.folder());

    settings.AutoArchiveTime = values::Date::fromTime(0, 15, 0);
    EXPECT_EQ(dialog().controls().cmboArchive, 0);  // no item for hour 0: the first, 1:00
}

TEST_F(OptionsDialogTest, EnablingRules)
{
    // set puts the controls into one state; on and off then name controls that must be enabled or
    // disabled in it. Controls not named are not checked.
    struct Case {
        const char* what;
        std::function<void(OptionsControls&)> set;
        std::vector<const char*> on, off;
    };
    // Rules can nest. With web access off the user and password boxes are disabled along with the
    // rest, and with it on they still wait for access control. NT log-in disables just the SQL
    // user and password, while SQL Server off disables the log-in choice as well. The logo and the
    // archive viewer stay available even when their feature is off.
    const std::vector<Case> cases = {
        {"web access off", [](OptionsControls& c) { c.chkWebAccess = false; }, {"txtWebLogo", "chkWebAccessEmail"},
            {"txtPort", "lblPort0", "btnColourChange", "chkWebAccessLog", "chkWebAccessControl", "chkWAPAccess",
                "txtWebUser", "txtWebPass"}},
        {"web access without control",
            [](OptionsControls& c) {
                c.chkWebAccess = true;
                c.chkWebAccessControl = false;
            },
            {"txtPort", "btnColourChange", "chkWebAccessControl"}, {"txtWebUser", "lblWebUser", "txtWebPass"}},
        {"SQL Server with NT log-in",
            [](OptionsControls& c) {
                c.chkSQLServer = true;
                c.chkSQLAuth = true;
            },
            {"txtSQLName", "txtSQLMins", "btnSQLTest", "chkSQLAuth", "lbl6"}, {"txtSQLUser", "txtSQLPassword", "lbl8"}},
        {"SQL Server off", [](OptionsControls& c) { c.chkSQLServer = false; }, {},
            {"txtSQLName", "chkSQLAuth", "txtSQLUser", "btnSQLTest"}},
        {"no sound", [](OptionsControls& c) { c.chkMakeSoundAll = false; }, {}, {"txtSound", "lblSound", "btnPick"}},
        {"SMS by file", [](OptionsControls& c) { c.optSMS = 1; }, {"txtSMSFolder", "btnPickSMS", "lbl14"},
            {"txtSMSServerName", "txtSMSServerPort", "btnSMSTest"}},
        {"system time zone", [](OptionsControls& c) { c.chkGMTUseSystem = true; }, {}, {"txtGMTBias", "lbl16"}},
        {"archiving off", [](OptionsControls& c) { c.chkArchive = false; }, {"btnViewArchive"},
            {"txtArchiveDays", "cmboArchive", "lbl5"}},
    };
    for (const Case& c : cases) {
        // A new dialog per case, so no case builds on the last. The controls are set directly and
        // nothing is told about it, so enabled has to work from their current values.
        OptionsDialog model = dialog();
        c.set(model.controls());
        for (const char* name : c.on)
            EXPECT_TRUE(model.enabled(name)) << c.what << ": " << name;
        for (const char* name : c.off)
            EXPECT_FALSE(model.enabled(name)) << c.what << ": " << name;
    }
}

TEST_F(OptionsDialogTest, PageDescriptionsAndExceptionGrid)
{
    // A page without a description gives an empty text, and so does a name without the "mi"
    // prefix.
    EXPECT_EQ(pageDescription("miGeneral", "Ostrel"), "");
    EXPECT_EQ(pageDescription("General", "Ostrel"), "");
    EXPECT_EQ(pageDescription("miGMT", "Ostrel"),
        "Time values are normally stored in log files using GMT time (not local time). By default Ostrel will "
        "convert this to your local time using your system settings, however you can change the GMT bias if "
        "required.");
    EXPECT_NE(pageDescription("miExceptions", "X").find("can  be emailed"), std::string::npos);

    exTypes.resize(2);
    // The value replaces [value], and 100.0 appears as "100" without decimals. [lastpage] stays as
    // written, because the grid describes the type and not one visit.
    exTypes[0].Description = "More than [value] active visitors";
    exTypes[0].Value = values::Variant(100.0);
    exTypes[1].Description = "Spider [value] and [lastpage]";
    exTypes[1].Value = values::Variant(std::string("x"));
    const auto rows = dialog().FillExGrid();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].description, "More than 100 active visitors");
    EXPECT_EQ(rows[1].description, "Spider x and [lastpage]");
}

TEST_F(OptionsDialogTest, Choosers)
{
    OptionsDialog model = dialog();
    // Backslashes count as separators on every platform, so a path typed in the Windows manner is
    // still cut down to its file name.
    model.controls().txtWebLogo = "x\\y\\b.gif";
    EXPECT_EQ(model.logoBeforeChooser(), "b.gif");
    // Just the name is kept, because logos are looked for in the program's Images folder.
    model.logoChosen("/pics/a.gif");
    EXPECT_EQ(model.controls().txtWebLogo, "a.gif");
    model.controls().txtSound = "/s/ding.wav";
    model.soundChosen("");  // cancelled
    EXPECT_EQ(model.controls().txtSound, "/s/ding.wav");
    // Choosing a file selects its folder, final slash included. The second call has no folder
    // part, and then the text is kept whole.
    model.smsFileChosen("/gate/POLLED.TXT");
    EXPECT_EQ(model.controls().txtSMSFolder, "/gate/");
    model.smsFileChosen("POLLED.TXT");
    EXPECT_EQ(model.controls().txtSMSFolder, "POLLED.TXT");

    // The path asked for is recorded in opened, and the failed opening is told in a box that names
    // the file.
    model.btnViewArchive();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], data / "ARCHIVE.LOG");
    EXPECT_EQ(boxes(), std::vector<std::string>{"Unable to open " + (data / "ARCHIVE.LOG").string()});
}

TEST_F(OptionsDialogTest, TestLoginTellsTheOutcome)
{
    OptionsDialog model = dialog();
    // Success shows the text it was given after "Logged In & Out OK"; failure shows the error
    // followed by a fixed closing sentence.
    model.sqlTested(true, "sa");
    model.sqlTested(false, "Login failed for user 'sa'.");
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].text, "Logged In & Out OK: sa");
    EXPECT_EQ(prompter.shown[0].icon, platform::PromptIcon::Information);
    EXPECT_EQ(
        prompter.shown[1].text, "Failed To Login: Login failed for user 'sa'.\r\n\r\nAn exception has been raised.");
    EXPECT_EQ(prompter.shown[1].icon, platform::PromptIcon::Critical);
}

// Each check refuses OK with its message, in order, and stores and writes nothing.
TEST_F(OptionsDialogTest, OkChecksInOrder)
{
    const std::string logoMessage =
        "Logo File Does Not Exist. All graphic files must be in the " + (program / "Images/").string() + " folder.";
    // set spoils the controls of a freshly loaded dialog, and message is the single box that OK
    // must then show.
    struct Case {
        std::function<void(OptionsControls&)> set;
        std::string message;
    };
    // The inactivity minutes are judged in steps: empty or 0 fails first, 1 falls below the
    // minimum of 2, and 1000 gets past both and is refused by the range check. Some fields are
    // checked just while their feature is on, so those cases switch on SQL Server or archiving, or
    // switch off the system time zone. Grid row 2 is reported as site 3, and its comma is refused
    // because a line of the engines file is "name,text".
    const std::vector<Case> cases = {
        {[](OptionsControls& c) { c.txtMins = ""; }, "Minutes must be greater than zero"},
        {[](OptionsControls& c) {
             c.txtMins = "0";
             c.txtSound = "/no/such.wav";  // later checks wait for the first
         },
            "Minutes must be greater than zero"},
        {[](OptionsControls& c) { c.txtMins = "1"; }, "The Inactivity Minutes must be at least 2"},
        {[](OptionsControls& c) { c.txtSound = "/no/such.wav"; }, "Sound File Does Not Exist"},
        {[](OptionsControls& c) { c.txtWebLogo = "C:\\x\\other.gif"; }, logoMessage},
        {[](OptionsControls& c) {
             c.chkWebAccess = c.chkWebAccessControl = true;
             c.txtWebUser = "   ";
         },
            "If you enable web access control you must specify a user name."},
        {[](OptionsControls& c) { c.txtMins = "1000"; },
            "\"Assume Visitor Has Left Site If No Activity For\" must be a whole number from 1 to 999."},
        {[](OptionsControls& c) { c.txtPort = "70000"; },
            "\"Listen On Port Number\" must be a whole number from 1 to 65535."},
        {[](OptionsControls& c) { c.txtPort = "80a"; },
            "\"Listen On Port Number\" must be a whole number from 1 to 65535."},
        {[](OptionsControls& c) { c.txtEmailEvery = "1000"; },
            "\"Send Pending Email Every\" must be a whole number from 1 to 999."},
        {[](OptionsControls& c) {
             c.chkSQLServer = true;
             c.txtSQLMins = "";
         },
            "\"Check Every\" must be a whole number from 1 to 999."},
        {[](OptionsControls& c) {
             c.chkArchive = true;
             c.txtArchiveDays = "1";
         },
            "\"Zip Up Log Files Older Than\" must be a whole number from 2 to 999."},
        {[](OptionsControls& c) { c.txtSMSServerPort = "40000"; },
            "\"UDP Port Number\" must be a whole number from 1 to 32767."},
        {[](OptionsControls& c) {
             c.chkGMTUseSystem = false;
             c.txtGMTBias = "-1500";
         },
            "\"Or Specify Your GMT Bias (+/- Minutes)\" must be a whole number from -1440 to 1440."},
        {[](OptionsControls& c) {
             c.refGrid[2] = {"Ask, Jeeves", ".ask."};
         },
            "Referring site 3: a name or text cannot contain a comma or a control character."},
    };
    // A logo that does exist is put in place, so the case with other.gif fails for its own missing
    // file.
    program.write("Images/logo.gif", "GIF89a");
    const core::GlobalSettings before = settings;
    for (const Case& c : cases) {
        OptionsDialog model = dialog();
        c.set(model.controls());
        EXPECT_FALSE(model.btnOK()) << c.message;
        EXPECT_EQ(boxes(), std::vector<std::string>{c.message});
        // Compares the complete settings, so a check that stored part of the pages before refusing
        // would be caught.
        EXPECT_TRUE(settings == before) << c.message;
    }
    // Looked at after the whole loop: no refused OK may have written a file or reported the SQL
    // setting.
    EXPECT_FALSE(std::filesystem::exists(program / "SETTINGS.INI"));
    EXPECT_FALSE(std::filesystem::exists(data / "Search engines.txt"));
    EXPECT_TRUE(sqlSwitched.empty());
}

TEST_F(OptionsDialogTest, OkStoresEachControlByItsRule)
{
    program.write("Images/logo.gif", "GIF89a");
    struct Case {
        std::function<void(OptionsControls&)> set;
        std::function<void(const core::GlobalSettings&)> expect;
    };
    // Passing the checks does not mean a value is stored as typed. 61 minutes is accepted but
    // leaves the setting at 10, while 60 is stored. An empty or negative email interval becomes 1.
    // Archive item 3 is 4:00 because the list starts at 1:00, and a bias of -300 minutes is stored
    // as -300 * 60 = -18000 seconds. The email subject keeps its outer spaces, whereas extensions
    // are trimmed and put into lower case.
    const std::vector<Case> cases = {
        {[](OptionsControls& c) { c.txtMins = "61"; }, [](auto& s) { EXPECT_EQ(s.InactivityMins, 10); }},
        {[](OptionsControls& c) { c.txtMins = "60"; }, [](auto& s) { EXPECT_EQ(s.InactivityMins, 60); }},
        {[](OptionsControls& c) { c.txtMins = " 2"; }, [](auto& s) { EXPECT_EQ(s.InactivityMins, 2); }},
        {[](OptionsControls& c) { c.txtEmailEvery = ""; }, [](auto& s) { EXPECT_EQ(s.EmailEvery, 1); }},
        {[](OptionsControls& c) { c.txtEmailEvery = "-3"; }, [](auto& s) { EXPECT_EQ(s.EmailEvery, 1); }},
        {[](OptionsControls& c) { c.cmboArchive = 3; },
            [](auto& s) { EXPECT_EQ(s.AutoArchiveTime, values::Date::fromTime(4, 0, 0)); }},
        {[](OptionsControls& c) {
             c.chkGMTUseSystem = false;
             c.txtGMTBias = "-300";
         },
            [](auto& s) { EXPECT_EQ(s.GMTBais, -18000); }},
        {[](OptionsControls& c) { c.txtSMSServerPort = "3339"; }, [](auto& s) { EXPECT_EQ(s.SMSServerPort, 3339); }},
        {[](OptionsControls& c) {
             // A box the user cannot reach keeps its setting when it holds no value it may take.
             c.chkWebAccess = false;
             c.txtPort = "99999";
         },
            [](auto& s) {
                EXPECT_FALSE(s.WebAccess);
                EXPECT_EQ(s.WebAccessPort, 8004);
            }},
        {[](OptionsControls& c) { c.txtPort = "65535"; }, [](auto& s) { EXPECT_EQ(s.WebAccessPort, 65535); }},
        {[](OptionsControls& c) { c.txtWebLogo = "C:\\x\\logo.gif"; },
            [](auto& s) { EXPECT_EQ(s.WebLogo, "logo.gif"); }},
        {[](OptionsControls& c) {
             c.optSMS = 1;
             c.txtSMSFolder = "/gate/";
         },
            [](auto& s) {
                EXPECT_EQ(s.SMSConnect, 1);
                EXPECT_EQ(s.SMSFolder, "/gate/");
            }},
        {[](OptionsControls& c) { c.txtSubject = " Hello "; }, [](auto& s) { EXPECT_EQ(s.EmailSubject, " Hello "); }},
        {[](OptionsControls& c) {
             c.chkWebAccess = false;
             c.chkWebAccessControl = true;
             c.txtWebUser = "";  // not needed while web access is off
         },
            [](auto& s) { EXPECT_TRUE(s.WebAccessControl); }},
        {[](OptionsControls& c) {
             // The loaded extensions are cleared first; the two entered around an empty row must
             // come out next to each other.
             c.extGrid.fill("");
             c.extGrid[0] = "  HTM ";
             c.extGrid[2] = "Asp";
         },
            [](auto& s) {
                EXPECT_EQ(s.PageExtensions, (std::vector<std::string>{"htm", "asp"}));
            }},
    };
    for (const Case& c : cases) {
        // Back to defaults for each case, otherwise a value stored by one case would be loaded by
        // the next.
        settings = core::defaultGlobalSettings("Ostrel", 3600, data.folder());
        OptionsDialog model = dialog();
        c.set(model.controls());
        // Prints the boxes on failure, because they say which check refused.
        ASSERT_TRUE(model.btnOK()) << testing::PrintToString(boxes());
        c.expect(settings);
    }
    // Reads the file left by the last case, which is the one with the extensions, so that case has
    // to stay last. The blank line after Extension2 shows that no third extension was written.
    EXPECT_NE(settingsFile().find("Extension1=htm\r\nExtension2=asp\r\n\r\n"), std::string::npos);
}

TEST_F(OptionsDialogTest, SearchEnginesArePackedInMemoryAndWrittenAsFiftyLines)
{
    OptionsDialog model = dialog();
    // A reference into the model's own controls, so the changes below are what btnOK sees.
    auto& grid = model.controls().refGrid;
    grid.fill({});
    grid[0] = {"Google", ".google."};
    grid[2] = {"Bing", ".bing."};
    ASSERT_TRUE(model.btnOK());
    // The empty rows after the last used one are dropped, but the gap before it stays: rows 0 and
    // 2 are filled, so there are three engines and the middle one is empty.
    ASSERT_EQ(engines.size(), 3u);
    EXPECT_EQ(engines[1], core::SearchEngine{});
    std::string expected = "Google,.google.\r\n,\r\nBing,.bing.\r\n";
    // The file always has one line for each of the 50 grid rows: three from the used part and 47
    // with a bare comma.
    for (int line = 4; line <= 50; ++line)
        expected += ",\r\n";
    EXPECT_EQ(enginesFile(), expected);

    OptionsDialog cleared = dialog();
    // With no row filled the list in memory becomes empty instead of holding 50 blank engines.
    cleared.controls().refGrid.fill({});
    ASSERT_TRUE(cleared.btnOK());
    EXPECT_TRUE(engines.empty());
}

// 2026-12-18, issue 42: passwords reach SETTINGS.INI only sealed, and stay as read while unchanged.
TEST_F(OptionsDialogTest, PasswordsAreSealedAndKeptWhileUnchanged)
{
    OptionsDialog model = dialog();
    // Three different texts, so the search in the file can tell which password got through.
    model.controls().txtSMTPPassword = "mail-Secret1";
    model.controls().txtWebPass = "web-Secret2";
    model.controls().txtSQLPassword = "sql-Secret3";
    ASSERT_TRUE(model.btnOK());
    const std::string first = settingsFile();
    for (const char* secret : {"mail-Secret1", "web-Secret2", "sql-Secret3"})
        EXPECT_EQ(first.find(secret), std::string::npos) << secret;

    // Reading with the same SettingsFiles turns the sealed text back into the password typed.
    core::GlobalSettings read = core::defaultGlobalSettings("Ostrel", 3600, data.folder());
    ASSERT_TRUE(core::readSettingsIni(files, read));
    EXPECT_EQ(read.EmailPassword, "mail-Secret1");
    settings = read;
    ASSERT_TRUE(dialog().btnOK());
    // A second OK from the settings just read has to give the same bytes, the password lines
    // included.
    EXPECT_EQ(settingsFile(), first);
}

// A colour changed in its editor is written by OK and read back into the pages' colours.
TEST_F(OptionsDialogTest, AChangedColourReachesThePagesColours)
{
    OptionsDialog model = dialog();
    // The colour editor works on the settings themselves, while the model was loaded before the
    // change. OK must therefore write the colours from the settings and not bring back those
    // present when it was loaded.
    WebColours colours(settings);
    colours.Load();
    colours.setText(0, "#123456");
    colours.btnOK();
    ASSERT_TRUE(model.btnOK());
    // Fresh settings, so the colour can have come just from the file; entry 0 of the editor is the
    // grid colour of the pages.
    core::GlobalSettings read;
    ASSERT_TRUE(core::readSettingsIni(files, read));
    EXPECT_EQ(webaccess::WebColours(read).grid.str(), "#123456");
}

TEST_F(OptionsDialogTest, ApplyAsksThenChangesTheDataFolder)
{
    const std::string folder = (data / "new").string();
    OptionsDialog model = dialog();
    // Entered without a final slash; Apply adds one, which is why the question and the stored path
    // end in "/".
    model.controls().dirCap = folder;
    // The prompter replies from this list, so the answer has to be in place before btnDBApply
    // asks.
    prompter.answers = {PromptAnswer::No};
    model.btnDBApply();
    EXPECT_EQ(boxes(), std::vector<std::string>{"Change the Ostrel database path to: " + folder + "/?"});
    EXPECT_EQ(settings.DDFPath, data.folder());
    // After No the question is the single box, and neither the setting nor the saved folder has
    // changed.
    EXPECT_TRUE(savedFolders.empty());

    prompter.answers = {PromptAnswer::Yes};
    model.btnDBApply();
    EXPECT_EQ(settings.DDFPath, folder + "/");
    EXPECT_EQ(savedFolders, std::vector<std::string>{folder + "/"});
    // The folder did not exist before; Apply creates it and saves the new path. The running
    // program is not switched over, which is why the last box asks for a restart.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(boxes().back(), "You must restart Ostrel for the change to take effect.");
}

// 2026-12-18, issue 42: a data folder that cannot be made is refused, nothing changes.
TEST_F(OptionsDialogTest, ApplyRefusesAFolderThatCannotBeMade)
{
    data.write("file", "x");
    // The first path leads through "file", which is a regular file, so no folder can be created
    // below it. The second is relative and is refused as well.
    for (const std::string& folder : {(data / "file" / "sub").string(), std::string("relative/Data")}) {
        OptionsDialog model = dialog();
        model.controls().dirCap = folder;
        // Answered with Yes, so the refusal comes from the folder and not from the user.
        prompter.answers = {PromptAnswer::Yes};
        model.btnDBApply();
        const std::vector<std::string> shown = boxes();
        // The first box is the question, the second the refusal.
        ASSERT_EQ(shown.size(), 2u);
        // rfind from position 0 gives 0 just when the text begins with this prefix; the reason
        // after the colon is left open.
        EXPECT_EQ(shown[1].rfind("The database path cannot be changed to " + folder + "/: ", 0), 0u) << shown[1];
        EXPECT_EQ(settings.DDFPath, data.folder());
        EXPECT_TRUE(savedFolders.empty());
    }
}

}  // namespace
