// SPDX-License-Identifier: GPL-3.0-or-later
// What the monitor's program tests share about a day of traffic: the generator's day dated today
// in the local zone, one NCSA site reading it, waits on a condition, the saved read position and
// the records only one of two table dumps holds.
#pragma once

#include "MonitorFolders.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::test {

/// Today's local date as the monitor sees it, "yyyy-mm-dd".
inline std::string localDate(std::time_t at = std::time(nullptr))
{
    std::tm local{};
    localtime_r(&at, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

inline int64_t localOffsetSeconds()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_gmtoff;
}

inline std::string zoneText(int64_t offset)
{
    char text[8];
    const int64_t minutes = (offset < 0 ? -offset : offset) / 60;
    std::snprintf(text, sizeof text, "%c%02d%02d", offset < 0 ? '-' : '+', int(minutes / 60), int(minutes % 60));
    return text;
}

/// A day of NCSA traffic of the project's generator, dated today and logged in the local zone,
/// so every line counts for the monitor's day: `size` visitors, or exactly that many lines.
inline std::string generatedDay(int size, int seed, bool lines = false)
{
    const std::string command = std::string("/usr/bin/python3 ") + OSTREL_LOGGEN + " ncsa --seed " +
        std::to_string(seed) + " --date " + localDate() + (lines ? " --lines " : " --visitors ") +
        std::to_string(size) + " --zone " + zoneText(localOffsetSeconds());
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[65536];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, got);
        ::pclose(pipe);
    }
    return out;
}

/// One NCSA site named as the replay names its site, reading access.log in the logs folder.
inline void writeSites(const MonitorFolders& folders, int frequency, const std::string& more = "")
{
    folders.root.write("home/OSTREL.INI",
        "[Replay]\nType=2\nUnix=True\nFolder=" + (folders.root / "logs").string() +
            "/\nMask=access.log\nDomain=www.shop.example\nHomePage=default.htm\nFrequency=" +
            std::to_string(frequency) + "\nPaused=False\n" + more);
    // No reverse look-ups: the names would depend on the machine's resolver.
    folders.root.write("home/SETTINGS.INI", "[Ostrel Settings]\r\nReverseDNS=False\r\n");
}

inline bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit,
    std::chrono::milliseconds step = std::chrono::milliseconds(100))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(step);
    }
    return done();
}

/// The site's saved read position in the sites file.
inline int64_t savedReadPos(const MonitorFolders& folders)
{
    std::ifstream in(folders.home / "OSTREL.INI");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("LastReadPos=", 0) == 0)
            return std::stoll(line.substr(12));
    return -1;
}

/// The records only one side holds, each marked "+" (only in the tables) or "-" (only expected).
inline std::string differences(std::vector<std::string> actual, std::vector<std::string> expected)
{
    std::sort(actual.begin(), actual.end());
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> extra;
    std::vector<std::string> missing;
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
    std::string text;
    for (const auto& line : extra)
        text += "+ " + line + "\n";
    for (const auto& line : missing)
        text += "- " + line + "\n";
    return text;
}

/// Ends the monitor through its normal shut-down.
inline void stop(QProcess& monitor)
{
    ::kill(pid_t(monitor.processId()), SIGTERM);
    ASSERT_TRUE(monitor.waitForFinished(60'000));
    EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(monitor.exitCode(), 0);
}

}  // namespace ostrel::test
