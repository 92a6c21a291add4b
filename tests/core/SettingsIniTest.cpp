// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/ExTypesFile.h"
#include "core/settings/SettingsIni.h"

#include "SettingsFixture.h"

#include <functional>

using namespace ostrel;
using namespace ostrel::core;
using values::Date;
using values::Variant;

namespace {

// Writes settings, exception types and lookup lists as text files in temporary folders, runs the
// readers and writers on them, and compares the resulting tables, file bytes and program log. A
// read starts from a table of defaults and changes what the file names, so the tests prepare that
// table first. Several tests go round twice, from read to write to read, because a value must keep
// its meaning through both. Bad lines are expected to be skipped with a log entry while the lines
// after them still count. The temporary folders are shared by the steps within a test, so the
// order of reads, writes and log removals matters.
class SettingsIniTest : public test::SettingsFixture {
protected:
    // The arguments are fixed because the byte-for-byte test compares the written form of these
    // defaults with a stored fixture.
    GlobalSettings defaults() const { return defaultGlobalSettings("Ostrel", -18000, "/srv/ostrel/Data/"); }

    GlobalSettings readSettings(const std::string& body)
    {
        program.write("SETTINGS.INI", body);
        GlobalSettings s = defaults();
        // The star takes the flag out of the result: the read must succeed and must also report
        // that the file was there. A missing file is reported as false, as the search engine test
        // shows.
        EXPECT_TRUE(*readSettingsIni(files, s));
        return s;
    }
};

// Every setting away from its default, to show that each one survives a write and a read.
GlobalSettings changedSettings()
{
    // The arguments differ from those in defaults() on purpose. The round trip reads into
    // defaults(), so a setting equal in both tables would pass even if it were never written.
    GlobalSettings s = defaultGlobalSettings("Ostrel", 3600, "/var/ostrel/data/");
    s.InactivityMins = 25;
    s.ReverseDNS = false;
    s.DefaultSound = "/usr/share/sounds/new visitor.wav";
    s.NewVisitorSound = false;
    s.ChangeIconDuringScan = false;
    s.AutoHide = true;
    s.AutoArchive = true;
    s.AutoArchiveDays = 90;
    s.AutoArchiveTime = Date::fromTime(23, 45, 10);
    s.WebAccess = false;
    s.WebAccessControl = true;
    s.WebAccessPort = 65000;
    s.WebLogo = "logo.png";
    s.WebColBackColor = "#000000";
    s.WebColTableHeading = "#123456";
    s.WebAccessLog = true;
    s.WebAccessEmail = true;
    s.WAPAccess = false;
    s.WebUsername = "admin";
    s.WebPassword = "web pass";
    s.NoSpiders = true;
    s.EmailServer = "mail.example.org";
    s.EmailUserName = "monitor";
    // The '=' and the comma check that neither character cuts the password when the line is split
    // again.
    s.EmailPassword = "mail=pass, with comma";
    s.EmailSendTo = "a@example.org;b@example.org";
    s.EmailFrom = "ostrel@example.org";
    s.EmailSubject = "Alert, from Ostrel";
    s.EmailEvery = 4;
    s.EmailDailyReport = true;
    s.SQLServer = true;
    s.SQLServerName = "db1";
    s.SQLServerAuth = false;
    s.SQLServerUser = "sa";
    s.SQLServerPass = "sql pass";
    s.SQLServerMins = 5;
    s.SMSConnect = 1;
    s.SMSServerName = "sms.example.org";
    s.SMSServerPort = 4000;
    s.SMSFolder = "/var/spool/sms/";
    s.NetAlertUDPPort = 20010;
    s.GMTBais = -7200;
    s.GMTBaisUseSystem = false;
    // One slot is emptied and the last one is filled. Key numbers start at 1 and indexes at 0, so
    // index 49 belongs to DNSMask50, the highest number taken.
    s.DNSMasks[1].clear();
    s.DNSMasks[49] = "*.example.net";
    s.PageExtensions = {"htm", "php"};
    return s;
}

// Compares key by key, so a failure names the setting.
void expectSameSettings(const GlobalSettings& actual, const GlobalSettings& expected)
{
    // The loop covers the settings in the key table, so a new setting is compared once it has an
    // entry there. The two lists are compared on their own below.
    for (const IniKey<GlobalSettings>& key : globalSettingsKeys())
        EXPECT_EQ(iniValueText(key, actual), iniValueText(key, expected)) << key.name;
    EXPECT_EQ(actual.DNSMasks, expected.DNSMasks);
    EXPECT_EQ(actual.PageExtensions, expected.PageExtensions);
}

}  // namespace

