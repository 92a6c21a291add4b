// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's charts over a year of a busy site: the day-summary chart, a visit-rule chart (one
// keyed search and one day's walk per day) and the top-N charts by referrer and by country (one
// walk over the year, a Visitor look-up per visit for countries), each against a plain SQL
// aggregation of the same records straight from the same table files (one GROUP BY over the
// Visits file's day index, countries joined to the Visitor file). The year is written once by
// the monitor's own database layer into a temporary folder; each side runs three times and the
// medians and their ratios are printed.
//   charts_bench [--per-day N]      (visits a day, default 1000: 365,000 visits in the year)
#include "MonitorWriter.h"

#include "core/visits/VisitTables.h"
#include "platform/FileNames.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingPrompter.h"
#include "platform/fakes/RecordingUrlOpener.h"
#include "tests/support/TempDir.h"
#include "viewer/charts/ChartBuilders.h"
#include "viewer/program/ViewerProgram.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

using namespace ostrel;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int RUNS = 3;
constexpr int DAYS = 365;
int g_perDay = 1000;

values::Date firstDay() { return *values::Date::fromParts(2023, 1, 1); }

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "charts_bench: %s\n", what.c_str());
    std::exit(1);
}

/// A year of "busy": g_perDay visits a day by a pool of returning visitors, one in ten a spider,
/// referrers from 300 hosts (a third of the visits have none), visitors from 20 countries.
struct BusyYear {
    test::TempDir program, machine, user;
    platform::FakeClock clock{firstDay().addDays(DAYS)};
    platform::RecordingPrompter prompter;
    platform::RecordingUrlOpener opener;
    std::unique_ptr<viewer::ViewerProgram> viewer;

    BusyYear()
    {
        const std::filesystem::path data = program.path() / "Data";
        std::filesystem::create_directories(data);
        program.write("OSTREL.INI", "[busy]\r\nDomain=busy.example\r\n\r\n");
        const auto start = Clock::now();
        {
            test::MonitorWriter monitor(data, machine.path(), user.path(), {"busy"});
            static const char* const COUNTRIES[] = {"GB", "US", "DE", "FR", "NL", "IN", "JP", "BR", "CA", "AU", "ES",
                "IT", "SE", "PL", "CN", "RU", "MX", "ZA", "IE", "NZ"};
            uint32_t seed = 7;
            auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
            for (int d = 0; d < DAYS; ++d) {
                const values::Date day = firstDay().addDays(d);
                int spiders = 0;
                for (int i = 0; i < g_perDay; ++i) {
                    const uint32_t who = next() % uint32_t(std::max(1, g_perDay * 20));
                    const bool spider = next() % 10 == 0;
                    spiders += spider;
                    const uint32_t ref = next() % 450;
                    monitor.visit({.site = "busy",
                        .ip = "10." + std::to_string(who >> 16) + "." + std::to_string((who >> 8) & 255) + "." +
                            std::to_string(who & 255),
                        .start = day.addSeconds(int64_t(i) * 86000 / g_perDay),
                        .dns = "h" + std::to_string(who) + ".example",
                        .browser = spider ? "Bot" : (ref % 3 ? "IE6" : "FF1"),
                        .spider = spider ? "Crawler" + std::to_string(ref % 5) : std::string(),
                        .referrer = ref < 300 ? "http://r" + std::to_string(ref) + ".example/" : std::string(),
                        .country = COUNTRIES[who % 20],
                        .ended = true,
                        .pages = ref % 2 ? std::vector<std::pair<std::string, int>>{{"/p.htm", 90}}
                                         : std::vector<std::pair<std::string, int>>{}});
                }
                monitor.daySummary("busy", day, g_perDay, 0, spiders, 0);
            }
            monitor.commit();
        }
        std::printf("charts_bench: %d visits written in %.1f s\n", g_perDay * DAYS,
            std::chrono::duration<double>(Clock::now() - start).count());
        test::writeIpcc(data, {{"010000000000", "GB"}});
        viewer = std::make_unique<viewer::ViewerProgram>(
            platform::Paths{program.path(), machine.path(), user.path()}, clock, prompter, opener);
        if (!viewer->Main(""))
            fail("the viewer did not open the tables");
        viewer->state().SelectedSite = 1;
    }

    std::filesystem::path table(std::string_view name) const
    {
        return platform::findFileNoCase(program.path() / "Data", std::string(name) + ".DBF");
    }
};

