// SPDX-License-Identifier: GPL-3.0-or-later
// The sites file writer over 1,000 to 30,000 sites with two rules and two log folders each, the
// size a hosting company's monitor reaches. Its peer in the same run is the same records written
// as plain key lines with no site grouping (the least any writer could cost), so the times read
// as a ratio to it and a writer that grows faster than the table shows at once.
#include "core/settings/SitesFile.h"
#include "platform/fakes/FakeClock.h"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace ostrel;

namespace {

core::SiteTable hostingTable(int sites)
{
    core::SiteTable table;
    for (int s = 1; s <= sites; ++s) {
        core::SiteRecord site;
        site.Name = "site" + std::to_string(s) + ".example.com";
        site.Folder = "/var/log/sites/" + std::to_string(s);
        site.Cluster = true;
        site.LastReadPos = 3'000'000'000LL + s;
        table.Sites.push_back(site);
        for (int r = 0; r < 2; ++r) {
            core::AlertRule rule;
            rule.Site = s;
            rule.Name = "Rule " + std::to_string(r);
            rule.DNSMasks = {"*.example.net"};
            table.AlertRules.push_back(rule);
            table.ClusterFolders.push_back({.Site = s, .ClusterFolder = site.Folder + "/" + std::to_string(r)});
        }
    }
    return table;
}

struct Files {
    platform::FakeClock clock;
    core::ProgramLog log{std::filesystem::temp_directory_path() / "ostrel-bench-no-log", clock};
    platform::PasswordProtection passwords{std::filesystem::temp_directory_path() / "ostrel-bench-store"};
    core::SettingsFiles files{std::filesystem::temp_directory_path(), "Bench", passwords, log};
};

void SitesIniText(benchmark::State& state)
{
    Files f;
    core::SiteTable table = hostingTable(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(core::sitesIniText(table, f.files));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(SitesIniText)->Arg(1'000)->Arg(10'000)->Arg(30'000)->Unit(benchmark::kMillisecond)->Complexity();

// Peer: every record's keys as lines, in table order, with no grouping by site.
void PlainKeyLines(benchmark::State& state)
{
    core::SiteTable table = hostingTable(int(state.range(0)));
    for (auto _ : state) {
        std::string out;
        for (const core::SiteRecord& site : table.Sites)
            core::writeIniKeys(core::siteKeys(), site, out);
        for (const core::AlertRule& rule : table.AlertRules)
            core::writeIniKeys(core::alertRuleKeys(), rule, out);
        for (const core::ClusterRecord& folder : table.ClusterFolders)
            core::writeIniKeys(core::clusterKeys(), folder, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(PlainKeyLines)->Arg(1'000)->Arg(10'000)->Arg(30'000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