TEST_F(SettingsIniTest, WritesTheSettingsAndTheBuiltInTypesByteForByte)
{
    std::vector<ExType> types;
    AddDefaultExTypes(types);
    ASSERT_TRUE(WriteSettingsINI(files, defaults(), types));
    // The comparison includes key order, line ends and the blank that the writer puts before
    // numbers, so a change in the written format needs new fixture files.
    EXPECT_EQ(test::TempDir::read(program / "SETTINGS.INI"), fixture("settings/SETTINGS.INI"));
    EXPECT_EQ(test::TempDir::read(program / "EXTYPES.INI"), fixture("settings/EXTYPES.INI"));
}

TEST_F(SettingsIniTest, TheWrittenFilesReadBackToTheSameTables)
{
    // The previous test requires the writer to produce exactly this fixture, so reading it stands
    // for reading a written file.
    program.write("EXTYPES.INI", fixture("settings/EXTYPES.INI"));
    std::vector<ExType> fromFile, builtIn;
    ASSERT_TRUE(*readExTypesIni(files, fromFile));
    AddDefaultExTypes(builtIn);
    EXPECT_EQ(fromFile, builtIn);

    const GlobalSettings changed = changedSettings();
    ASSERT_TRUE(WriteSettingsINI(files, changed, fromFile));
    GlobalSettings read = defaults();
    ASSERT_TRUE(*readSettingsIni(files, read));
    // An emptied slot is not written, so the default mask of that slot is back after a read.
    GlobalSettings expected = changed;
    // The default is put into the expected table instead of leaving the slot out of the
    // comparison, so the other 49 masks are still checked.
    expected.DNSMasks[1] = defaults().DNSMasks[1];
    expectSameSettings(read, expected);
    // An empty log proves that the reader skipped no line the writer had produced.
    EXPECT_EQ(programLog(), "");
}

// 2026-12-17, issue 13 (found by fuzzing): a type without a Value line read as no value at all but
// as the empty text after a write; a threshold typed with more than 15 digits was written with 15
// and read back as another number, the largest ones as 0.
TEST_F(SettingsIniTest, AThresholdReadsBackAsItWasReadAfterAWrite)
{
    struct Case {
        const char* typed;  // nullptr: no Value line
        const char* written;
    };
    // The rows cover the ways a threshold changes its look but not its value. "1e20" comes back as
    // "1E+20", and "&HFFFF" is taken as a signed 16-bit number: 65535 - 65536 = -1. Text such as
    // "many" stays text, and the numbers of 16 and 17 digits must keep all of them.
    const Case cases[] = {
        {nullptr, ""},
        {"", ""},
        {"12.5", "12.5"},
        {"10", "10"},
        {"1e20", "1E+20"},
        {"0.000001", "1E-06"},
        {"&HFFFF", "-1"},
        {"0.1234567890123456", "0.1234567890123456"},
        {"1234567890123456", "1234567890123456"},
        {"1.7976931348623157E+308", "1.7976931348623157E+308"},
        {"many", "many"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "no Value line");
        program.write("EXTYPES.INI", "Number=150\r\n" + (c.typed ? std::string("Value=") + c.typed + "\r\n" : ""));
        std::vector<ExType> first;
        ASSERT_TRUE(*readExTypesIni(files, first));
        const std::string text = exTypesIniText(first);
        // The line break on both sides makes this match a whole line. Without the one at the end,
        // the expected empty value would match any Value line.
        EXPECT_NE(text.find(std::string("\r\nValue=") + c.written + "\r\n"), std::string::npos) << text;
        program.write("EXTYPES.INI", text);
        std::vector<ExType> second;
        ASSERT_TRUE(*readExTypesIni(files, second));
        // Comparing the tables as well as the text catches a value that looks right in the file
        // but is read back as another number or kind.
        EXPECT_EQ(second, first);
    }
}

