// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the main window stays responsive with 5,000 open visits and the alerts, spiders,
// exceptions and trace grids at 100,000 rows each: the user's choice of a site in the tree, a view
// switch, one visitor's hit and a repaint of the whole window, each with the window shown. Peers
// in the same run: the same tree choice and hit on the headless grids with no window, and the
// repaint of a window over empty grids, so the times read as the window's share.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "console/mainwindow/CaptionsRelay.h"
#include "console/mainwindow/ConsoleIcons.h"
#include "console/mainwindow/frmLog.h"
#include "engine/fakes/RecordingGridSeams.h"
#include "uikit/ImageList.h"

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace ostrel;

namespace {

constexpr int SITES = 10;
constexpr int OPEN_VISITS = 5'000;
constexpr int BIG_ROWS = 100'000;

core::CurrentVisitor visitor(int i)
{
    core::CurrentVisitor v;
    v.SiteNumber = 1 + i % SITES;
    v.IPAddress =
        "10." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
    v.DNS = "host-" + std::to_string(i) + ".dsl.example.net";
    v.Browser = "IE6";
    v.CurrentPage = "/products/item" + std::to_string(i % 97) + ".htm";
    v.Referrer = "http://www.google.com/search?q=item+" + std::to_string(i % 97);
    v.VisitNumber = 1 + i % 3;
    v.VisitorNumber = i + 1;
    v.CountryCode = "US";
    return v;
}

void fillSiteRows(core::Grid& grid, int rows)
{
    const core::DrawingOff off(grid);
    for (int i = 0; i < rows; ++i) {
        const int row = grid.addRow();
        const int site = i % (SITES + 1);  // some rows of no site (0)
        grid.setText(row, core::SITE_NUMBER_COL, std::to_string(site));
        grid.setText(row, core::SITE_NAME_COL, "site" + std::to_string(site) + ".example.com");
        grid.setText(row, 2, std::to_string(i + 1));
        grid.setText(row, 3, std::to_string(1 + i % 4));
        grid.setText(row, 4, "2024-05-06 10:00:00 row " + std::to_string(i));
    }
}

/// The engine's state, filled or empty, with or without a window over it.
struct Monitor {
    Monitor(bool filled, bool withWindow)
        : seams(std::filesystem::path(dir.path().toStdString())), live(seams.liveGrids(relay)),
          images(uikit::ImageList::builtIn())
    {
        for (int s = 1; s <= SITES; ++s) {
            core::SiteRecord site;
            site.Name = "site" + std::to_string(s) + ".example.com";
            seams.sites.Sites.push_back(site);
            core::AddDefaultAlert(seams.sites, s, core::DEFAULT_ALERT_NAME);
        }
        core::AddDefaultExTypes(seams.exTypes);
        console::addConsolePictures(images);
        if (filled) {
            for (int i = 0; i < OPEN_VISITS; ++i)
                seams.openVisit(live, visitor(i));
            fillSiteRows(seams.grids.logGrid, BIG_ROWS);
            fillSiteRows(seams.grids.spiderGrid, BIG_ROWS);
            fillSiteRows(seams.grids.exGrid, BIG_ROWS);
            fillSiteRows(seams.grids.TraceGrid, BIG_ROWS);
        }
        seams.state.ShowTraceView = true;
        seams.state.ShowVisitedPages = true;
        if (withWindow) {
            window = std::make_unique<console::frmLog>(console::frmLogParts{seams.state, seams.sites, seams.exTypes,
                seams.grids, live, seams.prompter, seams.log, images, "Ostrel", dir.path().toStdString(), "2.0.0"});
            relay.setTarget(window.get());
            window->load();
            window->resize(1360, 720);
            window->show();
            QApplication::processEvents();
        }
        model = std::make_unique<console::MainWindowModel>(
            seams.state, seams.sites, seams.exTypes, seams.grids, live, "Ostrel");
    }

    /// The user going between one site and all sites in the tree.
    void treeChoice(int turn)
    {
        const std::string key = turn % 2 ? "lf3" : "lf0";
        model->onTreeNodeClick(key);
        if (window)
            QApplication::processEvents();
    }

    QTemporaryDir dir;
    engine::RecordingGridSeams seams;
    console::CaptionsRelay relay;
    engine::LiveGrids live;
    uikit::ImageList images;
    std::unique_ptr<console::frmLog> window;
    std::unique_ptr<console::MainWindowModel> model;
};

void BM_TreeChoiceWindow(benchmark::State& state)
{
    Monitor m(true, true);
    int turn = 0;
    for (auto _ : state)
        m.treeChoice(turn++);
}
BENCHMARK(BM_TreeChoiceWindow)->Unit(benchmark::kMillisecond);

void BM_TreeChoiceHeadless(benchmark::State& state)
{
    Monitor m(true, false);
    int turn = 0;
    for (auto _ : state)
        m.treeChoice(turn++);
}
BENCHMARK(BM_TreeChoiceHeadless)->Unit(benchmark::kMillisecond);

void BM_SwitchViewWindow(benchmark::State& state)
{
    Monitor m(true, true);
    int16_t view = core::VIEW_VISITORS;
    for (auto _ : state) {
        m.seams.state.CurrentView = view;
        m.window->SwitchView();
        QApplication::processEvents();
        view = int16_t(view % core::VIEW_EXCEPTIONS + 1);
    }
}
BENCHMARK(BM_SwitchViewWindow)->Unit(benchmark::kMillisecond);

void hit(Monitor& m, int turn)
{
    const int32_t index = 1 + (turn * 7919) % OPEN_VISITS;
    m.seams.visitors[index].CurrentPage = "/moved/" + std::to_string(turn) + ".htm";
    m.seams.visitors[index].RowChanged = true;
    m.live.UpdateGrid(index);
    if (m.window)
        QApplication::processEvents();
}

void BM_VisitorHitWindow(benchmark::State& state)
{
    Monitor m(true, true);
    int turn = 0;
    for (auto _ : state)
        hit(m, turn++);
}
BENCHMARK(BM_VisitorHitWindow)->Unit(benchmark::kMicrosecond);

void BM_VisitorHitHeadless(benchmark::State& state)
{
    Monitor m(true, false);
    int turn = 0;
    for (auto _ : state)
        hit(m, turn++);
}
BENCHMARK(BM_VisitorHitHeadless)->Unit(benchmark::kMicrosecond);

void repaint(benchmark::State& state, bool filled)
{
    Monitor m(filled, true);
    for (auto _ : state) {
        QPixmap picture = m.window->grab();
        benchmark::DoNotOptimize(picture);
    }
}

void BM_RepaintFull(benchmark::State& state) { repaint(state, true); }
BENCHMARK(BM_RepaintFull)->Unit(benchmark::kMillisecond);

void BM_RepaintEmpty(benchmark::State& state) { repaint(state, false); }
BENCHMARK(BM_RepaintEmpty)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
