// SPDX-License-Identifier: GPL-3.0-or-later
// The companion commands of the running monitor, as processes: the viewer started beside it
// while it goes on, the rebuild utility started after the sites file is written and the monitor
// ending, and both refused to a service. The monitor runs with its window on the offscreen
// platform (monitor_command_driver), which clicks the tools.
#include "MonitorFolders.h"

#include "tests/support/SyslogSink.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ostrel;
using test::MonitorFolders;

namespace {

/// The process id of a child of `parent` whose name is `name`; 0 when there is none.
pid_t childNamed(qint64 parent, const std::string& name)
{
    // Looks through the process table once. In /proc a process is a directory with a numeric name,
    // so an entry holding any other character is no process.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process may end between the listing and this read. The line then stays empty, no
        // parenthesis is found in it and the entry is skipped.
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // "pid (name) state ppid ..."; the name may hold blanks, the last ")" ends it.
        const size_t open = stat.find('(');
        const size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        // Two characters past the last ")" the state begins. In "41 (OTView) S 7" open is 3 and
        // close is 10, so the rest starts at 12 with "S 7" and the name is the 6 characters from
        // 4.
        std::istringstream rest(stat.substr(close + 2));
        std::string state;
        qint64 ppid = 0;
        rest >> state >> ppid;
        // A child that has ended but is not yet reaped still stands in /proc with state Z; it
        // doesn't count as running. The kernel cuts the name in stat to 15 characters, so a longer
        // `name` could not match.
        if (ppid == parent && state != "Z" && stat.substr(open + 1, close - open - 1) == name)
            return pid_t(std::stol(pid));
    }
    return 0;
}