TEST_F(SettingsIniTest, StartUpReadWithoutFilesKeepsDefaultsAndBuiltIns)
{
    GlobalSettings s = defaults();
    std::vector<ExType> types;
    LookupLists lists;
    // The caller puts the built-in engines in before the read; with no file to replace them, the
    // 26 rows stay.
    lists.SearchEngines = builtInSearchEngines();
    ReadSettingsINI(files, s, types, lists);
    expectSameSettings(s, defaults());
    // A missing EXTYPES.INI gives the 47 built-in types. That differs from a file that is there
    // but names no type, which gives an empty table.
    ASSERT_EQ(types.size(), 47u);
    EXPECT_EQ(types.front().Number, 110);
    EXPECT_EQ(types.back().Number, 902);
    EXPECT_EQ(lists.SearchEngines.size(), 26u);
    EXPECT_TRUE(lists.Countries.empty());
}

TEST_F(SettingsIniTest, KeysAndValuesAsTheReaderTakesThem)
{
    struct Case {
        const char* name;
        std::string body;
        std::function<void(const GlobalSettings&)> check;
        // False means that the log must stay empty, so a case also fails when the reader complains
        // about a line it should accept silently.
        bool logged = false;
    };
    const GlobalSettings d = defaults();
    const Case cases[] = {
        {"one key", "[Ostrel Settings]\r\nInactivityMins=5\r\n",
            [&](const GlobalSettings& s) {
                GlobalSettings expected = d;
                expected.InactivityMins = 5;
                expectSameSettings(s, expected);
                // The default extensions stay as long as the file names none; the first Extension
                // line replaces the whole list.
                EXPECT_EQ(s.PageExtensions.size(), 18u);
            }},
        {"small letters", "reversedns=false\r\nnospiders=TRUE\r\n",
            [](const GlobalSettings& s) {
                EXPECT_FALSE(s.ReverseDNS);
                EXPECT_TRUE(s.NoSpiders);
            }},
        {"numbers as flags", "ReverseDNS=0\r\nAutoHide=-1\r\n",
            [](const GlobalSettings& s) {
                EXPECT_FALSE(s.ReverseDNS);
                EXPECT_TRUE(s.AutoHide);
            }},
        {"a bad flag", "ReverseDNS=maybe\r\nAutoHide=True\r\n",
            [](const GlobalSettings& s) {
                // The refused word leaves the default, which is true. AutoHide comes after it in
                // the file and shows that reading went on.
                EXPECT_TRUE(s.ReverseDNS);
                EXPECT_TRUE(s.AutoHide);
            },
            true},
        {"a number that is no number", "InactivityMins=abc\r\nEmailEvery= 7\r\n",
            [](const GlobalSettings& s) {
                // Text without a leading number reads as 0 here and is not logged, unlike a value
                // that is out of range, which keeps the default. The port in a later case is
                // stricter: "80x" is refused.
                EXPECT_EQ(s.InactivityMins, 0);
                EXPECT_EQ(s.EmailEvery, 7);
            }},
        {"a number out of range", "InactivityMins=99999\r\nSQLServerMins=20\r\n",
            [](const GlobalSettings& s) {
                // 99999 does not fit the setting, so the default of 10 stays and the line is
                // logged.
                EXPECT_EQ(s.InactivityMins, 10);
                EXPECT_EQ(s.SQLServerMins, 20);
            },
            true},
        {"a port that must be a number", "WebAccessPort=80x\r\nWebAccessPort=8080\r\n",
            [](const GlobalSettings& s) { EXPECT_EQ(s.WebAccessPort, 8080); }, true},
        {"a time that is no time", "AutoArchiveTime=late\r\nAutoArchiveDays=3\r\n",
            [](const GlobalSettings& s) {
                // The default time of 02:00 stays, since "late" cannot be read as a time.
                EXPECT_EQ(s.AutoArchiveTime, Date::fromTime(2, 0, 0));
                EXPECT_EQ(s.AutoArchiveDays, 3);
            },
            true},
        {"DNS masks", "DNSMask7=first\r\nDNSMask7=second\r\nDNSMask51=ignored\r\nDNSMask0=ignored\r\n",
            [](const GlobalSettings& s) {
                // Mask 7 is stored at index 6, and the later of two lines with the same number
                // wins. Numbers 0 and 51 lie outside 1 to 50 and are dropped without a log entry.
                EXPECT_EQ(s.DNSMasks[6], "second");
                EXPECT_EQ(s.DNSMasks[0], "*.proxy.aol.com");
            }},
        {"a DNS mask without a number", "DNSMaskX=bad\r\nDNSMask9=kept\r\n",
            [](const GlobalSettings& s) { EXPECT_EQ(s.DNSMasks[8], "kept"); }, true},
        {"extensions in file order, lower case", "Extension9=PHP\r\nExtension1=htm\r\nExtension2=\r\n",
            [](const GlobalSettings& s) {
                // The order of the lines counts, not the number in the key, so Extension9 comes
                // before Extension1. The empty Extension2 adds no entry.
                EXPECT_EQ(s.PageExtensions, (std::vector<std::string>{"php", "htm"}));
            }},
        {"a byte-order mark, LF ends and no last line break", "\xEF\xBB\xBFInactivityMins=3\nEmailFrom=x@example.org",
            [](const GlobalSettings& s) {
                // The mark must be taken off before the key is looked up; otherwise the first line
                // would carry an unknown key and the default of 10 would stay.
                EXPECT_EQ(s.InactivityMins, 3);
                EXPECT_EQ(s.EmailFrom, "x@example.org");
            }},
        {"'=' and ',' inside a value, blanks around the line", "  EmailSubject=a=b, c  \r\nWebLogo= x\r\n",
            [](const GlobalSettings& s) {
                // The line is split at its first '=', so the second one belongs to the value. The
                // blanks at the end are gone because they stood at the edge of the line.
                EXPECT_EQ(s.EmailSubject, "a=b, c");
                EXPECT_EQ(s.WebLogo, " x");  // values of this file are not trimmed
            }},
        {"the data folder exactly as written", "DDFPath=/mnt/logs data\r\n",
            [](const GlobalSettings& s) { EXPECT_EQ(s.DDFPath, "/mnt/logs data"); }},
        {"lines without '=' and unknown keys", "just text\r\nNoSuchKey=1\r\nAutoHide=True\r\n",
            [](const GlobalSettings& s) { EXPECT_TRUE(s.AutoHide); }},
    };
    // A failed ASSERT inside a check leaves just that lambda, so the remaining cases still run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is appended to, so an entry from the case before would otherwise be taken for
        // one of this case.
        std::filesystem::remove(data / "QVM.LOG");
        c.check(readSettings(c.body));
        EXPECT_EQ(!programLog().empty(), c.logged) << programLog();
    }
}

