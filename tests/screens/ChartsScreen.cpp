// SPDX-License-Identifier: GPL-3.0-or-later
// Photographs the viewer's chart window over fixture weeks written by the monitor's own database
// layer: each kind of chart (day summaries daily, weekly and monthly; a visit rule; an alert rule;
// an exception type; the three pies; the four bar lists) and the data tab, one PNG each.
//   charts_screen OUTDIR      writes chart-<name>.png into OUTDIR
// Run under Xvfb (scripts/screenshot-charts); everything lives in a temporary folder.
#include "ScreenSupport.h"
#include "ViewerFixture.h"

#include "viewer/charts/frmCharts.h"

#include <QApplication>
#include <QRadioButton>
#include <QTabWidget>

#include <cstdio>
#include <filesystem>

using namespace ostrel;

namespace {

values::Date firstDay() { return *values::Date::fromParts(2024, 2, 1); }
constexpr int DAYS = 60;

/// Two months of "alpha": a day summary every day (fewer at weekends), and visits on each day of
/// the last three weeks from eight countries, three browsers, two spiders, twelve referrers,
/// returning visitors and both alert rules; a few exceptions a day.
void writeWeeks(test::MonitorWriter& m)
{
    static const char* const COUNTRIES[] = {"GB", "GB", "GB", "US", "US", "DE", "FR", "NL", "JP", "BR"};
    static const char* const BROWSERS[] = {"IE6", "IE6", "IE6", "FF1", "FF1", "OP7"};
    uint32_t seed = 11;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    for (int d = 0; d < DAYS; ++d) {
        const values::Date day = firstDay().addDays(d);
        const bool weekend = day.weekday() == 1 || day.weekday() == 7;
        const int visitors = int(weekend ? 40 + next() % 20 : 90 + next() % 60) + d;
        m.daySummary("alpha", day, visitors, int(next() % 6), visitors / 8, int(next() % 9), int(next() % 25));
        if (d < DAYS - 21)
            continue;
        const int visits = weekend ? 6 : 14;
        for (int i = 0; i < visits; ++i) {
            const uint32_t who = next() % 40;
            const bool spider = next() % 7 == 0;
            const uint32_t ref = next() % 20;
            m.visit({.site = "alpha",
                .ip = "10.0.1." + std::to_string(who),
                .start = day.addSeconds(int64_t(7 + next() % 15) * 3600 + next() % 3600),
                .dns = "host" + std::to_string(who) + ".example.net",
                .browser = spider ? "Bot" : BROWSERS[next() % 6],
                .spider = spider ? (ref % 2 ? "Googlebot" : "Bingbot") : std::string(),
                .referrer = ref < 12 ? "http://site" + std::to_string(ref) + ".example/" : std::string(),
                .country = COUNTRIES[who % 10],
                .alertNo = int32_t(who % 9 == 0 ? 1 + who % 2 : 0),
                .hack = who == 13,
                .ended = true,
                .pages = next() % 2 ? std::vector<std::pair<std::string, int>>{{"/more.htm", int(next() % 400)}}
                                    : std::vector<std::pair<std::string, int>>{}});
        }
        for (uint32_t e = next() % 4; e > 0; --e)
            m.exception("alpha", e % 2 ? 404 : 122, day.addSeconds(3600 * (8 + e)), values::Variant("/gone.htm"),
                "10.0.1.1", 1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: charts_screen OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);

    test::ViewerInstall install(firstDay().addDays(DAYS - 1).addSeconds(12 * 3600));
    install.program.write("Data/Countries.txt",
        "GB,United Kingdom\r\nUS,United States\r\nDE,Germany\r\nFR,France\r\n"
        "NL,Netherlands\r\nJP,Japan\r\nBR,Brazil\r\n");
    install.prepareInstall();
    {
        auto monitor = install.monitor();
        writeWeeks(*monitor);
        monitor->commit();
    }
    auto viewer = install.makeViewer();
    if (!viewer->Main(""))
        return 1;
    viewer::ViewerWindows windows(*viewer);
    windows.showStartPage();
    for (QRadioButton* option : windows.startPage()->findChildren<QRadioButton*>()) {
        if (option->text().contains("Graphical"))
            option->setChecked(true);
    }
    test::pressStart(windows);
    viewer::frmCharts* charts = windows.charts();
    if (!charts)
        return 1;
    charts->resize(1200, 720);
    viewer::ChartWindow& model = *windows.chartsModel();
    const values::Date lastWeeks = firstDay().addDays(DAYS - 21);

    struct Shot {
        const char* name;
        const char* node;
        values::Date from;
        const char* period;
        const char* group;
    };
    const Shot SHOTS[] = {
        {"total-visitors-daily", "c1", firstDay().addDays(29), "miPrdMonth", "miDaily"},
        {"total-visitors-60-days", "c1", firstDay(), "miPrdAll", "miDaily"},
        {"total-visitors-weekly", "c1", firstDay(), "miPrdAll", "miWeekly"},
        {"total-visitors-monthly", "c1", firstDay(), "miPrdAll", "miMonthly"},
        {"first-time-visits", "c7", lastWeeks, "miPrdAll", "miDaily"},
        {"alert-rule", "a2", lastWeeks, "miPrdAll", "miDaily"},
        {"exception-type", "e1", lastWeeks, "miPrdAll", "miWeekly"},
        {"by-country", "c14", lastWeeks, "miPrdAll", "miDaily"},
        {"by-browser", "c15", lastWeeks, "miPrdAll", "miDaily"},
        {"by-spider-type", "c16", lastWeeks, "miPrdAll", "miDaily"},
        {"top-25-returning", "c17", lastWeeks, "miPrdAll", "miDaily"},
        {"by-time-of-day", "c18", lastWeeks, "miPrdAll", "miDaily"},
        {"by-day-of-week", "c19", lastWeeks, "miPrdAll", "miDaily"},
        {"top-referrers", "c20", lastWeeks, "miPrdAll", "miDaily"},
    };
    for (const Shot& shot : SHOTS) {
        model.txtFromDate_Validate(shot.from);
        charts->runTool(shot.period);
        charts->runTool(shot.group);
        // The exception type's node: the first type that is a 404 page.
        std::string node = shot.node;
        if (node == "e1") {
            for (size_t i = 0; i < viewer->state().ExTypes.size(); ++i) {
                if (viewer->state().ExTypes[i].Number == 404)
                    node = "e" + std::to_string(i + 1);
            }
        }
        model.Tree_NodeClick(node);
        charts->tabs().setCurrentIndex(0);
        test::saveScreen(*charts, out / ("chart-" + std::string(shot.name) + ".png"));
    }
    model.Tree_NodeClick("c1");
    charts->tabs().setCurrentIndex(1);
    test::saveScreen(*charts, out / "chart-data-tab.png");
    charts->close();
    windows.startPage()->close();
    return 0;
}
