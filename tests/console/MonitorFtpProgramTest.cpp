// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor program beside an FTP server that sends a byte now and then: a local site's lines
// still reach the tables within its interval, and a stop ends the program at once.
// The engine's headers first: Qt's keyword macros (slots) would break them.
#include "ReplayMonitor.h"
#include "TableDump.h"

#include "MonitorFolders.h"
#include "tests/support/PeerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

using namespace ostrel;
using test::MonitorFolders;
namespace tables = core::VisitTables;

namespace {

std::string localDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::string zoneText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int offset = int(local.tm_gmtoff);
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    char text[24];
    std::snprintf(text, sizeof text, "%c%02d%02d", offset < 0 ? '-' : '+', minutes / 60 % 100, minutes % 60);
    return text;
}

/// NCSA lines of today, one visitor each, stamped with the local zone so the monitor counts them.
std::string ncsaLines(int first, int count)
{
    const std::string date = localDate();
    static const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::string stamp = date.substr(8, 2) + "/" + MONTHS[std::stoi(date.substr(5, 2)) - 1] + "/" +
        date.substr(0, 4) + ":00:00:01 " + zoneText();
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += "10.1.0." + std::to_string(i + 1) + " - - [" + stamp + "] \"GET /page" + std::to_string(i) +
            ".htm HTTP/1.1\" 200 100 \"-\" \"Mozilla/5.0\"\n";
    return text;
}

bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// 2026-12-18, issue 34: a server sending one byte every few seconds held the local site's new lines
// for minutes, and a stop waited for the transfer.
TEST(MonitorFtpProgram, ATricklingServerHoldsUpNeitherALocalSiteNorTheStop)
{
    MonitorFolders folders;
    std::filesystem::create_directories(folders.root / "logs");
    std::filesystem::create_directories(folders.root / "remote");
    folders.root.write("remote/access.log",
        "#Fields: date time c-ip cs-method cs-uri-stem sc-status\n" + std::string(4000, '#') + "\n");
    test::PeerProcess server("ftp_server.py",
        {"--dir", QString::fromStdString((folders.root / "remote").string()), "--user", "loguser", "--password",
            "s3cret-Pw", "--trickle-from", "60", "--trickle-every", "2"});
    ASSERT_NE(server.port(), 0) << server.error();

    constexpr int FREQUENCY = 3;
    folders.root.write("home/OSTREL.INI",
        "[Local]\nType=2\nUnix=True\nFolder=" + (folders.root / "logs").string() +
            "/\nMask=access.log\nDomain=www.shop.example\nFrequency=" + std::to_string(FREQUENCY) +
            "\nPaused=False\n"
            "[Remote]\nType=0\nFTP=True\nFTPDomain=127.0.0.1:" +
            std::to_string(server.port()) +
            "\nFTPUserName=loguser\nFTPPassword=s3cret-Pw\nFTPPassive=True\nMask=access.log\nFrequency=2\n"
            "Paused=False\n");
    folders.root.write("home/SETTINGS.INI", "[Ostrel Settings]\r\nReverseDNS=False\r\n");
    folders.root.write("logs/access.log", ncsaLines(0, 3));

    QProcess monitor;
    folders.start(monitor);
    ASSERT_TRUE(waitFor(
        [&] { return tools::readTableRecords(folders.data, tables::Visitor).size() == 3; }, std::chrono::seconds(30)));
    // The remote site's first scan is due two seconds after the local one's: its transfer is under
    // way by now, and stays so.
    std::this_thread::sleep_for(std::chrono::seconds(4));

    std::ofstream(folders.root / "logs/access.log", std::ios::app) << ncsaLines(3, 4);
    const auto written = std::chrono::steady_clock::now();
    // The interval, a tick of the schedule and a commit of the tables.
    ASSERT_TRUE(waitFor([&] { return tools::readTableRecords(folders.data, tables::Visitor).size() == 7; },
        std::chrono::seconds(FREQUENCY + 2 + 1)))
        << test::TempDir::read(folders.log);
    std::cout
        << "[          ] the local site's new visitors were in the tables after "
        << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - written).count()
        << " ms\n";

    const auto stopped = std::chrono::steady_clock::now();
    ::kill(pid_t(monitor.processId()), SIGTERM);
    ASSERT_TRUE(monitor.waitForFinished(30'000));
    const auto took = std::chrono::steady_clock::now() - stopped;
    EXPECT_LT(took, std::chrono::seconds(2))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(monitor.exitCode(), 0);
    EXPECT_TRUE(folders.logHas("End of session"));
}

}  // namespace
