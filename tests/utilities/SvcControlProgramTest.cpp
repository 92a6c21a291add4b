// SPDX-License-Identifier: GPL-3.0-or-later
// The service controller, all of it but main(), against the real monitor started as the service
// manager starts it, with its web access on a free port and two sites, one with visitors now.
// Boxes are answered by a recording prompter; everything else is real: the socket, the windows
// (offscreen) and the monitor's own flag in the machine store.
#include "SvcControlFixture.h"

#include "uikit/BandControl.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace ostrel;
using platform::PromptAnswer;
using svccontrol::SvcControlApp;
using test::runUntil;
using test::ServiceAndController;

namespace {

void click(SvcControlApp& app, const char* tool)
{
    QAction* action = app.window().bands().action(tool, tool == std::string("miRefresh") ? "Band1" : "Toolbar");
    ASSERT_NE(action, nullptr) << tool;
    ASSERT_TRUE(action->isEnabled()) << tool;
    action->trigger();
}

/// The status window's rows below the heading, cells joined by "|"; the date column left out.
std::vector<std::string> statusRows(SvcControlApp& app)
{
    std::vector<std::string> rows;
    if (!app.statusWindow())
        return rows;
    const core::Grid& grid = app.statusWindow()->model().grid();
    for (int r = grid.fixedRows(); r < grid.rowCount(); ++r) {
        std::string text;
        for (int c = 0; c < 6; ++c)
            text += (c ? "|" : "") + grid.text(r, c);
        rows.push_back(text);
    }
    return rows;
}

}  // namespace

TEST(SvcControlProgram, RefusesToStartWithoutTheServiceFlag)
{
    // A monitor started by a user sets no flag; the controller has nothing to do there.
    ServiceAndController run;
    SvcControlApp app(run.paths, run.prompter, run.printers);
    EXPECT_FALSE(app.start());
    ASSERT_EQ(run.prompter.shown.size(), 1u);
    EXPECT_EQ(run.prompter.shown[0].text,
        "The Service Controller only needs to be used when Ostrel is running as a service.");
    EXPECT_FALSE(app.window().isVisible());
}

TEST(SvcControlProgram, ShowsPausesContinuesAndStopsTheService)
{
    ServiceAndController run;
    ASSERT_TRUE(run.startMonitor()) << test::TempDir::read(run.program.folders.log);
    // The flag follows the web server's start by a moment.
    ASSERT_TRUE(test::waitUntil([&] { return run.serviceRunning() == "True"; })) << run.serviceRunning();
    run.keep("localhost", run.program.port);
    // The first scan of Main finds its three visitors.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return test::controller(run.program.port, "@STATUS\r\n", 1).find("Main\x1b 3\x1b") != std::string::npos;
        },
        std::chrono::seconds(60)));

    SvcControlApp app(run.paths, run.prompter, run.printers);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(runUntil([&] { return app.controller().statusText() == "Form1 [Running]"; }))
        << app.controller().statusText();
    EXPECT_TRUE(app.controller().toolEnabled("miPause"));
    EXPECT_FALSE(app.controller().toolEnabled("miStart"));

    // The status: both sites and the grand total; a second status adds its rows below, numbered on.
    click(app, "miStatus");
    ASSERT_TRUE(runUntil([&] { return statusRows(app).size() == 3; }));
    EXPECT_EQ(statusRows(app), (std::vector<std::string>{"1|Main|3|||", "2|Shop (Paused) ||||", "|Grand Total|3|||"}));
    EXPECT_TRUE(app.statusWindow()->isVisible());
    click(app, "miStatus");
    ASSERT_TRUE(runUntil([&] { return statusRows(app).size() == 5; }));
    EXPECT_EQ(statusRows(app)[3], "4|Shop (Paused) ||||");
    EXPECT_EQ(statusRows(app)[4], "|Grand Total|6|||");

    // Pause and continue act on the monitor; the controller learns the state at the next hello.
    click(app, "miPause");
    ASSERT_TRUE(runUntil([&] { return app.controller().statusOk() == "OK"; }));
    EXPECT_EQ(test::controller(run.program.port, "@HELLO\r\n", 1), "Form1 [Paused]\r\n");
    app.window().hostField().setText("::1");  // the same monitor over IPv6
    click(app, "miRefresh");
    ASSERT_TRUE(runUntil([&] { return app.controller().statusText() == "Form1 [Paused]"; }))
        << app.controller().statusText();
    EXPECT_TRUE(app.controller().toolEnabled("miStart"));
    EXPECT_FALSE(app.controller().toolEnabled("miPause"));
    click(app, "miStart");
    ASSERT_TRUE(runUntil([&] { return test::controller(run.program.port, "@HELLO\r\n", 1) == "Form1 [Running]\r\n"; }));

    // Stop: No sends nothing; Yes ends the monitor.
    run.prompter.answers = {PromptAnswer::No};
    click(app, "miStop");
    QTest::qWait(300);
    EXPECT_EQ(run.program.monitor.state(), QProcess::Running);
    run.prompter.answers = {PromptAnswer::Yes};
    click(app, "miStop");
    ASSERT_TRUE(runUntil([&] { return run.prompter.shown.back().text == "Ostrel has been shut down."; }));
    EXPECT_EQ(run.prompter.shown[run.prompter.shown.size() - 2].text,
        "Are you sure you want to shut down Ostrel running on ::1?");
    EXPECT_EQ(app.controller().statusText(), "XXX");
    EXPECT_FALSE(app.controller().toolEnabled("miStatus"));
    ASSERT_TRUE(run.program.monitor.waitForFinished(30'000));
    EXPECT_EQ(run.program.monitor.exitCode(), 0);
    EXPECT_EQ(run.serviceRunning(), "False");

    // The stopped service: the next start of the controller is refused.
    platform::RecordingPrompter later;
    SvcControlApp next(run.paths, later, run.printers);
    EXPECT_FALSE(next.start());
    EXPECT_EQ(later.shown.size(), 1u);
}

TEST(SvcControlProgram, NoMonitorOnThePortIsAnErrorBox)
{
    ServiceAndController run;
    {
        core::RegistryStore store(run.paths);
        core::cRegistry registry(store);
        core::SaveRegSetting(registry, "Ostrel", "Settings", "ServiceRunning", std::string("True"));
    }
    run.keep("127.0.0.1", test::unusedTcpPort());
    SvcControlApp app(run.paths, run.prompter, run.printers);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(runUntil([&] { return !run.prompter.shown.empty(); }));
    EXPECT_EQ(run.prompter.shown[0].text, "Error connecting. Ostrel may not be running on the Host/Port specified.");
    EXPECT_FALSE(app.controller().statusText().empty());
    EXPECT_FALSE(app.controller().toolEnabled("miStatus"));
}
