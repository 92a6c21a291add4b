// SPDX-License-Identifier: GPL-3.0-or-later
// The live grids' two hot paths: FilterGrids, run on every choice of site, over four grids of
// 100,000 rows; and UpdateGrid, run on every hit, for one visitor among 5,000 open visits. Each
// has a peer in the same run: the bare loop over the same strings (the least any filter or find
// could cost), so the printed times read as a ratio to it.
#include "engine/LiveGrids.h"
#include "engine/fakes/RecordingCaptions.h"
#include "engine/fakes/RecordingGridSeams.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace ostrel;

namespace {

constexpr int SITES = 10;
constexpr int FILTER_ROWS = 100'000;
constexpr int OPEN_VISITS = 5'000;

struct Monitor : engine::RecordingGridSeams {
    engine::RecordingCaptions captions;
    engine::LiveGrids live = liveGrids(captions);

    Monitor()
    {
        for (int s = 1; s <= SITES; ++s) {
            core::SiteRecord site;
            site.Name = "site" + std::to_string(s) + ".example.com";
            sites.Sites.push_back(site);
        }
        core::AddDefaultExTypes(exTypes);
    }

    core::CurrentVisitor visitor(int i) const
    {
        core::CurrentVisitor v;
        v.SiteNumber = 1 + i % SITES;
        v.IPAddress = "10." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) + "." +
            std::to_string(i % 256);
        v.DNS = "host-" + std::to_string(i) + ".dsl.example.net";
        v.Browser = "IE6";
        v.CurrentPage = "/products/item" + std::to_string(i % 97) + ".htm";
        v.Referrer = "http://www.google.com/search?q=item+" + std::to_string(i % 97);
        v.VisitNumber = 1 + i % 3;
        v.VisitorNumber = i + 1;
        v.CountryCode = "US";
        return v;
    }
};

void fillSiteRows(core::Grid& grid, int rows, bool withName)
{
    for (int i = 0; i < rows; ++i) {
        int row = grid.addRow();
        int site = i % (SITES + 1);  // some rows of no site (0)
        grid.setText(row, 0, std::to_string(site));
        if (withName)
            grid.setText(row, 1, "site" + std::to_string(site) + ".example.com");
        grid.setText(row, 3, std::to_string(1 + i % 4));
    }
}

void BM_FilterGrids(benchmark::State& state)
{
    auto m = std::make_unique<Monitor>();
    for (int i = 0; i < FILTER_ROWS; ++i) {
        int row = m->grids.VsGrid.addRow();
        m->grids.VsGrid.setText(row, 0, m->sites.site(1 + i % SITES).Name);
    }
    fillSiteRows(m->grids.logGrid, FILTER_ROWS, true);
    fillSiteRows(m->grids.spiderGrid, FILTER_ROWS, true);
    fillSiteRows(m->grids.exGrid, FILTER_ROWS, true);
    m->sites.site(3).AlertFilter = 2;
    int32_t choices[] = {3, 0};  // the user going between one site and all sites
    int turn = 0;
    for (auto _ : state) {
        m->state.CurrentSite = choices[turn++ % 2];
        m->live.FilterGrids();
    }
    state.counters["rows"] = 4.0 * FILTER_ROWS;
}
BENCHMARK(BM_FilterGrids)->Unit(benchmark::kMillisecond);

/// Peer: one comparison per row of four 100,000-string columns into a flag each.
void BM_FilterGridsPeer(benchmark::State& state)
{
    std::vector<std::string> column;
    for (int i = 0; i < 4 * FILTER_ROWS; ++i)
        column.push_back("site" + std::to_string(i % SITES) + ".example.com");
    std::vector<char> hidden(column.size());
    std::string wanted = "site3.example.com";
    for (auto _ : state) {
        for (size_t i = 0; i < column.size(); ++i)
            hidden[i] = column[i] != wanted;
        benchmark::DoNotOptimize(hidden.data());
    }
}
BENCHMARK(BM_FilterGridsPeer)->Unit(benchmark::kMillisecond);

/// UpdateGrid for the visitor at a position among the open visits: 0 the first, 1 the middle,
/// 2 the last; 3 the last with the grid's rows out of step with the table (a row gone before its
/// visitor), which makes the whole grid be searched.
void BM_UpdateGrid(benchmark::State& state)
{
    auto m = std::make_unique<Monitor>();
    for (int i = 0; i < OPEN_VISITS; ++i)
        m->live.AddVisitorToGrid(m->visitors.add(m->visitor(i)));
    if (state.range(0) == 3)
        m->grids.VsGrid.removeRow(1);
    const int32_t index = state.range(0) == 0 ? 1 : state.range(0) == 1 ? OPEN_VISITS / 2 : OPEN_VISITS;
    int64_t second = 0;
    for (auto _ : state) {
        core::CurrentVisitor& v = m->visitors[index];
        v.LastHitTime = values::Date::fromSeconds(++second);
        v.RowChanged = true;
        m->live.UpdateGrid(index);
    }
}
BENCHMARK(BM_UpdateGrid)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

/// Peer: the bare linear search for the last of 5,000 keys.
void BM_UpdateGridPeer(benchmark::State& state)
{
    Monitor m;
    std::vector<std::string> keys;
    for (int i = 0; i < OPEN_VISITS; ++i) {
        core::CurrentVisitor v = m.visitor(i);
        keys.push_back(core::visitorKey(v.SiteNumber, v.IPAddress));
    }
    const std::string wanted = keys.back();
    for (auto _ : state) {
        size_t found = 0;
        while (found < keys.size() && keys[found] != wanted)
            ++found;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_UpdateGridPeer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
