// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/XdgUrlOpener.h"
#include "platform/fakes/RecordingProcessLauncher.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace ostrel::platform;

TEST(UrlOpener, OnlyAbsoluteHttpAndHttpsAddressesAreWebAddresses)
{
    struct Case {
        const char* text;
        bool web;
    };
    const Case cases[] = {
        {"http://www.example.com/", true},
        {"https://www.example.com/search?q=a+b&x=1", true},
        {"HTTP://WWW.EXAMPLE.COM", true},
        {"http://10.0.0.1:8004/", true},
        {"file:///etc/passwd", false},
        {"FILE:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"JavaScript:openUIWindow('?PREVIOUS')", false},
        {"/etc/passwd", false},
        {"../secret.txt", false},
        {"C:\\Windows\\notepad.exe", false},
        {"www.example.com", false},
        {"mailto:a@example.com", false},
        {"ftp://ftp.example.com/", false},
        {"http:/www.example.com", false},
        {"http://", false},
        {"http:///etc/passwd", false},
        {"https://?x", false},
        {"http://www.example.com/a b", false},
        {" http://www.example.com/", false},
        {"http://www.example.com/\n--help", false},
        {"-http://www.example.com/", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isWebAddress(c.text), c.web) << c.text;
}

TEST(UrlOpener, XdgOpenerStartsXdgOpenWithTheAddressAsItsOnlyArgument)
{
    RecordingProcessLauncher launcher;
    XdgUrlOpener opener(launcher);
    // The recording launcher keeps the request instead of starting a program, so the test needs no
    // browser or desktop.
    ASSERT_TRUE(opener.openWebAddress("https://www.example.com/a?b=1;c"));
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].program, "xdg-open");
    // The question mark and semicolon stay inside one argument; nothing is quoted or split for a
    // shell.
    EXPECT_EQ(launcher.started[0].arguments, std::vector<std::string>{"https://www.example.com/a?b=1;c"});
    EXPECT_TRUE(launcher.started[0].environment.empty());
}

TEST(UrlOpener, XdgOpenerRefusesOtherTextAndStartsNothing)
{
    RecordingProcessLauncher launcher;
    XdgUrlOpener opener(launcher);
    // The last entries show that a path or a bare file name is refused here as well, even though
    // local files can be opened through openLocalFile.
    for (const char* text : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "notes.txt", ""}) {
        auto r = opener.openWebAddress(text);
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error().code, ERR_REFUSED_ADDRESS);
    }
    // The address is checked before the launcher is called, so a refusal leaves no request behind.
    EXPECT_TRUE(launcher.started.empty());
}

TEST(UrlOpener, LocalFilesMustBeAbsoluteAndExist)
{
    ostrel::test::TempDir dir;
    const auto page = dir.write("help/Options.htm", "<html></html>");
    RecordingProcessLauncher launcher;
    XdgUrlOpener opener(launcher);

    EXPECT_TRUE(opener.openLocalFile(page));
    EXPECT_FALSE(opener.openLocalFile(dir / "help/Missing.htm"));
    // A file of this relative name does exist under the temporary folder, but the path is refused
    // because what it means would depend on the current folder.
    EXPECT_FALSE(opener.openLocalFile("help/Options.htm"));
    EXPECT_FALSE(opener.openLocalFile(dir / "help"));  // a folder
    // One request after four calls shows that the three refused paths never reached the launcher.
    ASSERT_EQ(launcher.started.size(), 1u);
    // The file is passed as a plain path, not turned into a file: address.
    EXPECT_EQ(launcher.started[0].arguments, std::vector<std::string>{page.string()});
}

TEST(UrlOpener, LauncherFailureComesBack)
{
    RecordingProcessLauncher launcher;
    // The fake returns this error from its start call. The address used below is valid, so the
    // failure can only come from the launcher, and its code must reach the caller unchanged.
    launcher.failWith = ostrel::values::Error{ERR_FILE_NOT_FOUND, "No such file or directory: xdg-open"};
    XdgUrlOpener opener(launcher);
    auto r = opener.openWebAddress("http://www.example.com/");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, ERR_FILE_NOT_FOUND);
}
