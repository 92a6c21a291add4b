// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SharedHelpers.h"
#include "platform/XdgUrlOpener.h"
#include "platform/fakes/RecordingProcessLauncher.h"
#include "platform/fakes/RecordingUrlOpener.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::core;

// Checks the shared helper functions, mostly with tables of inputs and expected results and
// otherwise with short step-by-step cases in a temporary folder. The helpers that open pages take
// their opener as an argument. A test passes either a recording opener, which shows the file that
// was asked for, or the XDG opener on a recording launcher, which shows the process that would
// have been started. Each test builds its own state, so tests can run in any order, while the
// steps inside one test may build on each other.
TEST(SharedHelpers, ColourToHTMLReadsBlueGreenRed)
{
    struct Case {
        int32_t colour;
        const char* html;
    };
    // The lowest byte is red and the third is blue, so 0x102030 splits into 30, 20, 10 and gives
    // "#302010". Short values are padded to six digits, as 0x5 shows. Zero gives an empty text,
    // not "#000000".
    const Case cases[] = {
        {0x0, ""},
        {0xFF, "#FF0000"},
        {0xFF00, "#00FF00"},
        {0xFF0000, "#0000FF"},
        {0x102030, "#302010"},
        {0x5, "#050000"},
        {0xABC, "#BC0A00"},
        {0xFFFFFF, "#FFFFFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColourToHTML(c.colour), c.html) << std::hex << c.colour;
}

TEST(SharedHelpers, BubbleSortStringArraySortsByByteValue)
{
    struct Case {
        std::vector<std::string> in;
        std::vector<std::string> out;
    };
    // clang-format off
    const Case cases[] = {
        {{"b", "B", "a"}, {"B", "a", "b"}},
        {{"only"}, {"only"}},
        {{}, {}},
        {{"ex240102.log", "ex240101.log", "EX240103.log", "ex240101.log"},
         {"EX240103.log", "ex240101.log", "ex240101.log", "ex240102.log"}},
        {{"\xC3\xA9", "z", "a"}, {"a", "z", "\xC3\xA9"}},  // bytes above 0x7F sort after ASCII
    };
    // clang-format on
    for (auto c : cases) {
        // Sorts in place, which is why the loop copies each case out of the const table.
        // Duplicates are kept, and capitals come before small letters because their byte values
        // are lower.
        BubbleSortStringArray(c.in);
        EXPECT_EQ(c.in, c.out);
    }
}

TEST(SharedHelpers, EnsureFolderCreatesOneLevelAndNeverMovesTheWorkingFolder)
{
    test::TempDir dir;
    // The working folder belongs to the whole process, so it is compared at the end, after the
    // calls that succeed and the ones that fail.
    const auto before = std::filesystem::current_path();

    EXPECT_TRUE(EnsureFolder(dir.path()));  // exists: left alone
    EXPECT_TRUE(EnsureFolder(dir / "Data"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Data"));
    EXPECT_TRUE(EnsureFolder(dir.folder() + "Data/Temp/"));  // trailing "/" as folder settings have it
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Data" / "Temp"));
    EXPECT_TRUE(EnsureFolder(dir / "Data"));  // a second time: nothing to do

    // Only the last level is ever created. With "a" absent the call fails and must not leave a
    // half-made "a" behind.
    auto missingParent = EnsureFolder(dir / "a" / "b");
    ASSERT_FALSE(missingParent);
    EXPECT_EQ(missingParent.error().code, values::ERR_PATH_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(dir / "a"));

    dir.write("Images", "a file where the folder should be");
    auto blocked = EnsureFolder(dir / "Images");
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().code, values::ERR_PATH_ACCESS);
    EXPECT_NE(blocked.error().message.find("Images"), std::string::npos);

    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST(SharedHelpers, TimeFromStringFindsTheTimeOfDay)
{
    struct Case {
        const char* text;
        int h, m, s;
    };
    // A time counts at the start of the text or after a blank, so "x10:22" finds none. PM adds
    // twelve hours (10:22PM is 22:22) and 12 AM is hour 0. An hour such as 25 rejects the time as
    // a whole instead of wrapping. A failed search gives the same result as real midnight, so a
    // caller cannot tell the two apart.
    const Case cases[] = {
        {"10:22", 10, 22, 0},
        {"10:22:05", 10, 22, 5},
        {" 9:05 ", 9, 5, 0},
        {"10:22AM", 10, 22, 0},
        {"10:22PM", 22, 22, 0},
        {"12:00 AM", 0, 0, 0},
        {"03-15-04  10:22AM", 10, 22, 0},  // DOS-style listing
        {"Mar 15 10:22", 10, 22, 0},       // Unix-style listing
        {"2024-03-15 23:59:59", 23, 59, 59},
        {"Mar 15 2004", 0, 0, 0},  // no time: midnight
        {"", 0, 0, 0},
        {"25:00", 0, 0, 0},
        {"noon", 0, 0, 0},
        {"x10:22", 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeFromString(c.text), values::Date::fromTime(c.h, c.m, c.s)) << c.text;
}

TEST(SharedHelpers, DatePlusTimeAddsAValidTimeOnly)
{
    const values::Date day = *values::Date::fromParts(2024, 2, 29);
    struct Case {
        const char* text;
        values::Date result;
    };
    // A text without a valid time returns the day unchanged, with no error to handle.
    const Case cases[] = {
        {"13:45:10", *values::Date::fromParts(2024, 2, 29, 13, 45, 10)},
        {"00:00:01", *values::Date::fromParts(2024, 2, 29, 0, 0, 1)},
        {"", day},
        {"        ", day},  // a blank field of the table
        {"99:00:00", day},
        {"abc", day},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DatePlusTime(day, c.text), c.result) << '"' << c.text << '"';
    // A new record's empty date stays the earliest date.
    EXPECT_EQ(DatePlusTime(values::Date(), "        "), values::Date());
}

TEST(SharedHelpers, OpenURLOpensWebAddressesOnly)
{
    platform::RecordingProcessLauncher launcher;
    platform::XdgUrlOpener opener(launcher);
    struct Case {
        const char* address;
        const char* opened;  // nullptr: refused, nothing started
    };
    // clang-format off
    const Case cases[] = {
        {"http://www.example.com/page.htm", "http://www.example.com/page.htm"},
        {"https://search.example.org/?q=ostrel", "https://search.example.org/?q=ostrel"},
        {"", "https://www.ostrel.example/"},  // the product's own address
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(document.cookie)", nullptr},
        {"/usr/bin/xterm", nullptr},
        {"C:\\boot.ini", nullptr},
        {"www.example.com/page.htm", nullptr},  // host and page without a scheme
    };
    // clang-format on
    for (const auto& c : cases) {
        // The launcher is shared by the cases, so the count of one below holds only if earlier
        // starts are dropped.
        launcher.started.clear();
        EXPECT_EQ(OpenURL(opener, c.address, "https://www.ostrel.example/"), c.opened != nullptr) << c.address;
        if (c.opened) {
            // Stops the test before started[0] is read from an empty list.
            ASSERT_EQ(launcher.started.size(), 1u) << c.address;
            EXPECT_EQ(launcher.started[0].arguments, std::vector<std::string>{c.opened});
        } else {
            EXPECT_TRUE(launcher.started.empty()) << c.address;
        }
    }
}

TEST(SharedHelpers, ShowHelpTrimsTheTopicAndOpensItsPage)
{
    platform::RecordingUrlOpener opener;
    std::string topic = "  Site Properties ";
    // The topic is changed in place: blanks are trimmed, then ".htm" is added, and the result
    // names the page under "help".
    ShowHelp(opener, "/opt/ostrel", false, topic);
    EXPECT_EQ(topic, "Site Properties.htm");
    EXPECT_EQ(opener.openedFiles, std::vector<std::filesystem::path>{"/opt/ostrel/help/Site Properties.htm"});
}

TEST(SharedHelpers, ShowHelpDoesNothingAsAService)
{
    platform::RecordingUrlOpener opener;
    std::string topic = " Options ";
    ShowHelp(opener, "/opt/ostrel", true, topic);
    // The blanks are still there, so a service returns before the topic is touched.
    EXPECT_EQ(topic, " Options ");
    EXPECT_TRUE(opener.openedFiles.empty());
}

TEST(SharedHelpers, ShowHelpOfAMissingPageEndsSilently)
{
    platform::RecordingProcessLauncher launcher;
    platform::XdgUrlOpener opener(launcher);
    test::TempDir program;
    program.write("help/Options.htm", "<html></html>");
    std::string missing = "Nothing";
    ShowHelp(opener, program.path(), false, missing);
    EXPECT_TRUE(launcher.started.empty());
    // The same opener does start a process for a page that exists, which shows that the empty list
    // above came from the missing file.
    std::string present = "Options";
    ShowHelp(opener, program.path(), false, present);
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].arguments[0], (program / "help" / "Options.htm").string());
}

// Checked while compiling, so the function must stay constexpr and a different value breaks the
// build.
TEST(SharedHelpers, WindowsVersionIsTheNtFamily) { static_assert(GetWindowsVersion() == 2); }