/// The peer: one read-only connection to each table file.
class Sql {
public:
    explicit Sql(const std::filesystem::path& visits, const std::filesystem::path& visitor)
    {
        if (sqlite3_open_v2(visits.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            fail("cannot open " + visits.string());
        const std::string attach = "ATTACH DATABASE '" + visitor.string() + "' AS v";
        if (sqlite3_exec(m_db, attach.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sqlite3_errmsg(m_db));
    }
    ~Sql() { sqlite3_close(m_db); }

    /// Runs a query with the range's two keys bound; returns the sum of its second column and
    /// the number of rows.
    std::pair<int64_t, int64_t> run(const char* sql, const std::string& low, const std::string& high)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            fail(sqlite3_errmsg(m_db));
        sqlite3_bind_text(stmt, 1, low.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, high.c_str(), -1, SQLITE_TRANSIENT);
        int64_t sum = 0, rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            sum += sqlite3_column_int64(stmt, 1);
            ++rows;
        }
        sqlite3_finalize(stmt);
        return {sum, rows};
    }

private:
    sqlite3* m_db = nullptr;
};

double medianSeconds(const std::function<void()>& work)
{
    std::vector<double> times;
    for (int run = 0; run < RUNS; ++run) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[RUNS / 2];
}

// Visits columns of the table file: f3 Site, f7 VisitNo, f8 VisitDate, f15 Spider, f17 Referrer,
// f2 IP; k2 is the day order (Site + DTOS(VisitDate) + VisitNo). Visitor: f2 IP, f3 Site,
// f7 Country, k1 its key (IP + Site).
constexpr const char* FIRST_VISITS_SQL =
    "SELECT substr(k2, 21, 8) AS d, SUM(trim(f15) = 'N' AND CAST(f7 AS INTEGER) <= 1) FROM records"
    " WHERE deleted = 0 AND k2 >= ?1 AND k2 < ?2 GROUP BY d";
constexpr const char* REFERRERS_SQL =
    "SELECT trim(f17) AS r, COUNT(*) AS c FROM records WHERE deleted = 0 AND k2 >= ?1 AND k2 < ?2"
    " AND trim(f15) = 'N' AND trim(f17) <> '' GROUP BY r ORDER BY c DESC";
constexpr const char* COUNTRIES_SQL =
    "SELECT trim(v.f7) AS country, COUNT(*) AS c FROM records AS visit JOIN v.records AS v"
    " ON v.deleted = 0 AND v.k1 = substr(visit.k1, 1, 65)"
    " WHERE visit.deleted = 0 AND visit.k2 >= ?1 AND visit.k2 < ?2 AND trim(visit.f15) = 'N'"
    " AND trim(v.f7) <> '' GROUP BY country ORDER BY c DESC";

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--per-day") == 0)
            g_perDay = std::max(1, std::atoi(argv[i + 1]));
    }
    BusyYear year;
    viewer::ViewerDatabase& db = *year.viewer->database();
    viewer::ChartBuilders builders(year.viewer->state(), db);
    builders.selectTags();
    viewer::ChartChoice choice;
    choice.FromDate = firstDay();
    choice.ToDate = firstDay().addDays(DAYS - 1);
    choice.SiteKey = core::VisitTables::siteKey("busy");
    const std::string low = choice.SiteKey + choice.FromDate.toDigits();
    const std::string high = choice.SiteKey + choice.ToDate.addDays(1).toDigits();
    Sql sql(year.table("Visits"), year.table("Visitor"));

    viewer::ChartData chart;
    core::Grid grid;
    auto totalOf = [&](int row, int col) { return std::atoll(grid.text(row, col).c_str()); };

    struct Line {
        const char* name;
        std::function<int64_t()> chart;  // returns the chart's total
        const char* sql;
    };
    const Line LINES[] = {
        {"Total Visitors (day summaries)",
            [&] {
                builders.SummaryChart(choice, 1, chart, grid);
                return totalOf(4, 1);
            },
            nullptr},
        {"First Time Visits (daily walks)",
            [&] {
                builders.SummaryChart(choice, 7, chart, grid);
                return totalOf(4, 1);
            },
            FIRST_VISITS_SQL},
        {"Top Referrers (one walk)",
            [&] {
                builders.ByVisitor(choice, 6, chart, grid);
                return totalOf(1, 2);
            },
            REFERRERS_SQL},
        {"By Country (walk and look-ups)",
            [&] {
                builders.ByVisitor(choice, 0, chart, grid);
                return totalOf(1, 2);
            },
            COUNTRIES_SQL},
    };
    std::printf("%-36s %12s %12s %8s\n", "chart over 365 days", "chart s", "SQL s", "ratio");
    for (const Line& line : LINES) {
        int64_t chartTotal = 0;
        const double chartSeconds = medianSeconds([&] { chartTotal = line.chart(); });
        if (!line.sql) {
            std::printf("%-36s %12.3f %12s %8s   (total %lld)\n", line.name, chartSeconds, "-", "-",
                static_cast<long long>(chartTotal));
            continue;
        }
        std::pair<int64_t, int64_t> peer;
        const double sqlSeconds = medianSeconds([&] { peer = sql.run(line.sql, low, high); });
        std::printf("%-36s %12.3f %12.3f %8.2f   (total %lld, SQL %lld)\n", line.name, chartSeconds, sqlSeconds,
            chartSeconds / sqlSeconds, static_cast<long long>(chartTotal), static_cast<long long>(peer.first));
        if (peer.first != chartTotal)
            std::printf("  the totals differ: the SQL peer does not count what the chart counts\n");
    }
    return 0;
}
