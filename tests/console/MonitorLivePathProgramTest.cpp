// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor program on its live path, which a catch-up must leave as it was: a line appended
// to a followed log is in the tables within the site's interval and a second, and a monitor
// following fifty quiet logs stays near idle (its CPU time, not the wall clock, is measured, so
// a busy machine does not fail it).
// The engine's headers first: Qt's keyword macros (slots) would break them.
#include "ReplayMonitor.h"
#include "TableDump.h"

#include "MonitorDay.h"
#include "MonitorFolders.h"
#include "tests/support/Sanitizers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using namespace ostrel;
using namespace ostrel::test;
namespace tables = core::VisitTables;

namespace {

/// The schedule's tick: a site is scanned at the first tick after its interval has passed.
constexpr int TICK_SECONDS = 2;

/// An NCSA line of `address` asking for `page` now, in the local zone.
std::string lineNow(const std::string& address, const std::string& page)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The month in English whatever the locale, as a web server writes it.
    static constexpr const char* MONTHS[] = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%02d/%s/%04d:%02d:%02d:%02d", local.tm_mday, MONTHS[local.tm_mon],
        local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return address + " - - [" + stamp + " " + zoneText(localOffsetSeconds()) + "] \"GET " + page +
        " HTTP/1.1\" 200 512 \"-\" \"Mozilla/5.0 (X11; Linux x86_64)\"\n";
}

bool visitorStored(const MonitorFolders& folders, const std::string& address)
{
    for (const std::string& record : tools::readTableRecords(folders.data, tables::Visitor))
        if (record.find(address) != std::string::npos)
            return true;
    return false;
}

/// The process's CPU time (user and system) so far, from /proc.
std::chrono::milliseconds cpuTime(qint64 pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program's name is in brackets and may hold blanks: the fields are counted after it.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long user = 0;
    long long system = 0;
    for (int n = 3; fields >> field; ++n) {
        if (n == 14)
            user = std::stoll(field);
        if (n == 15) {
            system = std::stoll(field);
            break;
        }
    }
    return std::chrono::milliseconds((user + system) * 1000 / sysconf(_SC_CLK_TCK));
}

TEST(MonitorLivePathProgram, AnAppendedLineIsInTheTablesWithinTheSitesIntervalAndASecond)
{
    MonitorFolders folders;
    std::filesystem::create_directories(folders.root / "logs");
    constexpr int FREQUENCY = 3;
    writeSites(folders, FREQUENCY);
    folders.root.write("logs/access.log", generatedDay(20, 5));

    QProcess monitor;
    folders.start(monitor);
    ASSERT_TRUE(waitFor(
        [&] { return !tools::readTableRecords(folders.data, tables::Visitor).empty(); }, std::chrono::seconds(30)));

    std::ofstream(folders.root / "logs/access.log", std::ios::app) << lineNow("10.77.0.1", "/late.htm");
    const auto written = std::chrono::steady_clock::now();
    // The line is read at the first tick after the site's interval has passed since its last
    // scan, and another program sees the records within a second of that.
    const auto bound = std::chrono::seconds(FREQUENCY + TICK_SECONDS + 1);
    const bool stored = waitFor(
        [&] { return visitorStored(folders, "10.77.0.1"); }, std::chrono::seconds(30), std::chrono::milliseconds(20));
    const auto took = std::chrono::steady_clock::now() - written;
    std::cout << "[          ] the appended line was in the tables after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
    EXPECT_TRUE(stored);
    EXPECT_LE(took, bound);
    stop(monitor);
}

TEST(MonitorLivePathProgram, AnIdleMonitorOfFiftySitesUsesUnderOnePercentOfACore)
{
    if (UNDER_SANITIZERS)
        GTEST_SKIP() << "the instrumentation's own work is what this would measure";
    MonitorFolders folders;
    constexpr int SITES = 50;
    constexpr int FREQUENCY = 5;
    std::string sites;
    for (int n = 1; n <= SITES; ++n) {
        const std::string name = "site" + std::to_string(n);
        std::filesystem::create_directories(folders.root / "logs" / name);
        folders.root.write("logs/" + name + "/access.log", lineNow("10.78.0." + std::to_string(n), "/index.htm"));
        sites += "[" + name + "]\nType=2\nUnix=True\nFolder=" + (folders.root / "logs" / name).string() +
            "/\nMask=access.log\nDomain=www." + name + ".example\nFrequency=" + std::to_string(FREQUENCY) +
            "\nPaused=False\n";
    }
    folders.root.write("home/OSTREL.INI", sites);
    folders.root.write("home/SETTINGS.INI", "[Ostrel Settings]\r\nReverseDNS=False\r\n");

    QProcess monitor;
    folders.start(monitor);
    // Started: its first site's visitor is stored.
    ASSERT_TRUE(waitFor([&] { return visitorStored(folders, "10.78.0.1"); }, std::chrono::seconds(30)));
    const auto start = cpuTime(monitor.processId());
    const auto wallStart = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(20));
    const auto used = cpuTime(monitor.processId()) - start;
    const auto wall = std::chrono::steady_clock::now() - wallStart;
    std::cout << "[          ] " << used.count() << " ms of CPU in "
              << std::chrono::duration_cast<std::chrono::milliseconds>(wall).count() << " ms\n";
    EXPECT_LT(used * 100, std::chrono::duration_cast<std::chrono::milliseconds>(wall));
    stop(monitor);
}

}  // namespace
