// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor started as a program with its web access on a free loopback port, and the small
// clients the program tests speak to it with: curl, and "@" lines over a plain socket.
#pragma once

#include "MonitorFolders.h"
#include "tests/support/PeerProcess.h"

#include <QTcpSocket>

#include <cstdio>
#include <string>

namespace ostrel::test {

struct WebAccessProgram {
    MonitorFolders folders;
    QProcess monitor;
    uint16_t port = unusedTcpPort();

    /// Writes the settings (with the port) and the sites file, starts the monitor and waits until it
    /// listens; `extra` adds to its environment.
    bool start(const std::string& settings, const std::string& sites, const QProcessEnvironment& extra = {})
    {
        // A port found free may be taken by another test before the monitor binds it: one more try.
        for (int attempt = 0; attempt < 2; ++attempt) {
            folders.root.write("home/SETTINGS.INI",
                "[Ostrel Settings]\r\nReverseDNS=False\r\nWebAccessPort=" + std::to_string(port) + "\r\n" + settings);
            folders.root.write("home/OSTREL.INI", sites);
            folders.start(monitor, {}, extra);
            const std::string listening = "Winsock loaded. Path=[::]:" + std::to_string(port) + " Listening";
            const bool up = waitUntil([&] { return folders.logHas(listening) || folders.logHas("IPDaemon error"); },
                std::chrono::seconds(60));
            if (up && folders.logHas(listening))
                return true;
            monitor.kill();
            monitor.waitForFinished(10'000);
            std::filesystem::remove(folders.log);
            port = unusedTcpPort();
        }
        return false;
    }

    ~WebAccessProgram()
    {
        if (monitor.state() != QProcess::NotRunning) {
            monitor.terminate();
            if (!monitor.waitForFinished(20'000))
                monitor.kill();
        }
    }

    std::string url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(port) + target; }
};

/// Runs a command and returns what it printed on standard output.
inline std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[65536];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, got);
        ::pclose(pipe);
    }
    return out;
}

/// Sends "@" lines on one connection and collects what comes back until `replies` line ends
/// (CR LF) have arrived or `waitMs` passed without data.
inline std::string controller(uint16_t port, const std::string& lines, int replies, int waitMs = 3000)
{
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", port);
    if (!socket.waitForConnected(5000))
        return "(no connection)";
    socket.write(lines.data(), qint64(lines.size()));
    socket.flush();
    std::string got;
    auto count = [&got] {
        int n = 0;
        for (size_t at = got.find("\r\n"); at != std::string::npos; at = got.find("\r\n", at + 2))
            ++n;
        return n;
    };
    while (count() < replies && socket.waitForReadyRead(waitMs))
        got += socket.readAll().toStdString();
    return got;
}

}  // namespace ostrel::test
