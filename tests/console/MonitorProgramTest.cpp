// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor program itself, started as a process on folders of its own: the program log of a
// run from start to shut-down, the abort when the tables cannot be opened, a second monitor on
// the same data folder, and the archiver started beside it at night.
#include "MonitorFolders.h"

#include "tests/support/SyslogSink.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace ostrel;
using test::MonitorFolders;

namespace {

// The size check comes first because the subtraction is unsigned: a text of 3 characters against a
// tail of 5 would wrap to a huge position, and compare would throw. An empty tail matches every
// text.
bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The parameter is the number of the signal that ends the monitor.
class MonitorProgramSignal : public ::testing::TestWithParam<int> {};

TEST_P(MonitorProgramSignal, LogsStartAndEndInOrderAndEndsCleanly)
{
    // Declared before the processes, so destroyed after them: when an ASSERT returns early, the
    // QProcess destructor kills a monitor still running before its folders object goes.
    MonitorFolders folders;
    QProcess monitor;
    folders.start(monitor);
    // The signal waits for this line, so it meets a monitor that has its tables open and not one
    // still starting. The wait gives up after 300 polls of 50 ms, about 15 seconds.
    ASSERT_TRUE(folders.waitForLog("Database opened in "));
    ::kill(pid_t(monitor.processId()), GetParam());
    ASSERT_TRUE(monitor.waitForFinished(20'000));
    // A process that the signal itself had killed would report CrashExit; NormalExit shows that
    // the monitor handled it and left by its own way out.
    EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(monitor.exitCode(), 0);

    const std::vector<std::string> lines = folders.logLines();
    // The header, the start, the opened database, the end and the closing blank line make five;
    // fewer would put the indexes below on the wrong lines or outside the vector.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Ostrel 2.0.000 Program Log - ");
    // With a start position of 0, rfind can match only at the front, so this is a prefix test and
    // the rest of the line stays open.
    EXPECT_EQ(lines[1].rfind("Program started - ", 0), 0u);
    EXPECT_TRUE(endsWith(lines[2], " Database opened in " + folders.data.string() + "/")) << lines[2];
    EXPECT_TRUE(endsWith(lines[lines.size() - 2], " End of session" + std::string(60, '-')));
    // getline yields nothing after a final newline, so an empty last entry means that the log
    // really ends with a blank line.
    EXPECT_EQ(lines.back(), "");
    // The tables were closed: the next start opens them again.
    QProcess again;
    folders.start(again);
    // Both runs write to one log and the first run's line is still in it, so a wait for one
    // occurrence would return before the second start had opened anything.
    ASSERT_TRUE(folders.waitForLog("Database opened in ", 2));
    again.terminate();
    ASSERT_TRUE(again.waitForFinished(20'000));
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_TRUE(std::filesystem::exists(folders.data / "DaySum.DBF"));
}

// Each value makes a run of its own, with fresh folders.
INSTANTIATE_TEST_SUITE_P(TermAndCtrlC, MonitorProgramSignal, ::testing::Values(SIGTERM, SIGINT));

TEST(MonitorProgram, ShutDownWritesTheSitesBack)
{
    MonitorFolders folders;
    std::filesystem::create_directories(folders.root / "logs");
    folders.root.write("home/OSTREL.INI",
        "[Shop]\nType=2\nFolder=" + (folders.root / "logs").string() +
            "\nDomain=shop.example.com\nFrequency=30\nPaused=True\n");
    QProcess monitor;
    folders.start(monitor);
    ASSERT_TRUE(folders.waitForLog("Database opened in "));
    monitor.terminate();
    ASSERT_TRUE(monitor.waitForFinished(20'000));
    EXPECT_EQ(monitor.exitCode(), 0);
    // Read only after the process has ended, so the file cannot be caught half written.
    const std::string sites = test::TempDir::read(folders.home / "OSTREL.INI");
    EXPECT_NE(sites.find("[Shop]"), std::string::npos) << sites;
    EXPECT_NE(sites.find("Domain=shop.example.com"), std::string::npos) << sites;
    EXPECT_NE(sites.find("Paused=True"), std::string::npos) << sites;
}

TEST(MonitorProgram, EndsWhenTheDatabaseCannotBeOpened)
{
    MonitorFolders folders;
    // A folder where a table file belongs: the table cannot be created or opened.
    std::filesystem::create_directories(folders.data / "Visitor.DBF");
    QProcess monitor;
    folders.start(monitor, {"USER"});
    ASSERT_TRUE(monitor.waitForFinished(20'000));
    // An orderly stop exits with 0, so the code alone tells a caller that the start failed.
    EXPECT_EQ(monitor.exitCode(), 1);
    EXPECT_TRUE(folders.logHas(" Could not open database in: " + folders.data.string() + "/ Aborting"));
    EXPECT_FALSE(folders.logHas("Database opened in"));
    EXPECT_FALSE(folders.logHas("End of session"));
    EXPECT_NE(monitor.readAllStandardError().toStdString().find("Failed To Open Database in"), std::string::npos);
}

// 2026-12-18, issue 35: the failure's box sent the user to QVM.LOG, which lacked the cause.
TEST(MonitorProgram, ADamagedTableIsNamedWithItsCauseInTheProgramLog)
{
    MonitorFolders folders;
    folders.root.write("home/Data/Visitor.DBF", std::string(4096, 'x'));
    QProcess monitor;
    folders.start(monitor, {"USER"});
    ASSERT_TRUE(monitor.waitForFinished(20'000));
    EXPECT_EQ(monitor.exitCode(), 1);
    const std::vector<std::string> lines = folders.logLines();
    // The line itself is looked up, not just the text in the whole log, because the cause has to
    // stand on the same line as the table's name.
    const auto failed = std::find_if(lines.begin(), lines.end(),
        [](const std::string& line) { return line.find("Failed to open the table Visitor (") != std::string::npos; });
    // Must stay an ASSERT: the next check dereferences the iterator.
    ASSERT_NE(failed, lines.end()) << test::TempDir::read(folders.log);
    // The mark is three characters long, so the cause starts 3 after its position. A mark at 40
    // needs a size above 44, which means a cause of at least two characters.
    EXPECT_GT(failed->size(), failed->find("): ") + 4) << "the cause follows: " << *failed;
    EXPECT_TRUE(folders.logHas(" Could not open database in: "));
}

// 2026-12-18, issue 35: a data folder that cannot be made was reported nowhere.
TEST(MonitorProgram, ADataFolderThatCannotBeWrittenIsReportedOnStandardErrorAndInSyslog)
{
    MonitorFolders folders;
    // A plain file at this path keeps the folder from being created, and QVM.LOG would lie inside
    // that folder, so the message is looked for in two other places.
    folders.root.write("home/Data", "a file where the data folder belongs");
    test::SyslogSink eventLog((folders.root / "log").string());
    QProcess monitor;
    QProcessEnvironment extra;
    extra.insert("OSTREL_SYSLOG_SOCKET", QString::fromStdString(eventLog.path()));
    folders.start(monitor, {"USER"}, extra);
    ASSERT_TRUE(monitor.waitForFinished(20'000));
    EXPECT_EQ(monitor.exitCode(), 1);
    const std::string message = monitor.readAllStandardError().toStdString();
    // The text stops at the opening bracket, which leaves the wording of the cause open.
    const std::string expected = "The data folder " + folders.data.string() + "/ cannot be written (";
    EXPECT_NE(message.find(expected), std::string::npos) << message;
    EXPECT_EQ(message.find("please check"), std::string::npos) << message;
    std::string datagram;
    // Datagrams without the text are passed over. The limit of 20 makes a message that never comes
    // fail the check below instead of looping on.
    for (int i = 0; i < 20 && datagram.find(expected) == std::string::npos; ++i)
        datagram = eventLog.receive();
    EXPECT_NE(datagram.find(expected), std::string::npos) << datagram;
}

// 2026-12-18, issue 35: the headless demo printed nothing after its banner.
TEST(MonitorProgram, AHeadlessCopyStartedByHandPrintsALinePerScanThatRead)
{
    MonitorFolders folders;
    folders.root.write("logs/access.log",
        "192.0.2.1 - - [18/Dec/2026:10:00:00 +0000] \"GET /index.htm HTTP/1.1\" 200 100 \"-\" \"Mozilla/5.0\"\n"
        "192.0.2.1 - - [18/Dec/2026:10:00:05 +0000] \"GET /a.htm HTTP/1.1\" 200 100 \"-\" \"Mozilla/5.0\"\n");
    folders.root.write("home/OSTREL.INI",
        "[Shop]\nType=2\nUnix=True\nFolder=" + (folders.root / "logs").string() +
            "/\nMask=access.log\nDomain=shop.example\nFrequency=30\nPaused=False\n");
    QProcess monitor;
    folders.start(monitor, {"DEMO"});
    std::string out;
    // Output may arrive in pieces, so it is collected and searched as a whole. 200 waits of up to
    // 100 ms bound the loop to about 20 seconds.
    for (int i = 0; i < 200 && out.find(" lines read, ") == std::string::npos; ++i) {
        monitor.waitForReadyRead(100);
        out += monitor.readAllStandardOutput().toStdString();
    }
    EXPECT_NE(out.find(" Shop: 2 lines read, "), std::string::npos) << out;
    EXPECT_NE(out.find(" visitors now\n"), std::string::npos) << out;
    monitor.terminate();
    ASSERT_TRUE(monitor.waitForFinished(20'000));
}

TEST(MonitorProgram, SecondCopyOnOneDataFolderEndsAtOnceNamingTheFirst)
{
    MonitorFolders folders;
    QProcess first;
    folders.start(first);
    // The first copy must have the data folder in use before the second starts, or either of them
    // could be the one turned away.
    ASSERT_TRUE(folders.waitForLog("Database opened in "));

    QProcess second;
    folders.start(second);
    ASSERT_TRUE(second.waitForFinished(20'000));
    EXPECT_EQ(second.exitCode(), 1);
    const std::string message = second.readAllStandardError().toStdString();
    EXPECT_NE(message.find("process " + std::to_string(first.processId())), std::string::npos) << message;
    EXPECT_NE(message.find(folders.data.string()), std::string::npos) << message;
    EXPECT_TRUE(folders.logHas("is already running on the data folder"));
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(20'000));
    EXPECT_EQ(first.exitCode(), 0);
    // One start, one end: the second copy opened nothing.
    EXPECT_EQ(folders.logCount("Database opened in"), 1u);
}

TEST(MonitorProgram, HelpAndVersionStartNothing)
{
    MonitorFolders folders;
    for (const char* argument : {"--help", "--version"}) {
        QProcess monitor;
        folders.start(monitor, {argument});
        ASSERT_TRUE(monitor.waitForFinished(10'000));
        EXPECT_EQ(monitor.exitCode(), 0);
        EXPECT_FALSE(monitor.readAllStandardOutput().isEmpty());
    }
    // MonitorFolders sets the path of the data folder but does not create it, so its existence
    // would show that a run had gone on to its start.
    EXPECT_FALSE(std::filesystem::exists(folders.data));
}

// Run from the build tree, the monitor finds the archiver built beside it and starts it in the
// archiving minute, here a few seconds after its start on a shifted clock.
TEST(MonitorProgram, StartsTheArchiverBesideItInTheArchivingMinute)
{
    if (!std::filesystem::exists(test::FAKETIME_LIBRARY))
        GTEST_SKIP() << "libfaketime is not installed (scripts/install-deps installs it)";
    MonitorFolders folders;
    const std::filesystem::path old = folders.root.write("logs/ex240101.log", "old line\r\n");
    // 40 days is well past the 20 of AutoArchiveDays, so the log is due whatever the hour of the
    // test.
    std::filesystem::last_write_time(old, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 40));
    folders.root.write("home/SETTINGS.INI",
        "[Ostrel Settings]\r\nAutoArchive=True\r\nAutoArchiveDays=20\r\nAutoArchiveTime=02:00:00\r\n");
    folders.root.write("home/OSTREL.INI",
        "[Shop]\r\nType=2\r\nFolder=" + (folders.root / "logs").string() +
            "\r\nMask=ex*.log\r\nPaused=True\r\nAutoArchive=True\r\n");
    // Only the time of day is shifted. Keeping the real date leaves the file's age at about 40
    // days on the monitor's clock too.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char today[16];
    std::strftime(today, sizeof today, "%Y-%m-%d", &local);

    QProcess monitor;
    // Three seconds before the AutoArchiveTime of 02:00:00, at normal speed. The shift reaches
    // only the started process, so the waits below run on real time.
    folders.start(monitor, {}, test::shiftedClock("@" + std::string(today) + " 01:59:57"));
    ASSERT_TRUE(folders.waitForLog("Database opened in "));
    const std::filesystem::path archiveLog = folders.data / "ARCHIVE.LOG";
    // Waits up to 30 seconds for the deletion to be logged, since the archiver is a separate
    // process and stopping the monitor earlier could come before its start.
    for (int i = 0; i < 600 && test::TempDir::read(archiveLog).find(" Deleted: ") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    monitor.terminate();
    ASSERT_TRUE(monitor.waitForFinished(20'000));
    EXPECT_NE(test::TempDir::read(archiveLog).find(" Deleted: " + old.string() + "\n"), std::string::npos)
        << test::TempDir::read(folders.log);
    // Both halves count: the old log is gone from its folder, and an archive stands there in its
    // place.
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_TRUE(std::filesystem::exists(folders.root / "logs/ARCHIVE.ZIP"));
}

}  // namespace
