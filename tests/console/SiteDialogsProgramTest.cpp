// SPDX-License-Identifier: GPL-3.0-or-later
// The running monitor follows what the site dialogs save, without a restart: a site the new-site
// wizard adds is scanned within its interval, a folder changed in site properties is read from
// its start at the next scan, and the other site's records stay as they were. The monitor runs
// headless (site_dialogs_driver), its dialogs driven by lines on its standard input.
// The engine's headers first: Qt's keyword macros (slots) would break them.
#include "TableDump.h"

#include "MonitorFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace ostrel;
using test::MonitorFolders;
namespace tables = core::VisitTables;

namespace {

bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

/// Today's hits of `visitors` addresses in NCSA form, one page each, in the local zone.
std::string hits(const std::string& prefix, int visitors)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Month names in English whatever the test's locale: the log's format, not the user's.
    static constexpr const char* MONTHS[] = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char day[16], rest[32];
    std::strftime(day, sizeof day, "%d/", &local);
    std::strftime(rest, sizeof rest, "/%Y:%H:%M:%S %z", &local);
    const std::string stamp = std::string(day) + MONTHS[local.tm_mon] + rest;
    std::string text;
    for (int v = 1; v <= visitors; ++v)
        text += prefix + std::to_string(v) + " - - [" + stamp +
            "] \"GET /index.htm HTTP/1.1\" 200 100 \"-\" \"Mozilla/5.0\"\n";
    return text;
}

/// The Visitor records of one site.
std::vector<std::string> visitorsOf(const MonitorFolders& folders, const std::string& site)
{
    std::vector<std::string> mine;
    for (const std::string& record : tools::readTableRecords(folders.data, tables::Visitor))
        if ((" " + record + " ").find(" Site=" + site + " ") != std::string::npos)
            mine.push_back(record);
    return mine;
}

class Driver {
public:
    explicit Driver(const MonitorFolders& folders)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        folders.start(m_process, {}, {}, OSTREL_SITE_DIALOGS_DRIVER);
    }
    ~Driver()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            m_process.waitForFinished(30'000);
        }
    }
    void say(const std::string& line)
    {
        m_process.write((line + "\n").c_str());
        m_process.waitForBytesWritten(5'000);
    }
    /// Waits for a line of standard output holding `text` after the lines already seen.
    bool waitForLine(const std::string& text, std::chrono::seconds limit)
    {
        return waitFor(
            [&] {
                m_process.waitForReadyRead(50);
                m_out += m_process.readAllStandardOutput().toStdString();
                const size_t at = m_out.find(text, m_seen);
                if (at == std::string::npos)
                    return false;
                m_seen = at + text.size();
                return true;
            },
            limit);
    }
    const std::string& output() const { return m_out; }
    void stop()
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        ASSERT_TRUE(m_process.waitForFinished(30'000));
        EXPECT_EQ(m_process.exitCode(), 0);
    }

private:
    QProcess m_process;
    std::string m_out;
    size_t m_seen = 0;
};

}  // namespace

// 2026-12-18, issue 41: sites added and changed in the window are followed without a restart.
TEST(SiteDialogsProgram, AnAddedSiteIsScannedAndAChangedFolderIsReadFromItsStart)
{
    MonitorFolders folders;
    folders.root.write("logs/a/access.log", hits("192.0.2.", 3));
    folders.root.write("logs/b/access.log", hits("198.51.100.", 4));
    folders.root.write("logs/c/access.log", hits("203.0.113.", 5));
    folders.root.write("home/OSTREL.INI",
        "[First]\nType=2\nUnix=True\nFolder=" + (folders.root / "logs/a").string() +
            "\nMask=access.log\nDomain=www.first.example\nFrequency=5\nPaused=False\n");
    folders.root.write("home/SETTINGS.INI", "[Ostrel Settings]\r\nReverseDNS=False\r\n");

    Driver driver(folders);
    ASSERT_TRUE(driver.waitForLine("First: 3 lines read", std::chrono::seconds(30))) << driver.output();
    ASSERT_TRUE(waitFor([&] { return visitorsOf(folders, "First").size() == 3; }, std::chrono::seconds(10)));
    const std::vector<std::string> firstBefore = visitorsOf(folders, "First");

    driver.say("add Second www.second.example " + (folders.root / "logs/b").string());
    ASSERT_TRUE(driver.waitForLine("added 2", std::chrono::seconds(10))) << driver.output();
    // Its interval is 5 seconds; one tick of the schedule and a loaded machine on top.
    const auto added = std::chrono::steady_clock::now();
    ASSERT_TRUE(driver.waitForLine("Second: 4 lines read", std::chrono::seconds(20))) << driver.output();
    std::cout << "[          ] the new site was scanned after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - added).count()
              << " ms\n";
    ASSERT_TRUE(waitFor([&] { return visitorsOf(folders, "Second").size() == 4; }, std::chrono::seconds(10)));
    EXPECT_EQ(visitorsOf(folders, "First"), firstBefore);
    EXPECT_NE(test::TempDir::read(folders.home / "OSTREL.INI").find("[Second]"), std::string::npos);

    driver.say("folder 1 " + (folders.root / "logs/c").string());
    ASSERT_TRUE(driver.waitForLine("saved", std::chrono::seconds(10))) << driver.output();
    ASSERT_TRUE(driver.waitForLine("First: 5 lines read", std::chrono::seconds(20))) << driver.output();
    driver.stop();
    EXPECT_EQ(visitorsOf(folders, "Second").size(), 4u);
}
