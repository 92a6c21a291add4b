// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's load of a busy day: 100,000 visits of one site written by the monitor's own
// database layer, loaded into the day lists (LoadData), against a peer that walks the same
// records with the same table calls and builds nothing. The ratio is what the lists, the
// visitor look-ups' rows, the ordering and the grid cost on top of reading the tables.
//   viewer_bench [--visits N]      (default 100000; the day is written once into a temporary folder)
#include "MonitorWriter.h"

#include "core/visits/VisitTables.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingPrompter.h"
#include "platform/fakes/RecordingUrlOpener.h"
#include "tests/support/TempDir.h"
#include "values/FixedText.h"
#include "viewer/daylists/DayLists.h"
#include "viewer/program/ViewerProgram.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace ostrel;

namespace {

int g_visits = 100000;

values::Date day() { return *values::Date::fromParts(2024, 3, 9); }

/// A program folder with the sites file and a day of g_visits visits of "alpha", made once.
struct BusyDay {
    test::TempDir program, machine, user;
    platform::FakeClock clock{day().addSeconds(23 * 3600)};
    platform::RecordingPrompter prompter;
    platform::RecordingUrlOpener opener;
    std::unique_ptr<viewer::ViewerProgram> viewer;

    BusyDay()
    {
        const std::filesystem::path data = program.path() / "Data";
        std::filesystem::create_directories(data);
        program.write("OSTREL.INI", "[alpha]\r\nDomain=alpha.example\r\n\r\n");
        {
            test::MonitorWriter monitor(data, machine.path(), user.path(), {"alpha"});
            for (int i = 0; i < g_visits; ++i) {
                monitor.visit({.site = "alpha",
                    .ip = "10." + std::to_string(i / 62500) + "." + std::to_string(i / 250 % 250) + "." +
                        std::to_string(i % 250),
                    .start = day().addSeconds(i % 86000),
                    .dns = "host" + std::to_string(i) + ".example",
                    .referrer = "http://ref.example/",
                    .ended = true});
            }
            monitor.daySummary("alpha", day(), g_visits, 0, 0, 0);
        }
        test::writeIpcc(data, {{"010000000000", "GB"}});
        viewer = std::make_unique<viewer::ViewerProgram>(
            platform::Paths{program.path(), machine.path(), user.path()}, clock, prompter, opener);
        if (!viewer->Main(""))
            std::abort();
        viewer->state().SelectedSite = 1;
    }
};

BusyDay& busyDay()
{
    static BusyDay instance;
    return instance;
}

void BM_LoadData(benchmark::State& state)
{
    BusyDay& fixture = busyDay();
    viewer::DayLists lists({fixture.viewer->state(), *fixture.viewer->database(), fixture.viewer->reporter(),
        fixture.viewer->registry(), fixture.clock});
    lists.ViewType = viewer::VIEW_ALL_VISITORS;
    lists.ViewDate = day();
    for (auto _ : state) {
        lists.LoadData();
        if (lists.DayVisitors != g_visits)
            state.SkipWithError("wrong count");
    }
    state.counters["visits/s"] = benchmark::Counter(double(g_visits), benchmark::Counter::kIsIterationInvariantRate);
}

// The peer: the same ordered walk with the same field reads and visitor look-ups, and no lists.
void BM_WalkOnly(benchmark::State& state)
{
    BusyDay& fixture = busyDay();
    viewer::ViewerDatabase& db = *fixture.viewer->database();
    const std::string site = core::VisitTables::siteKey("alpha");
    const char* const FIELDS[] = {"Site", "VisitDate", "IP", "VisitNo", "Spider", "SpiderT", "VisitTime", "LastPage",
        "Referrer", "Alert", "AlertNo", "MinsOn", "HackRaised"};
    for (auto _ : state) {
        int count = 0;
        db.TBVISITS.SetCurrentIndex("key1");
        for (int32_t status = db.TBVISITS.GetGreaterThanOrEqual(site + "2024030900000"); status == 0;
             status = db.TBVISITS.SkipRecords(1)) {
            for (const char* field : FIELDS)
                benchmark::DoNotOptimize(db.TBVISITS.FieldValue(field));
            const std::string ip = db.TBVISITS.FieldValue("IP").toString();
            if (db.TBVIS.GetEqual(core::VisitTables::visitorRecordKey(values::trim(ip), "alpha")) == 0) {
                benchmark::DoNotOptimize(db.TBVIS.FieldValue("Name"));
                benchmark::DoNotOptimize(db.TBVIS.FieldValue("DNS"));
                benchmark::DoNotOptimize(db.TBVIS.FieldValue("Country"));
            }
            ++count;
        }
        if (count != g_visits)
            state.SkipWithError("wrong count");
    }
}

BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadData)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--visits") == 0)
            g_visits = std::atoi(argv[i + 1]);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
