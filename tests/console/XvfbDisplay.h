// SPDX-License-Identifier: GPL-3.0-or-later
// A private X display (Xvfb) for a test that runs a windowed program as a process, and a look at
// the top-level windows on it by their titles (xwininfo).
#pragma once

#include <QProcess>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace ostrel::test {

class XvfbDisplay {
public:
    XvfbDisplay()
    {
        if (!std::filesystem::exists("/usr/bin/Xvfb") || !std::filesystem::exists("/usr/bin/xwininfo"))
            return;
        // Numbers from the process id keep tests running side by side apart; -displayfd would need
        // a pipe QProcess does not hand over.
        for (int attempt = 0; attempt < 20 && m_display.empty(); ++attempt) {
            const int number = 200 + int((::getpid() + attempt * 37) % 700);
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            if (std::filesystem::exists(socket) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
                continue;
            m_server.start(
                "/usr/bin/Xvfb", {QString(":%1").arg(number), "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
            for (int i = 0; i < 200 && m_server.state() != QProcess::NotRunning; ++i) {
                if (std::filesystem::exists(socket)) {
                    m_display = ":" + std::to_string(number);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            if (m_display.empty())
                stop();
        }
    }
    ~XvfbDisplay() { stop(); }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    /// ":n", or empty when no display could be started.
    const std::string& display() const { return m_display; }

    /// A window titled exactly `title` is on the display.
    bool hasWindow(const std::string& title) const
    {
        QProcess list;
        list.start("/usr/bin/xwininfo", {"-display", QString::fromStdString(m_display), "-root", "-tree"});
        if (!list.waitForFinished(10'000))
            return false;
        return list.readAllStandardOutput().toStdString().find("\"" + title + "\":") != std::string::npos;
    }

    /// Waits up to `limit` for a window titled `title`.
    bool waitForWindow(const std::string& title, std::chrono::milliseconds limit = std::chrono::seconds(20)) const
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (hasWindow(title))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }

    QProcess m_server;
    std::string m_display;
};

}  // namespace ostrel::test