// Asks childNamed again every 50 ms, 200 times, so gives up after about ten seconds and returns 0.
pid_t waitForChild(qint64 parent, const std::string& name)
{
    for (int i = 0; i < 200; ++i) {
        if (const pid_t pid = childNamed(parent, name))
            return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

// Gathers the driver's output until "clicked" has come, waiting at most about 20 seconds (40 times
// 500 ms). The pieces are joined because a word may arrive split over two reads. The driver prints
// its window lines before "clicked", so `said` holds them all; it is left untouched on failure.
// What is read here is gone from the process's buffer.
bool waitForClicks(QProcess& monitor, QByteArray* said = nullptr)
{
    QByteArray out;
    for (int i = 0; i < 40; ++i) {
        out += monitor.readAllStandardOutput();
        if (out.contains("clicked")) {
            if (said)
                *said = out;
            return true;
        }
        monitor.waitForReadyRead(500);
    }
    return false;
}

/// The stand-in rebuild utility: notes how many arguments it got and the sites file it found.
void writeRebuildStandIn(const MonitorFolders& folders)
{
    // The order in the script matters: the sites file is copied first, and the count of arguments
    // is written under another name and then moved. Once rebuild-arguments exists it is whole and
    // the copy is finished, so a test need wait for that one file only.
    const std::filesystem::path script = folders.root.write("home/otDBCreate",
        "#!/bin/sh\n"
        "cp \"$OSTREL_HOME/OSTREL.INI\" \"$OSTREL_HOME/rebuild-saw.ini\"\n"
        "echo \"$#\" > \"$OSTREL_HOME/rebuild-arguments.tmp\"\n"
        "mv \"$OSTREL_HOME/rebuild-arguments.tmp\" \"$OSTREL_HOME/rebuild-arguments\"\n");
    ::chmod(script.c_str(), 0755);
}

// One site without a Paused key, so a Paused line found later was written by the monitor.
void writeSite(const MonitorFolders& folders)
{
    std::filesystem::create_directories(folders.root / "logs");
    folders.root.write("home/OSTREL.INI",
        "[Shop]\nType=2\nFolder=" + (folders.root / "logs").string() + "\nDomain=shop.example.com\nFrequency=30\n");
}

// Waits up to about ten seconds, and the last look decides. Only existence is checked, so the file
// must appear under its name complete.
bool waitForFile(const std::filesystem::path& file)
{
    for (int i = 0; i < 200 && !std::filesystem::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return std::filesystem::exists(file);
}

}  // namespace

TEST(MonitorCommandsProgram, TheViewerStartsBesideTheMonitorWhichGoesOn)
{
    MonitorFolders folders;
    std::filesystem::create_symlink(OSTREL_VIEWER, folders.home / "OTView");
    QProcess monitor;
    folders.start(monitor, {"miDBView"}, {}, OSTREL_COMMAND_DRIVER);
    ASSERT_TRUE(waitForClicks(monitor));
    const pid_t viewer = waitForChild(monitor.processId(), "OTView");
    ASSERT_NE(viewer, 0) << "the built viewer runs as the monitor's child";
    // The exe link in /proc names the real file behind the symlink, hence the canonical path on
    // the other side.
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(viewer) + "/exe"),
        std::filesystem::canonical(OSTREL_VIEWER));
    EXPECT_EQ(monitor.state(), QProcess::Running);
    // Must be looked at before the monitor is told to terminate, while it should still be running.
    EXPECT_FALSE(folders.logHas("End of session"));

    ::kill(viewer, SIGTERM);
    monitor.terminate();
    ASSERT_TRUE(monitor.waitForFinished(20'000));
    EXPECT_EQ(monitor.exitCode(), 0);
}

TEST(MonitorCommandsProgram, TheRebuildUtilityFindsTheSitesWrittenAndTheMonitorEnds)
{
    MonitorFolders folders;
    writeSite(folders);
    writeRebuildStandIn(folders);
    QProcess monitor;
    // Pausing the site changes the sites as the monitor holds them; the utility must see that.
    folders.start(monitor, {"miStop", "miOTDB"}, {}, OSTREL_COMMAND_DRIVER);
    // Nothing here asks the monitor to stop: the clicked command itself must end it.
    ASSERT_TRUE(monitor.waitForFinished(30'000));
    EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(monitor.exitCode(), 0);
    EXPECT_TRUE(folders.logHas("End of session"));

    // The utility runs on its own and may still be at work when the monitor has gone, so its file
    // is waited for.
    ASSERT_TRUE(waitForFile(folders.home / "rebuild-arguments"));
    EXPECT_EQ(test::TempDir::read(folders.home / "rebuild-arguments"), "0\n") << "started with no arguments";
    const std::string saw = test::TempDir::read(folders.home / "rebuild-saw.ini");
    EXPECT_NE(saw.find("[Shop]"), std::string::npos) << saw;
    EXPECT_NE(saw.find("Paused=True"), std::string::npos) << saw;
}

TEST(MonitorCommandsProgram, ACommandThatEndsTheMonitorWhileAStartUpBoxWaitsEndsIt)
{
    // The web access's port taken: its failure box is open when the driver clicks. Taken by
    // another program already is as good.
    const int holder = ::socket(AF_INET6, SOCK_STREAM, 0);
    ASSERT_GE(holder, 0);
    // Zeroed, the address is the IPv6 wildcard, which by Linux's default takes the port for IPv4
    // too.
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_port = htons(8004);
    if (::bind(holder, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0) {
        ASSERT_EQ(::listen(holder, 1), 0);
    }
    MonitorFolders folders;
    writeSite(folders);
    writeRebuildStandIn(folders);
    QProcess monitor;
    folders.start(monitor, {"miOTDB"}, {}, OSTREL_COMMAND_DRIVER);
    // Kept in a variable so that the socket is closed before a failed assertion can leave the
    // test.
    const bool ended = monitor.waitForFinished(30'000);
    ::close(holder);
    ASSERT_TRUE(ended);
    EXPECT_EQ(monitor.exitCode(), 0);
    // Exactly one: the end must not be run through a second time when the box's own event loop
    // unwinds.
    EXPECT_EQ(folders.logCount("End of session"), 1);
    EXPECT_TRUE(waitForFile(folders.home / "rebuild-arguments"));
}

TEST(MonitorCommandsProgram, AServiceStartsNeitherTheViewerNorTheRebuild)
{
    MonitorFolders folders;
    // The rebuild script and the viewer are both put in place, so that neither can be absent
    // merely because its program was not found.
    writeSite(folders);
    writeRebuildStandIn(folders);
    std::filesystem::create_symlink(OSTREL_VIEWER, folders.home / "OTView");
    test::SyslogSink notify((folders.root / "notify").string());
    test::SyslogSink eventLog((folders.root / "log").string());
    QProcessEnvironment environment;
    environment.insert("NOTIFY_SOCKET", QString::fromStdString(notify.path()));
    environment.insert("OSTREL_SYSLOG_SOCKET", QString::fromStdString(eventLog.path()));
    QProcess monitor;
    folders.start(monitor, {"--service", "miDBView", "miOTDB"}, environment, OSTREL_COMMAND_DRIVER);
    ASSERT_TRUE(waitForClicks(monitor));
    EXPECT_EQ(monitor.state(), QProcess::Running);
    // A single look is enough, as "clicked" is printed after both commands have returned.
    EXPECT_EQ(childNamed(monitor.processId(), "OTView"), 0);
    EXPECT_EQ(childNamed(monitor.processId(), "otDBCreate"), 0);
    EXPECT_FALSE(std::filesystem::exists(folders.home / "rebuild-arguments"));
    EXPECT_FALSE(folders.logHas("End of session"));

    monitor.terminate();
    ASSERT_TRUE(monitor.waitForFinished(20'000));
    EXPECT_EQ(monitor.exitCode(), 0);
    // Looked at again after the end, since a rebuild started during shut-down would show only now.
    EXPECT_FALSE(std::filesystem::exists(folders.home / "rebuild-arguments"));
}

TEST(MonitorCommandsProgram, TheNetworkToolsOpenTheirWindows)
{
    MonitorFolders folders;
    writeSite(folders);
    QProcess monitor;
    folders.start(monitor, {"miWhois", "miTracert", "miPing"}, {}, OSTREL_COMMAND_DRIVER);
    QByteArray said;
    ASSERT_TRUE(waitForClicks(monitor, &said));
    // Only the start of this caption is compared; the two below include the line's end, so their
    // captions must match whole.
    EXPECT_TRUE(said.contains("window frmWhoIs\tWho Is: ")) << said.toStdString();
    EXPECT_TRUE(said.contains("window frmTracert\tTrace Route\n")) << said.toStdString();
    EXPECT_TRUE(said.contains("window frmPing\tPing\n")) << said.toStdString();
    monitor.terminate();
    ASSERT_TRUE(monitor.waitForFinished(20'000));
    EXPECT_EQ(monitor.exitCode(), 0);
}

// 2026-12-18, issue 42: Options asked for twice shows the one options window.
TEST(MonitorCommandsProgram, OptionsOpensOneOptionsWindow)
{
    MonitorFolders folders;
    writeSite(folders);
    QProcess monitor;
    folders.start(monitor, {"miOptions", "miOptions"}, {}, OSTREL_COMMAND_DRIVER);
    QByteArray said;
    ASSERT_TRUE(waitForClicks(monitor, &said));
    // The driver prints a line for each visible top-level window, so a second options window would
    // make this 2.
    EXPECT_EQ(said.count("window frmSettings\tOptions\n"), 1) << said.toStdString();
    monitor.terminate();
    ASSERT_TRUE(monitor.waitForFinished(20'000));
    EXPECT_EQ(monitor.exitCode(), 0);
}
