// SPDX-License-Identifier: GPL-3.0-or-later
// The service controller's two windows with a live status: a monitor started in service mode
// with two sites (three visitors on one), the controller connected to it and its status shown
// twice. Writes svccontrol.png and svccontrol-status.png into the folder given.
#include "SvcControlFixture.h"

#include "ScreenSupport.h"

#include "uikit/BandControl.h"

#include <QAction>
#include <QApplication>

#include <cstdio>

using namespace ostrel;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const std::filesystem::path out = argc > 1 ? argv[1] : "build/screens";
    std::filesystem::create_directories(out);
    test::ServiceAndController run;
    if (!run.startMonitor() || !test::waitUntil([&] { return run.serviceRunning() == "True"; }) ||
        !test::waitUntil([&] {
            return test::controller(run.program.port, "@STATUS\r\n", 1).find("Main\x1b 3\x1b") != std::string::npos;
        })) {
        std::fprintf(stderr, "the monitor did not start as a service\n");
        return 1;
    }
    run.keep("localhost", run.program.port);
    svccontrol::SvcControlApp app(run.paths, run.prompter, run.printers);
    if (!app.start() || !test::runUntil([&] { return app.controller().connected(); }))
        return 1;
    for (int shown = 1; shown <= 2; ++shown) {
        app.window().bands().action("miStatus", "Toolbar")->trigger();
        test::runUntil([&] { return app.statusWindow() && app.statusWindow()->model().totalRow() == 3 * shown; });
    }
    test::saveScreen(app.window(), out / "svccontrol.png");
    if (app.statusWindow())
        test::saveScreen(*app.statusWindow(), out / "svccontrol-status.png");
    return 0;
}