TEST_F(SettingsIniTest, ThirtyOneExtensionsKeepTheFirstThirty)
{
    std::string body;
    for (int i = 1; i <= 31; ++i)
        body += "Extension" + std::to_string(i) + "=e" + std::to_string(i) + "\r\n";
    const GlobalSettings s = readSettings(body);
    ASSERT_EQ(s.PageExtensions.size(), 30u);
    // The limit keeps the entries that came first: e31 is dropped and e30 is the last one.
    EXPECT_EQ(s.PageExtensions.back(), "e30");
}

TEST_F(SettingsIniTest, ABadLineInTheMiddleIsLoggedAndEverythingAfterItIsRead)
{
    // Raise=True stands before any Number line, so there is no type it could belong to. The
    // complete type after it must still be read.
    program.write("EXTYPES.INI", "[Exception Types]\r\nRaise=True\r\n[110]\r\nNumber=110\r\nDescription=x\r\n");
    data.write("Countries.txt", "DE,Germany\r\n");
    GlobalSettings s = defaults();
    // The country list is looked for in the folder named by DDFPath, so this must be set before
    // the read. The settings file below has no DDFPath line that would change it.
    s.DDFPath = data.folder();
    program.write("SETTINGS.INI",
        "[Ostrel Settings]\r\nInactivityMins=12\r\nReverseDNS=perhaps\r\n"
        "NoSpiders=True\r\nExtension1=cgi\r\n");
    std::vector<ExType> types;
    LookupLists lists;
    ReadSettingsINI(files, s, types, lists);

    EXPECT_EQ(s.InactivityMins, 12);
    EXPECT_TRUE(s.NoSpiders);
    EXPECT_EQ(s.PageExtensions, std::vector<std::string>{"cgi"});
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0].Description, "x");
    EXPECT_EQ(lists.Countries, (std::vector<CountryEntry>{{"DE", "Germany"}}));

    const std::string logged = programLog();
    EXPECT_NE(logged.find("SETTINGS.INI line 3 skipped (Type mismatch): ReverseDNS=perhaps"), std::string::npos)
        << logged;
    EXPECT_NE(
        logged.find("EXTYPES.INI line 2 skipped (no readable Number line of this type before this key): Raise=True"),
        std::string::npos)
        << logged;
}

