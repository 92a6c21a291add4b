// SPDX-License-Identifier: GPL-3.0-or-later
// Photographs the statistics viewer over a fixture day written by the monitor's own database
// layer: the start page, then the day-lists window in each of its five views, one PNG each.
//   viewer_screen OUTDIR      writes start-page.png and view-0.png .. view-4.png into OUTDIR
// Run under Xvfb (scripts/screenshot-viewer); everything lives in a temporary folder.
#include "DayFixture.h"
#include "ScreenSupport.h"

#include "viewer/daylists/frmViewer.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>

using namespace ostrel;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: viewer_screen OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);

    test::ViewerInstall install;
    install.prepareInstall();
    test::writeFixtureDay(*install.monitor());
    auto viewer = install.makeViewer();
    if (!viewer->Main(""))
        return 1;
    viewer::ViewerWindows windows(*viewer);
    windows.showStartPage();
    test::saveScreen(*windows.startPage(), out / "start-page.png");

    test::pressStart(windows);
    viewer::frmViewer* lists = windows.dayLists();
    if (!lists)
        return 1;
    lists->resize(1150, 420);
    const char* const TOOLS[] = {"miVisitors", "miAlerts", "miSpiders", "miExceptions", "miCurrent"};
    for (int view = 0; view < 5; ++view) {
        lists->runTool(TOOLS[view]);
        test::saveScreen(*lists, out / ("view-" + std::to_string(view) + ".png"));
    }
    lists->close();
    windows.startPage()->close();
    return 0;
}
