// SPDX-License-Identifier: GPL-3.0-or-later
// The windowed monitor, on a private X display, ends at a stop signal whatever message box is
// open: the start-up's box of a database that cannot be opened and the box before a site's first
// scan both wait for the user in a loop of their own.
#include "MonitorFolders.h"
#include "XvfbDisplay.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

using namespace ostrel;
using test::MonitorFolders;

namespace {

/// A stop signal ends the program within this, box or no box; the rest of the second the issue
/// allows is left to a loaded test machine.
constexpr int STOP_LIMIT_MS = 5000;

QProcessEnvironment onDisplay(const test::XvfbDisplay& x)
{
    QProcessEnvironment environment;
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", QString::fromStdString(x.display()));
    environment.insert("XDG_RUNTIME_DIR", "");
    return environment;
}

// 2026-12-18, issue 35: with a box of the start-up open a stop signal was dropped.
TEST(MonitorStop, ASignalEndsTheStartUpWhileItsFailureBoxIsOpen)
{
    test::XvfbDisplay x;
    if (x.display().empty())
        GTEST_SKIP() << "Xvfb or xwininfo is not installed (scripts/install-deps installs them)";
    MonitorFolders folders;
    std::filesystem::create_directories(folders.data / "Visitor.DBF");  // the tables cannot open
    QProcess monitor;
    folders.start(monitor, {"USER"}, onDisplay(x));
    ASSERT_TRUE(x.waitForWindow("Ostrel")) << monitor.readAllStandardError().toStdString();
    ::kill(pid_t(monitor.processId()), SIGTERM);
    ASSERT_TRUE(monitor.waitForFinished(STOP_LIMIT_MS));
    EXPECT_EQ(monitor.exitCode(), 1);
    EXPECT_TRUE(folders.logHas("Shut-down requested by a signal"));
}

// 2026-12-18, issue 35: with the first-scan box open a stop waited for its OK.
TEST(MonitorStop, ASignalEndsTheSessionWhileTheFirstScanBoxIsOpen)
{
    test::XvfbDisplay x;
    if (x.display().empty())
        GTEST_SKIP() << "Xvfb or xwininfo is not installed (scripts/install-deps installs them)";
    MonitorFolders folders;
    folders.root.write("logs/access.log",
        "192.0.2.1 - - [18/Dec/2026:10:00:00 +0000] \"GET /index.htm HTTP/1.1\" 200 100 \"-\" \"Mozilla/5.0\"\n");
    folders.root.write("home/OSTREL.INI",
        "[Shop]\nType=2\nUnix=True\nFolder=" + (folders.root / "logs").string() +
            "/\nMask=access.log\nDomain=shop.example\nFrequency=30\nPaused=False\n");
    QProcess monitor;
    folders.start(monitor, {"USER"}, onDisplay(x));
    ASSERT_TRUE(x.waitForWindow("Ostrel")) << monitor.readAllStandardError().toStdString();
    ::kill(pid_t(monitor.processId()), SIGINT);
    ASSERT_TRUE(monitor.waitForFinished(STOP_LIMIT_MS));
    EXPECT_EQ(monitor.exitCode(), 0);
    EXPECT_TRUE(folders.logHas("End of session"));
}

}  // namespace