TEST_F(SettingsIniTest, PasswordsAreNeverWrittenInClearAndLegacyClearOnesAreSealedAtTheNextWrite)
{
    program.write("SETTINGS.INI", "EmailPassword=old clear mail\r\nSQLServerPass=old clear sql\r\n");
    GlobalSettings s = defaults();
    ASSERT_TRUE(*readSettingsIni(files, s));
    // Clear text from the file is accepted as the password itself, so a user with such a file does
    // not have to type it again.
    EXPECT_EQ(s.EmailPassword, "old clear mail");
    EXPECT_EQ(s.SQLServerPass, "old clear sql");

    s.WebPassword = "new web";
    ASSERT_TRUE(WriteSettingsINI(files, s, {}));
    // The search covers the program, data and machine folders, so a password copied into the log
    // or stored next to the key would be found too.
    for (const char* clear : {"old clear mail", "old clear sql", "new web"})
        EXPECT_FALSE(anyFileHolds(clear)) << clear;

    GlobalSettings again = defaults();
    ASSERT_TRUE(*readSettingsIni(files, again));
    EXPECT_EQ(again.EmailPassword, "old clear mail");
    EXPECT_EQ(again.SQLServerPass, "old clear sql");
    EXPECT_EQ(again.WebPassword, "new web");
}

// 2026-12-17, issue 13: one password that could not be sealed stopped the whole write.
TEST_F(SettingsIniTest, APasswordThatCannotBeSealedKeepsItsStoredFormAndTheRestIsWritten)
{
    GlobalSettings s = defaults();
    s.EmailPassword = "secret";
    ASSERT_TRUE(WriteSettingsINI(files, s, {}));
    GlobalSettings read = defaults();
    ASSERT_TRUE(*readSettingsIni(files, read));
    // The read keeps the sealed text as it stood in the file beside the opened password. The write
    // below falls back on it when sealing fails.
    const std::string sealed = read.EmailPasswordSeal.stored;
    ASSERT_FALSE(sealed.empty());

    // By default permissions() replaces the whole mode, so group read is the only bit left and the
    // owner's own access is gone.
    std::filesystem::permissions(passwords.keyFile(), std::filesystem::perms::group_read);  // refused from now on
    read.EmailPassword = "changed secret";
    read.InactivityMins = 12;
    // 2026-12-18, issue 33: the save reported success although the new password was not saved.
    const auto saved = WriteSettingsINI(files, read, {});
    // The result is a failure although the file has been written: the other settings are saved,
    // and the caller learns that the password is not.
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().message.find("EmailPassword: the password cannot be sealed"), std::string::npos)
        << saved.error().message;
    // The message names the setting but must not quote the password.
    EXPECT_EQ(saved.error().message.find("changed secret"), std::string::npos);
    const std::string written = test::TempDir::read(program / "SETTINGS.INI");
    EXPECT_NE(written.find("InactivityMins= 12\r\n"), std::string::npos);
    EXPECT_NE(written.find("EmailPassword=" + sealed + "\r\n"), std::string::npos) << "the previous stored form";
    // "secret" is also part of "changed secret", so one search covers both the old and the new
    // password.
    EXPECT_FALSE(anyFileHolds("secret"));
    EXPECT_NE(programLog().find("SETTINGS.INI EmailPassword: the password cannot be sealed (The machine key"),
        std::string::npos)
        << programLog();
}

