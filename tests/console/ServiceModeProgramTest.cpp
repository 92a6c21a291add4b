// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor started as the service manager starts it: no arguments and a notification socket
// (a datagram socket of the test's own in place of systemd's), its event log on another. Pause,
// continue and stop arrive as signals, as `systemctl kill` and `systemctl stop` send them.
#include "MonitorFolders.h"

#include "tests/support/SyslogSink.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

using namespace ostrel;
using test::MonitorFolders;
using test::SyslogSink;

namespace {

/// The registry value ServiceRunning as the machine store holds it, "" when it is not there.
std::string serviceRunning(const MonitorFolders& folders)
{
    for (const auto& entry : std::filesystem::directory_iterator(folders.root / "machine")) {
        const std::string text = test::TempDir::read(entry.path());
        const size_t at = text.find("\"ServiceRunning\"=1:");
        if (at != std::string::npos)
            return text.substr(at + 19, text.find('\n', at) - at - 19);
    }
    return {};
}

/// The next datagram that holds `text`, skipping others; "" when none comes.
std::string receiveWith(SyslogSink& sink, const std::string& text)
{
    for (int i = 0; i < 20; ++i) {
        const std::string datagram = sink.receive();
        if (datagram.find(text) != std::string::npos)
            return datagram;
    }
    return {};
}

}  // namespace

TEST(ServiceModeProgram, StartsReadyPausesContinuesAndStopsBySignals)
{
    MonitorFolders folders;
    SyslogSink notify((folders.root / "notify").string());
    SyslogSink eventLog((folders.root / "log").string());
    QProcessEnvironment environment;
    environment.insert("NOTIFY_SOCKET", QString::fromStdString(notify.path()));
    environment.insert("OSTREL_SYSLOG_SOCKET", QString::fromStdString(eventLog.path()));
    QProcess monitor;
    folders.start(monitor, {}, environment);

    const std::string ready = receiveWith(notify, "READY=1");
    EXPECT_EQ(ready, "READY=1\nSTATUS=Ostrel 2.0.000 (Service Mode)");
    EXPECT_EQ(serviceRunning(folders), "True");
    const std::string started = receiveWith(eventLog, "Service Was Started");
    EXPECT_NE(started.find("<30>"), std::string::npos) << "information, daemon facility: " << started;
    EXPECT_NE(started.find("ostrel20["), std::string::npos) << started;
    EXPECT_TRUE(folders.logHas("Ostrel Service Was Started"));

    const pid_t pid = pid_t(monitor.processId());
    ::kill(pid, SIGUSR1);
    EXPECT_EQ(receiveWith(notify, "STATUS="), "STATUS=Ostrel 2.0.000 [Service Mode] [Paused]");
    EXPECT_TRUE(folders.waitForLog("Service Paused"));
    ::kill(pid, SIGUSR2);
    EXPECT_EQ(receiveWith(notify, "STATUS="), "STATUS=Ostrel 2.0.000 [Service Mode]");
    EXPECT_TRUE(folders.waitForLog("Service Resumed"));
    EXPECT_EQ(serviceRunning(folders), "True");

    ::kill(pid, SIGTERM);
    EXPECT_EQ(receiveWith(notify, "STOPPING"), "STOPPING=1");
    ASSERT_TRUE(monitor.waitForFinished(20'000));
    EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(monitor.exitCode(), 0);
    EXPECT_NE(receiveWith(eventLog, "Service Was Stopped"), "");
    EXPECT_EQ(serviceRunning(folders), "False");

    // The stop comes after the pause and continue, before the end of the session.
    const auto lines = folders.logLines();
    std::vector<std::string> events;
    for (const std::string& line : lines)
        for (const char* text :
            {"Service Was Started", "Service Paused", "Service Resumed", "Service Was Stopped", "End of session"})
            if (line.find(text) != std::string::npos)
                events.push_back(text);
    EXPECT_EQ(events,
        (std::vector<std::string>{
            "Service Was Started", "Service Paused", "Service Resumed", "Service Was Stopped", "End of session"}));
}

TEST(ServiceModeProgram, PauseOutsideServiceModeSaysPausedOnly)
{
    MonitorFolders folders;
    SyslogSink notify((folders.root / "notify").string());
    QProcessEnvironment environment;
    environment.insert("NOTIFY_SOCKET", QString::fromStdString(notify.path()));
    QProcess monitor;
    // Started with an argument: a user's start, not the service manager's.
    folders.start(monitor, {"USER"}, environment);
    EXPECT_EQ(receiveWith(notify, "READY=1"), "READY=1\nSTATUS=Ostrel 2.0.000");
    ::kill(pid_t(monitor.processId()), SIGUSR1);
    EXPECT_EQ(receiveWith(notify, "STATUS="), "STATUS=Ostrel 2.0.000 [Paused]");
    ::kill(pid_t(monitor.processId()), SIGUSR2);
    EXPECT_EQ(receiveWith(notify, "STATUS="), "STATUS=Ostrel 2.0.000");
    monitor.terminate();
    ASSERT_TRUE(monitor.waitForFinished(20'000));
    EXPECT_EQ(monitor.exitCode(), 0);
    EXPECT_FALSE(folders.logHas("Service Was"));
    EXPECT_EQ(serviceRunning(folders), "False");
}
