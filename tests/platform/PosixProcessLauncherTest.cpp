// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PosixProcessLauncher.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sys/wait.h>
#include <thread>

using namespace ostrel::platform;
using namespace std::chrono_literals;

namespace {

/// A small script that writes its arguments, one per line, then two variables and its folder.
std::filesystem::path writeReporter(const ostrel::test::TempDir& dir)
{
    // The first argument is the output path and is shifted away before the rest are listed. The
    // unusual exit code 3 shows that the script's own status comes back and not just a plain
    // success.
    const auto script = dir.write("report.sh",
        "#!/bin/sh\n"
        "out=\"$1\"; shift\n"
        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out\"\n"
        "printf 'ip=%s\\n' \"$ostrelIPAddress\" >> \"$out\"\n"
        "printf 'home=%s\\n' \"$OSTREL_HOME\" >> \"$out\"\n"
        "printf 'pwd=%s\\n' \"$(pwd)\" >> \"$out\"\n"
        "exit 3\n");
    // The launcher is given the script itself as the program, so the file needs its execute bit.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
}

/// True when the process no longer exists, not even as a zombie.
bool gone(int pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

TEST(PosixProcessLauncher, ChildGetsArgumentsAsTheyAreAndItsOwnEnvironment)
{
    ostrel::test::TempDir dir;
    const auto script = writeReporter(dir);
    const auto out = dir / "out.txt";
    // OSTREL_HOME must be set before this test runs, because a string cannot be made from a null
    // pointer. The copy is compared again at the end.
    const std::string homeBefore = std::getenv("OSTREL_HOME");
    ASSERT_EQ(std::getenv("ostrelIPAddress"), nullptr);

    PosixProcessLauncher launcher;
    LaunchRequest request;
    request.program = script.string();
    // A shell would split, run, unquote or drop these. Each must arrive as one argument, and the
    // empty one must still show up as an empty line.
    request.arguments = {out.string(), "two words", "$(touch pwned); rm -rf x", "'\"quoted\"'", ""};
    // The first entry adds a variable the parent lacks; the second overrides one it has.
    request.environment = {{"ostrelIPAddress", "10.1.2.3"}, {"OSTREL_HOME", "/child/home"}};
    request.workingFolder = dir.path().string();
    auto pid = launcher.start(request);
    ASSERT_TRUE(pid) << pid.error().message;

    // Waiting comes before reading the output, since the script may still be writing until it has
    // exited.
    EXPECT_EQ(launcher.waitForExit(*pid, 10s), 3);
    // clang-format off
    EXPECT_EQ(ostrel::test::TempDir::read(out), "two words\n"
                                                "$(touch pwned); rm -rf x\n"
                                                "'\"quoted\"'\n"
                                                "\n"
                                                "ip=10.1.2.3\n"
                                                "home=/child/home\n"
                                                "pwd=" + dir.path().string() + "\n");
    // clang-format on
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    EXPECT_EQ(std::getenv("ostrelIPAddress"), nullptr);
    EXPECT_EQ(std::getenv("OSTREL_HOME"), homeBefore);
    // A zombie still answers signal 0, so this passes only if waitForExit has also collected the
    // child.
    EXPECT_TRUE(gone(*pid));
}

TEST(PosixProcessLauncher, ChildrenNobodyWaitsForAreReaped)
{
    PosixProcessLauncher launcher;
    auto pid = launcher.start({"true", {}, {}, {}});  // found in PATH
    ASSERT_TRUE(pid) << pid.error().message;
    // Nobody calls waitForExit here, as the child must be collected without it. The loop polls for
    // up to 500 times 10 ms, about 5 seconds, and stops early once the count drops to zero.
    for (int i = 0; i < 500 && launcher.runningCount() > 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(launcher.runningCount(), 0u);
    EXPECT_TRUE(gone(*pid)) << "left as a zombie";
    // Already reaped: waitpid has nothing left to collect.
    EXPECT_EQ(::waitpid(*pid, nullptr, WNOHANG), -1);
}

TEST(PosixProcessLauncher, ChildOutlivingTheLauncherIsStillReaped)
{
    int pid = 0;
    {
        // The launcher is destroyed at the end of this block while the 0.2 second sleep is
        // normally still running, so collecting the child must not depend on the launcher's
        // lifetime.
        PosixProcessLauncher launcher;
        auto started = launcher.start({"/bin/sleep", {"0.2"}, {}, {}});
        ASSERT_TRUE(started);
        pid = *started;
    }
    for (int i = 0; i < 500 && !gone(pid); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(gone(pid));
}

TEST(PosixProcessLauncher, SignalEndIsReportedAs128PlusTheSignal)
{
    PosixProcessLauncher launcher;
    auto pid = launcher.start({"/bin/sleep", {"30"}, {}, {}});
    ASSERT_TRUE(pid);
    // Running out of time gives an empty result and leaves the child alive; the signal sent next
    // is what ends it.
    EXPECT_EQ(launcher.waitForExit(*pid, 50ms), std::nullopt);  // still running
    ::kill(*pid, SIGTERM);
    // SIGTERM is 15 on Linux, so the expected value is 143, the same convention shells use.
    EXPECT_EQ(launcher.waitForExit(*pid, 10s), 128 + SIGTERM);
    EXPECT_EQ(launcher.waitForExit(*pid, 10ms), std::nullopt);  // handed out once
}

TEST(PosixProcessLauncher, BadRequestsFailWithAReason)
{
    ostrel::test::TempDir dir;
    PosixProcessLauncher launcher;
    struct Case {
        LaunchRequest request;
        int code;
    };
    // Each request lists program, arguments, environment and working folder in that order. The
    // environment names are refused because entries are stored as NAME=value: "A=B" set to "x"
    // would read back as A with the value "B=x".
    const Case cases[] = {
        {{(dir / "missing").string(), {}, {}, {}}, ERR_FILE_NOT_FOUND},
        {{"ostrel-no-such-program", {}, {}, {}}, ERR_FILE_NOT_FOUND},
        {{"", {}, {}, {}}, ERR_BAD_CALL},
        {{"/bin/true", {}, {{"A=B", "x"}}, {}}, ERR_BAD_CALL},
        {{"/bin/true", {}, {{"", "x"}}, {}}, ERR_BAD_CALL},
        {{dir.path().string(), {}, {}, {}}, ERR_PATH_ACCESS},  // a folder is not a program
        {{"/bin/true", {}, {}, (dir / "gone").string()}, ERR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        auto r = launcher.start(c.request);
        ASSERT_FALSE(r) << c.request.program;
        EXPECT_EQ(r.error().code, c.code) << c.request.program << ": " << r.error().message;
        EXPECT_FALSE(r.error().message.empty());
    }
    // A start that failed must not leave a child behind in the count.
    EXPECT_EQ(launcher.runningCount(), 0u);
}