// 2026-12-17, issue 13: a sealed password that did not open was used as the clear password.
TEST_F(SettingsIniTest, APasswordThatCannotBeOpenedIsNeverUsedAndIsWrittenBackUnchanged)
{
    test::TempDir elsewhere;
    // This password is sealed with the key of another folder, so the key in the machine folder
    // cannot open it. It has the right form but is of no use here.
    const std::string sealed = *platform::PasswordProtection(elsewhere.path()).protect("web secret");
    program.write("SETTINGS.INI", "[Ostrel Settings]\r\nWebPassword=" + sealed + "\r\nInactivityMins=12\r\n");
    GlobalSettings s = defaults();
    ASSERT_TRUE(*readSettingsIni(files, s));
    EXPECT_EQ(s.WebPassword, "") << "unavailable, never the sealed text";
    EXPECT_EQ(s.InactivityMins, 12);
    const std::string logged = programLog();
    EXPECT_NE(logged.find("SETTINGS.INI WebPassword: the stored password cannot be opened"), std::string::npos)
        << logged;
    // The log names the setting and leaves out even the sealed text.
    EXPECT_EQ(logged.find(sealed), std::string::npos);

    // The password in the table is still empty, yet the write must not take that as a wish to
    // clear it: the stored text goes back as it was.
    ASSERT_TRUE(WriteSettingsINI(files, s, {}));
    EXPECT_NE(test::TempDir::read(program / "SETTINGS.INI").find("WebPassword=" + sealed + "\r\n"), std::string::npos);
}

