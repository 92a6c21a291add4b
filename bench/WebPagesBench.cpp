// SPDX-License-Identifier: GPL-3.0-or-later
// The web pages most asked for, built over 20 sites and 1,000 open visits: the sites page and the
// visitor table of all sites ("?SITETABLE&site=ALL"). The peer in the same run writes the same
// visitors as an HTML table through the grid export of the daily reports (one escaped cell per
// field), so the printed times read as a ratio to a plain table writer.
#include "core/grid/GridToHTML.h"
#include "platform/fakes/FakeClock.h"
#include "values/VbConversions.h"
#include "webaccess/pages/WebPages.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

using namespace ostrel;

namespace {

constexpr int SITES = 20;
constexpr int OPEN_VISITS = 1'000;

struct Monitor {
    core::GlobalSettings settings;
    core::Branding branding;
    core::SiteTable sites;
    core::CurrentVisitors visitors;
    core::MainGrids grids;
    core::MainWindowState state;
    platform::FakeClock clock{*values::Date::fromParts(2026, 12, 18, 10, 30, 0)};
    webaccess::PageContext context{
        settings, branding, sites, visitors, grids, state, nullptr, nullptr, clock, std::filesystem::path(), nullptr};
    webaccess::WebPages pages{context};

    Monitor()
    {
        state.Today = *values::Date::fromParts(2026, 12, 18);
        for (int s = 1; s <= SITES; ++s) {
            core::SiteRecord site;
            site.Name = "site" + std::to_string(s);
            site.Domain = "www.site" + std::to_string(s) + ".example.com";
            site.WebAccess = true;
            site.WebReferrers = true;
            site.CurrentVisitors = OPEN_VISITS / SITES;
            sites.Sites.push_back(site);
        }
        for (int i = 0; i < OPEN_VISITS; ++i) {
            core::CurrentVisitor v;
            v.SiteNumber = 1 + i % SITES;
            v.IPAddress = "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256);
            v.DNS = "host-" + std::to_string(i) + ".dsl.example.net";
            v.Browser = "IE6";
            v.CurrentPage = "/products/item" + std::to_string(i % 97) + ".htm?a=1&b=<2>";
            v.Referrer = "http://www.google.com/search?q=item+" + std::to_string(i % 97);
            v.VisitNumber = 1 + i % 3;
            v.VisitorNumber = i + 1;
            v.CountryName = "United States";
            v.StartTime = *values::Date::fromParts(2026, 12, 18, 10, 0, i % 60);
            v.LastHitTime = v.StartTime.addSeconds(90);
            visitors.add(v);
        }
    }
};

Monitor& monitor()
{
    static Monitor m;
    return m;
}

webaccess::WebClient client()
{
    webaccess::WebClient c;
    c.ClientNo = 1;
    c.Path = "/";
    c.LoggedOn = true;
    c.AllSites = true;
    return c;
}

void SitesTable(benchmark::State& state)
{
    Monitor& m = monitor();
    const webaccess::WebClient c = client();
    for (auto _ : state)
        benchmark::DoNotOptimize(m.pages.SitesTable(c));
}
BENCHMARK(SitesTable)->Unit(benchmark::kMicrosecond);

void VisitorsTableAll(benchmark::State& state)
{
    Monitor& m = monitor();
    const webaccess::WebClient c = client();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string page = m.pages.VisitorsTable(c, "ALL");
        bytes = page.size();
        benchmark::DoNotOptimize(page);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(VisitorsTableAll)->Unit(benchmark::kMicrosecond);

/// The peer: the same 1,000 visitors, nine columns each, through the grid export into a file.
void GridExportPeer(benchmark::State& state)
{
    Monitor& m = monitor();
    core::Grid grid;
    grid.setFormatString("No|Visit|DNS Name|On Page|Start Time|Last Time|Browser|Loc|Referrer");
    for (const core::CurrentVisitor& v : m.visitors) {
        const int row = grid.addRow();
        const std::string cells[] = {std::to_string(v.VisitorNumber), std::to_string(v.VisitNumber), v.DNS,
            v.CurrentPage, values::Format(v.StartTime, "hh:mm:ss"), values::Format(v.LastHitTime, "hh:mm:ss"),
            v.Browser, v.CountryName, v.Referrer};
        for (int col = 0; col < 9; ++col)
            grid.setText(row, col, cells[col]);
    }
    const std::string file = "/tmp/ostrel-web-pages-bench-" + std::to_string(::getpid()) + ".htm";
    for (auto _ : state)
        benchmark::DoNotOptimize(core::GridToHTMLFile(grid, file, "Visitors", "All sites", false, true, "Ostrel"));
    std::filesystem::remove(file);
}
BENCHMARK(GridExportPeer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
