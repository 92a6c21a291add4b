// SPDX-License-Identifier: GPL-3.0-or-later
// The folders of one monitor run started as a process by a test (program folder, machine store,
// user store) and the reading of its program log.
#pragma once

#include "tests/support/TempDir.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::test {

/// libfaketime, which shifts the clock of a program started with it (scripts/install-deps).
inline constexpr const char* FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

/// The environment that starts a program on libfaketime's clock `faketime` ("@yyyy-mm-dd hh:mm:ss"
/// in local time, optionally with a speed such as " x10").
inline QProcessEnvironment shiftedClock(const std::string& faketime)
{
    QProcessEnvironment shifted;
    shifted.insert("LD_PRELOAD", FAKETIME_LIBRARY);
    shifted.insert("FAKETIME", QString::fromStdString(faketime));
    // A sanitizer build refuses to start when a preloaded library comes before its runtime;
    // libfaketime only wraps the clock calls, which the sanitizers do not intercept.
    const QString asan = QProcessEnvironment::systemEnvironment().value("ASAN_OPTIONS");
    shifted.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "verify_asan_link_order=0");
    return shifted;
}

/// A program folder, machine store and user store of one monitor run.
struct MonitorFolders {
    TempDir root;
    std::filesystem::path home = root / "home";
    std::filesystem::path data = home / "Data";
    std::filesystem::path log = data / "QVM.LOG";

    MonitorFolders()
    {
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(root / "machine");
        std::filesystem::create_directories(root / "xdg");
    }

    /// Starts the monitor (or another program on its folders); `extra` adds to (or overrides) the
    /// environment.
    void start(QProcess& process, const QStringList& arguments = {}, const QProcessEnvironment& extra = {},
        const char* program = OSTREL_MONITOR) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Only a test that plays the service manager gives the monitor a notification socket.
        environment.remove("NOTIFY_SOCKET");
        environment.insert("OSTREL_HOME", QString::fromStdString(home.string()));
        environment.insert("OSTREL_MACHINE_STORE", QString::fromStdString((root / "machine").string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((root / "xdg").string()));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert(extra);
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted(10'000));
    }

    std::vector<std::string> logLines() const
    {
        std::istringstream in(TempDir::read(log));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    bool logHas(const std::string& text) const { return logCount(text) > 0; }

    size_t logCount(const std::string& text) const
    {
        const std::string all = TempDir::read(log);
        size_t count = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++count;
        return count;
    }

    /// Waits until the program log holds `text` `times` times.
    bool waitForLog(const std::string& text, size_t times = 1) const
    {
        for (int i = 0; i < 300; ++i) {
            if (logCount(text) >= times)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

}  // namespace ostrel::test