TEST_F(SettingsIniTest, ExceptionTypesFileCases)
{
    struct Case {
        const char* name;
        std::string body;
        std::function<void(const std::vector<ExType>&)> check;
    };
    const Case cases[] = {
        {"the same number twice gives two entries",
            "[161]\r\nNumber=161\r\nValue=10\r\n[161]\r\nNumber=161\r\nValue=20\r\n",
            [](const std::vector<ExType>& t) {
                ASSERT_EQ(t.size(), 2u);
                // The lookup returns a position that starts at 1, hence the - 1. With two entries
                // of the same number the first one is found, so the value is 10 and not 20.
                EXPECT_EQ(t[size_t(FindExceptionType(t, 161) - 1)].Value, Variant(10.0));
            }},
        {"a file without types gives none", "[Exception Types]\r\n",
            [](const std::vector<ExType>& t) { EXPECT_TRUE(t.empty()); }},
        {"values: numbers, texts and empty",
            "Number=1\r\nValue= 12.5\r\nNumber=2\r\nValue=many\r\nNumber=3\r\nValue=\r\nEventLevel= 2\r\n",
            [](const std::vector<ExType>& t) {
                ASSERT_EQ(t.size(), 3u);
                EXPECT_EQ(t[0].Value, Variant(12.5));
                EXPECT_EQ(t[1].Value, Variant("many"));
                EXPECT_EQ(t[2].Value, Variant(""));
                // A key belongs to the type of the last Number line before it, so EventLevel
                // reaches the third type and the first keeps 0.
                EXPECT_EQ(t[2].EventLevel, 2);
                EXPECT_EQ(t[0].EventLevel, 0);
            }},
        {"a comma in a description", "Number=5\r\nDescription=one, two\r\nRunProgram=True\r\nRun=/bin/x a,b\r\n",
            [](const std::vector<ExType>& t) {
                EXPECT_EQ(t[0].Description, "one, two");
                EXPECT_TRUE(t[0].RunProgram);
                EXPECT_EQ(t[0].Run, "/bin/x a,b");
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        program.write("EXTYPES.INI", c.body);
        std::vector<ExType> types;
        ASSERT_TRUE(*readExTypesIni(files, types));
        c.check(types);
    }
}

// 2026-12-17, issue 13: after a refused Number line the type's keys landed on the type before it
// (type 110 took another type's program to run); a section line without "]" was read as any other.
TEST_F(SettingsIniTest, KeysOfARefusedTypeNumberOrSectionAreSkippedAndLogged)
{
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::pair<int16_t, std::string>> types;  // number and program, file order
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        {"a number out of range",
            "[Exception Types]\r\n[110]\r\nNumber=110\r\nRun=/bin/true\r\n\r\n[99999]\r\nNumber=99999\r\n"
            "RunProgram=True\r\nRun=/tmp/evil\r\n[120]\r\nRaise=True\r\nNumber=120\r\nRun=/bin/false\r\n",
            {{110, "/bin/true"}, {120, "/bin/false"}},
            {"line 7 skipped", "line 8 skipped", "line 9 skipped", "line 11 skipped"}},
        {"a section without its closing bracket",
            "[Exception Types]\r\n[110]\r\nNumber=110\r\nRun=/bin/true\r\n\r\n[120\r\nNumber=120\r\n"
            "RunProgram=True\r\nRun=/tmp/evil\r\n[130]\r\nNumber=130\r\n",
            {{110, "/bin/true"}, {130, ""}},
            {"line 6 skipped (no closing bracket; its keys are skipped): [120",
                "line 7 skipped (in the section refused at line 6): Number=120",
                "line 8 skipped (in the section refused at line 6): RunProgram=True",
                "line 9 skipped (in the section refused at line 6): Run=/tmp/evil"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(data / "QVM.LOG");
        program.write("EXTYPES.INI", c.body);
        std::vector<ExType> types;
        ASSERT_TRUE(*readExTypesIni(files, types));
        std::vector<std::pair<int16_t, std::string>> read;
        for (const ExType& type : types) {
            read.emplace_back(type.Number, type.Run);
            // RunProgram=True stands only under the refused types, so a type that has it set took
            // a key that was not its own.
            EXPECT_FALSE(type.RunProgram) << type.Number;
        }
        EXPECT_EQ(read, c.types);
        const std::string logged = programLog();
        for (const std::string& line : c.logged)
            EXPECT_NE(logged.find("EXTYPES.INI " + line), std::string::npos) << line << "\n" << logged;
    }
}

// 2026-12-17, issue 13: a CR-only SETTINGS.INI fell back to every default, a CR-only EXTYPES.INI
// was rewritten with no types, and a file of nothing readable was written over.
TEST_F(SettingsIniTest, CrOnlyFilesAreReadAndUnreadableOnesAreKept)
{
    // With a carriage return as the sole line end, a reader that waits for a line feed would see
    // one long line and find no key in it.
    program.write("SETTINGS.INI", "[Ostrel Settings]\rInactivityMins=7\rWebAccessPort= 9000\rExtension1=php\r");
    program.write("EXTYPES.INI", "[Exception Types]\r[110]\rNumber=110\rRaise=True\r\r");
    GlobalSettings s = defaults();
    std::vector<ExType> types;
    LookupLists lists;
    ReadSettingsINI(files, s, types, lists);
    EXPECT_EQ(s.InactivityMins, 7);
    EXPECT_EQ(s.WebAccessPort, 9000);
    EXPECT_EQ(s.PageExtensions, std::vector<std::string>{"php"});
    ASSERT_EQ(types.size(), 1u);
    EXPECT_TRUE(types[0].Raise);

    const std::string unreadable = "\x89PNG not settings at all";
    program.write("EXTYPES.INI", unreadable);
    types.clear();
    // The read itself succeeds because the file exists, but it yields no types. The write must
    // then refuse, since the empty table would replace content the program did not understand.
    ASSERT_TRUE(*readExTypesIni(files, types));
    EXPECT_FALSE(WriteSettingsINI(files, s, types));
    EXPECT_EQ(test::TempDir::read(program / "EXTYPES.INI"), unreadable);
    EXPECT_NE(programLog().find("EXTYPES.INI holds no exception types this program can read"), std::string::npos);

    program.write("EXTYPES.INI", "[Exception Types]\r\n\r\n");  // written for an empty table
    // The case starts over with a new SettingsFiles object. A file holding just its section line
    // is a valid empty table, so writing over it is allowed.
    SettingsFiles fresh(program.path(), "Ostrel", passwords, log);
    ASSERT_TRUE(*readExTypesIni(fresh, types));
    EXPECT_TRUE(WriteSettingsINI(fresh, s, types));
}

// 2026-12-17, issue 13: a control character at an extension's edge made the entry vanish.
TEST_F(SettingsIniTest, AnExtensionOfAControlCharacterKeepsItsPlace)
{
    GlobalSettings s = defaults();
    s.PageExtensions = {"htm", "\x01", "php"};
    ASSERT_TRUE(WriteSettingsINI(files, s, {}));
    GlobalSettings read = defaults();
    ASSERT_TRUE(*readSettingsIni(files, read));
    // The control character is written as "?", so the entry is not empty when it is read back and
    // "php" stays third.
    EXPECT_EQ(read.PageExtensions, (std::vector<std::string>{"htm", "?", "php"}));
}

TEST_F(SettingsIniTest, SearchEnginesFileReplacesTheBuiltInRows)
{
    std::vector<SearchEngine> engines = builtInSearchEngines();
    ASSERT_EQ(engines.size(), 26u);
    // A missing file is reported as false and leaves the rows as they were, so the caller keeps
    // its built-in engines.
    EXPECT_FALSE(*readSearchEngines(data / "Search engines.txt", engines, log));
    EXPECT_EQ(engines.size(), 26u);

    std::string body = "Empty,\r\nNo comma here\r\n\r\nGoogle,.google.,extra\r\n";
    for (int i = 0; i < 60; ++i)
        body += "Engine " + std::to_string(i) + ",.e" + std::to_string(i) + ".\r\n";
    data.write("Search engines.txt", body);
    ASSERT_TRUE(*readSearchEngines(data / "Search engines.txt", engines, log));
    // The file has 61 usable rows: Google and 60 numbered engines. The table stops at 50, and with
    // Google at index 0 the last row, index 49, is Engine 48. "Empty," adds no row, and the third
    // field of the Google line is dropped.
    ASSERT_EQ(engines.size(), 50u);
    EXPECT_EQ(engines[0], (SearchEngine{"Google", ".google."}));
    EXPECT_EQ(engines[49].Name, "Engine 48");
    EXPECT_NE(programLog().find("Search engines.txt line 2 skipped"), std::string::npos);
}

TEST_F(SettingsIniTest, CountryCodesAreFittedToTwoCharacters)
{
    data.write("Countries.txt", "DEU,Germany\r\nX,Nowhere\r\nfr,France,the Republic\r\nbad line\r\nGB,United Kingdom");
    std::vector<CountryEntry> countries;
    ASSERT_TRUE(*readCountries(data / "Countries.txt", countries, log));
    // A longer code is cut ("DEU" to "DE") and a shorter one is filled with a blank ("X" to "X ");
    // the case of the letters stays. The last line counts although no line break follows it.
    EXPECT_EQ(countries,
        (std::vector<CountryEntry>{{"DE", "Germany"}, {"X ", "Nowhere"}, {"fr", "France"}, {"GB", "United Kingdom"}}));
    EXPECT_NE(programLog().find("Countries.txt line 4 skipped (no comma in the line): bad line"), std::string::npos);
}

namespace {

// The settings a companion program reads from SETTINGS.INI with a key map of its own.
struct ArchiveSettings {
    // These starting values differ from what the file holds, so the test can tell a value that was
    // read from one left alone.
    std::string DataFolder = "/default/";
    int16_t MinimumAge = 0;
};

// An entry ties a key name to a member, and the member's type sets the range: MinimumAge has 16
// bits, so 32767 is its largest value. The folder entry asks for plain text, while the second
// entry uses the default way of reading.
constexpr IniKey<ArchiveSettings> ARCHIVE_KEYS[] = {
    {"DDFPath", &ArchiveSettings::DataFolder, IniRead::Text},
    {"AutoArchiveDays", &ArchiveSettings::MinimumAge},
};

}  // namespace

TEST_F(SettingsIniTest, AnotherProgramReadsTheSameFileWithItsOwnKeyMap)
{
    program.write("SETTINGS.INI",
        "[Ostrel Settings]\r\nDDFPath=/mnt/data/\r\nReverseDNS=nonsense\r\n"
        "AutoArchiveDays=45\r\nAutoArchiveDays=99999\r\n");
    ArchiveSettings s;
    // The reader hands over one line at a time. An error returned from here is logged with its
    // line number and the reading goes on.
    auto read = IniFile::read(files.settingsIni(), IniFile::Values::Unchanged, log, [&](const IniLine& line) {
        if (line.section)
            return values::Result<void>();
        // An unknown key is not an error, so the value of the result is dropped and just a real
        // error is passed on. That keeps ReverseDNS=nonsense out of the log.
        auto known = applyIniKey(ARCHIVE_KEYS, s, line);
        return known ? values::Result<void>() : values::Result<void>(known.error());
    });
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(s.DataFolder, "/mnt/data/");
    // 45 is stored first; 99999 is then refused as too large and leaves it untouched.
    EXPECT_EQ(s.MinimumAge, 45);
    // Keys outside the map are not its business; its own bad line is logged.
    EXPECT_EQ(programLog().find("ReverseDNS"), std::string::npos);
    EXPECT_NE(programLog().find("line 5 skipped (Overflow): AutoArchiveDays=99999"), std::string::npos);
}
