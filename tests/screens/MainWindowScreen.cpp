// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the main window with fixture sites, visitors, alerts, spiders, exceptions, visited pages
// and trace rows in one of its four views, so the look can be checked on a screenshot.
//   main_window_screen VIEW [seconds] [popup|tray|about|first]
// VIEW is 1 visitors, 2 alerts (site 1 chosen, its second rule selected; the second rule's rows
// coloured, the first rule's of colour 0), 3 spiders or 4 exceptions; "popup" opens the visitor
// pop-up over the first row, "tray" shows the tray summary in its corner, "about" the about
// window over the main window; "first" sizes the window as a first start on the screen.
#include "ConsoleFixtures.h"

#include "console/mainwindow/frmAbout.h"
#include "console/mainwindow/frmTraySummary.h"
#include "core/registry/RegistryStore.h"
#include "platform/fakes/RecordingProcessLauncher.h"

#include "uikit/GridView.h"

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <string>

using namespace ostrel;

namespace {

void addPagesAndTrace(core::MainGrids& grids)
{
    const char* pages[][2] = {
        {"/index.htm", "10:01:44"}, {"/products/list.htm", "10:02:05"}, {"/cart.asp", "10:03:30"}};
    int n = 0;
    for (const auto& page : pages) {
        // The pages of the visitor the window opens on, the first of the visitors grid.
        const int row = grids.pageGrid.addRow("1:192.0.2.10");
        grids.pageGrid.setText(row, 0, std::to_string(++n));
        grids.pageGrid.setText(row, 1, page[0]);
        grids.pageGrid.setText(row, 2, page[1]);
    }
    const char* lines[] = {"2024-05-06 10:01:44 192.0.2.10 GET /index.htm 200",
        "2024-05-06 10:02:05 198.51.100.7 GET /products/list.htm page=2 200",
        "2024-05-06 10:03:21 192.0.2.33 GET /missing.htm 404"};
    int pos = 10'240;
    for (const char* line : lines) {
        const int row = grids.TraceGrid.addRow();
        grids.TraceGrid.setText(row, 0, "www.example.com");
        grids.TraceGrid.setText(row, 1, std::to_string(pos += 96));
        grids.TraceGrid.setText(row, 2, line);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int view = argc > 1 ? std::atoi(argv[1]) : 1;
    QTemporaryDir folder;

    test::ConsoleFixture fixture(folder.path().toStdString());
    fixture.fillGrids();
    addPagesAndTrace(fixture.seams.grids);
    core::MainWindowState& state = fixture.seams.state;
    state.CurrentView = int16_t(view);
    state.ShowTraceView = true;
    state.ShowVisitedPages = view == core::VIEW_VISITORS;
    const bool first = argc > 3 && std::string(argv[3]) == "first";
    if (view == core::VIEW_ALERTS && !first) {
        state.CurrentSite = 1;
        fixture.seams.sites.site(1).AlertFilter = 2;
    }
    // A rule with a colour paints its rows; colour 0 leaves the grid's own.
    core::Grid& alerts = fixture.seams.grids.logGrid;
    for (int row = 1; row < alerts.rowCount(); ++row)
        if (alerts.text(row, core::ALERT_COL_RULE) == "2")
            alerts.setBackColour(row, 0, core::ALERT_COL_REFERRER, core::GridColour(0x00CCFFCC));
    fixture.seams.sites.site(1).CurrentVisitors = 7;
    // The header counts what the scan counted: the fixture's four alert rows, three of site 1.
    fixture.seams.sites.site(1).DayAlerts = fixture.seams.sites.site(1).TotalAlerts = 3;
    fixture.seams.sites.site(2).DayAlerts = fixture.seams.sites.site(2).TotalAlerts = 1;
    fixture.seams.counters.AllAlertsToday = fixture.seams.counters.AllAlertsTotal = 4;

    console::frmLog& window = fixture.makeWindow();
    window.load();
    window.ShowScanStatus("");
    window.bands().setCaption("miStatDNS", "Pending DNS: 2", "BandStat");
    fixture.seams.grids.VsGrid.selectRow(1);
    if (first) {
        window.sizeForFirstStart(QGuiApplication::primaryScreen()->availableGeometry());
    } else {
        window.resize(1360, 720);
        window.move(0, 0);
    }
    window.show();

    const std::string extra = argc > 3 ? argv[3] : "";
    core::RegistryStore store(folder.path().toStdString() + "/machine", folder.path().toStdString() + "/user");
    core::cRegistry registry(store);
    std::unique_ptr<console::frmTraySummary> summary;
    platform::RecordingProcessLauncher launcher;
    if (extra == "tray") {
        core::SiteTable& sites = fixture.seams.sites;
        sites.site(1).TotalVisitors = 31;
        sites.site(1).DayVisitors = 27;
        sites.site(2).TotalVisitors = 6;
        sites.site(2).CurrentVisitors = 0;
        sites.site(2).DayVisitors = 6;
        sites.site(4).TotalVisitors = 0;
        summary = std::make_unique<console::frmTraySummary>(
            console::TraySummaryParts{sites, state, registry, fixture.images, fixture.appFolder});
        summary->show();
    }
    if (extra == "about")
        QTimer::singleShot(300, &window, [&window, &launcher] {
            auto* about = new console::frmAbout({"Ostrel", 2, 0, 0, 3600, launcher, std::nullopt}, &window);
            about->show();
            about->move(window.geometry().center() - about->rect().center());
        });
    if (extra == "popup")
        QTimer::singleShot(700, &window, [&window] {
            uikit::GridView& grid = window.gridView(0);
            const QPoint at(grid.columnViewportPosition(4) + 40, grid.rowViewportPosition(0) + 8);
            window.bands().popup("Popup", grid.viewport()->mapToGlobal(at));
        });
    if (argc > 2)
        QTimer::singleShot(std::atoi(argv[2]) * 1000, &app, &QApplication::quit);
    return app.exec();
}
