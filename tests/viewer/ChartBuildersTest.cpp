// SPDX-License-Identifier: GPL-3.0-or-later
// The chart builders' numbers over tables the monitor's own layer wrote: day summaries around a
// weekend, a leap-year month end and a turn of the year; a day of visits that each meet one
// visit rule; exceptions of two types on two days; and the top-N orders with their ties.
#include "ViewerFixture.h"

#include "viewer/charts/ChartBuilders.h"

#include "core/visits/VisitTables.h"

using namespace ostrel;
using namespace ostrel::test;
using values::Date;
using viewer::ChartBuilders;
using viewer::ChartChoice;
using viewer::ChartData;

namespace {

// Drives the chart builders from end to end: the fixture writes summaries, visits and exceptions
// through a MonitorWriter and commits them, then starts a viewer on the same install and hands its
// state and database to ChartBuilders. A test describes a chart with choice(), calls a builder
// that fills chart and grid, and compares the grid's rows and the chart's series. The expected
// figures are sums over the fixture's days, so changing one written visit can shift several
// tables. The two ChartSort tests need no database.
Date day(int year, int month, int d) { return *Date::fromParts(year, month, d); }
/// The day of the visit-rule fixture: Tuesday 12 March 2024.
Date visitDay() { return day(2024, 3, 12); }
Date visitAt(int hour, int minute) { return visitDay().addSeconds(hour * 3600 + minute * 60); }

// GoogleTest builds a new fixture for each test, so visits a test adds do not reach the others.
class ChartBuildersTest : public ViewerTest {
protected:
    // The order matters: the install and country list come first, then the data, and the viewer
    // last, so that it opens a database that is already filled.
    void SetUp() override
    {
        prepareInstall();
        program.write("Data/Countries.txt", "GB,United Kingdom\r\nFR,France\r\n");
        {
            // The inner block destroys the writer before the viewer starts.
            std::unique_ptr<MonitorWriter> m = monitor();
            writeSummaries(*m);
            writeVisits(*m);
            m->commit();
        }
        viewer = startViewer();
        // Stops here when the database did not open, since it is dereferenced below.
        ASSERT_TRUE(viewer->database());
        viewer->state().SelectedSite = 1;
        builders = std::make_unique<ChartBuilders>(viewer->state(), *viewer->database());
        builders->selectTags();  // as the window does when it opens
    }

    /// Visitors a day: Wed 28 Feb 2, Thu 29 Feb 3, Fri 1 Mar 5, Sat 2 Mar 7, Sun 3 Mar 1,
    /// Mon 4 Mar 10 (1 a spider), Tue 5 Mar none, Wed 6 Mar 4; Tue 31 Dec 2024 6, Thu 2 Jan 2025 3.
    static void writeSummaries(MonitorWriter& m)
    {
        // 5 March has no summary at all, so the charts must supply its row of 0 themselves.
        const std::pair<Date, int32_t> DAYS[] = {{day(2024, 2, 28), 2}, {day(2024, 2, 29), 3}, {day(2024, 3, 1), 5},
            {day(2024, 3, 2), 7}, {day(2024, 3, 3), 1}, {day(2024, 3, 4), 10}, {day(2024, 3, 6), 4},
            {day(2024, 12, 31), 6}, {day(2025, 1, 2), 3}};
        // The downloads are twice the visitors, and 4 March alone has a spider, so charts that
        // read different fields give different numbers for that Monday: 10 visitors, 1 spider, 20
        // downloads.
        for (const auto& [date, visitors] : DAYS)
            m.daySummary("alpha", date, visitors, 0, date == day(2024, 3, 4) ? 1 : 0, 0, visitors * 2);
    }

    /// On visitDay(): A's 9th and B's 10th visit, and the first visits of C (two pages over 1:59,
    /// a referrer of blanks), E (two pages over 2:00), F (hacker, rule 2) and G (rule 1); a
    /// spider with every flag; a visit of alpha2. Exceptions: two 404 and one 122 that day, a
    /// 404 the next day, a 404 of alpha2.
    static void writeVisits(MonitorWriter& m)
    {
        // The earlier visits lie on the day before, so they raise the visit numbers of A and B
        // without entering the counts of visitDay().
        const Date before = visitDay().addDays(-1);
        for (int i = 0; i < 8; ++i)
            m.visit({.site = "alpha",
                .ip = "10.0.0.1",
                .start = before.addSeconds(3600 * (i + 1)),
                .country = "GB",
                .ended = true});
        // One visit more than the loop above, which puts B's next visit at the tenth and A's at
        // the ninth, on either side of the limit tested by chart type 9.
        for (int i = 0; i < 9; ++i)
            m.visit({.site = "alpha",
                .ip = "10.0.0.2",
                .start = before.addSeconds(3600 * (i + 1)),
                .country = "GB",
                .ended = true});
        // clang-format off
        m.visit({.site = "alpha", .ip = "10.0.0.1", .start = visitAt(8, 15), .dns = "a.example", .country = "GB", .ended = true});
        // The one visit here with a browser of its own; the other five human visits of the day
        // show up as IE6 in the browser chart.
        m.visit({.site = "alpha", .ip = "10.0.0.2", .start = visitAt(8, 45), .dns = "b.example", .browser = "NS4", .country = "GB", .ended = true});
        // The second page comes 119 seconds after the start, one second short of what chart type
        // 13 counts. The blanks must be treated as no referrer.
        m.visit({.site = "alpha", .ip = "10.0.0.3", .start = visitAt(9, 0), .dns = "c.example", .referrer = "   ", .country = "FR",
                 .ended = true, .pages = {{"/b.htm", 119}}});
        // ZZ is not in Countries.txt, so the visit is counted under an empty country name. 120
        // seconds is just enough for chart type 13.
        m.visit({.site = "alpha", .ip = "10.0.0.5", .start = visitAt(10, 30), .dns = "e.example", .referrer = "http://x.example/",
                 .country = "ZZ", .ended = true, .pages = {{"/c.htm", 120}}});
        // No country is given, which keeps this visit out of the country chart's total.
        m.visit({.site = "alpha", .ip = "10.0.0.6", .start = visitAt(10, 45), .dns = "f.example", .referrer = "http://y.example",
                 .alertNo = 2, .hack = true, .ended = true});
        // A start in the last minute of the day shows that a range takes in the whole of its final
        // day. The referrer differs from F's by its path alone.
        m.visit({.site = "alpha", .ip = "10.0.0.7", .start = visitAt(23, 59), .dns = "g.example", .referrer = "http://y.example/p",
                 .country = "GB", .alertNo = 1, .ended = true});
        // Meets the rules for alerts, hackers and several pages at once, so a rule that forgot to
        // leave out spiders would count one too many.
        m.visit({.site = "alpha", .ip = "66.249.0.1", .start = visitAt(7, 0), .dns = "crawl.example", .spider = "Google",
                 .alertNo = 1, .hack = true, .ended = true, .pages = {{"/x.htm", 300}}});
        // Lies on the same day but on another site, so it must not appear in alpha's figures.
        m.visit({.site = "alpha2", .ip = "10.0.0.9", .start = visitAt(9, 15), .ended = true, .pages = {{"/o.htm", 300}}});
        // clang-format on
        m.exception("alpha", 404, visitAt(9, 0), values::Variant("/a"), "10.0.0.3", 1);
        m.exception("alpha", 404, visitAt(10, 0), values::Variant("/b"), "10.0.0.3", 1);
        m.exception("alpha", 122, visitAt(11, 0), values::Variant(std::string()), "", 0);
        m.exception("alpha", 404, visitAt(9, 0).addDays(1), values::Variant("/c"), "10.0.0.3", 1);
        m.exception("alpha2", 404, visitAt(9, 0), values::Variant("/d"), "10.0.0.9", 1);
    }

    // Describes a chart of site alpha. The caption, alert number and exception number stay at
    // their defaults, and tests that need them set them afterwards.
    ChartChoice choice(Date from, Date to, int16_t groupBy = viewer::GROUP_DAILY, bool excludeWeekend = false) const
    {
        ChartChoice c;
        c.FromDate = from;
        c.ToDate = to;
        c.GroupBy = groupBy;
        c.ExcludeWeekend = excludeWeekend;
        c.SiteKey = core::VisitTables::siteKey("alpha");
        return c;
    }

    // Declared before builders so that it is destroyed after them; they were given its state and
    // database.
    std::unique_ptr<viewer::ViewerProgram> viewer;
    std::unique_ptr<ChartBuilders> builders;
    // Tests pass the same chart and grid to several calls in a row, so a builder must not leave
    // anything from the chart before.
    ChartData chart;
    core::Grid grid;
};

// The rows hold label, count and share, joined by bars. The statistics come first, then one row
// for each period.
struct SummaryCase {
    const char* name;
    Date from, to;
    int16_t groupBy;
    bool excludeWeekend;
    std::vector<std::string> rows;
};

TEST_F(ChartBuildersTest, DaySummaryRowsGroupByDayWeekAndMonth)
{
    // clang-format off
    const SummaryCase CASES[] = {
        {"a week with its weekend over the end of a leap February", day(2024, 2, 28), day(2024, 3, 6), viewer::GROUP_DAILY, false, {
            "Lowest|0|", "Highest|10|", "Average|4|", "Total|32|",
            "2024-02-28 Wed|2|6.3%", "2024-02-29 Thu|3|9.4%", "2024-03-01 Fri|5|15.6%", "2024-03-02 Sat|7|21.9%",
            "2024-03-03 Sun|1|3.1%", "2024-03-04 Mon|10|31.3%", "2024-03-05 Tue|0|.0%", "2024-03-06 Wed|4|12.5%"}},
        {"the weekend left out", day(2024, 2, 28), day(2024, 3, 6), viewer::GROUP_DAILY, true, {
            "Lowest|0|", "Highest|10|", "Average|4|", "Total|24|",
            "2024-02-28 Wed|2|8.3%", "2024-02-29 Thu|3|12.5%", "2024-03-01 Fri|5|20.8%",
            "2024-03-04 Mon|10|41.7%", "2024-03-05 Tue|0|.0%", "2024-03-06 Wed|4|16.7%"}},
        {"weeks from a Wednesday: the first ends on its Saturday, the last is the one in progress",
            day(2024, 2, 28), day(2024, 3, 6), viewer::GROUP_WEEKLY, false, {
            "Lowest|15|", "Highest|17|", "Average|16|", "Total|32|",
            "Sat 02 Mar 2024 Week 9|17|53.1%", "Wed 06 Mar 2024 Week 10|15|46.9%"}},
        {"weeks of Monday to Friday", day(2024, 2, 28), day(2024, 3, 6), viewer::GROUP_WEEKLY, true, {
            "Lowest|10|", "Highest|14|", "Average|12|", "Total|24|",
            "Sat 02 Mar 2024 Week 9|10|41.7%", "Wed 06 Mar 2024 Week 10|14|58.3%"}},
        {"a week over the turn of the year is two rows", day(2024, 12, 29), day(2025, 1, 4), viewer::GROUP_WEEKLY, false, {
            "Lowest|3|", "Highest|6|", "Average|4|", "Total|9|",
            "Tue 31 Dec 2024 Week 53|6|66.7%", "Sat 04 Jan 2025 Week 1|3|33.3%"}},
        {"months hold their own days", day(2024, 2, 28), day(2024, 3, 6), viewer::GROUP_MONTHLY, false, {
            "Lowest|5|", "Highest|27|", "Average|16|", "Total|32|", "Feb 2024|5|15.6%", "Mar 2024|27|84.4%"}},
        {"a last month without visitors gets no row", day(2024, 3, 1), day(2024, 4, 30), viewer::GROUP_MONTHLY, false, {
            "Lowest|27|", "Highest|27|", "Average|27|", "Total|27|", "Mar 2024|27|100.0%"}},
        {"days without summaries: rows of 0 and no per cents", day(2024, 3, 10), day(2024, 3, 11), viewer::GROUP_DAILY, false, {
            "Lowest|0|", "Highest|0|", "Average|0|", "Total|0|", "2024-03-10 Sun|0|", "2024-03-11 Mon|0|"}},
        {"a range that ends before it begins", day(2024, 3, 6), day(2024, 3, 5), viewer::GROUP_DAILY, false, {
            "Lowest|0|", "Highest|0|", "Total|0|"}},
    };
    // clang-format on
    for (const SummaryCase& c : CASES) {
        // Weeks end on Saturday: 28 February to 2 March is 2+3+5+7 = 17, and the rest, 1+10+0+4,
        // is 15. The average is cut to a whole number, so 9 over two weeks gives 4. Shares are of
        // the total shown, so leaving out the weekend turns 2 of 32 (6.3%) into 2 of 24 (8.3%).
        builders->SummaryChart(choice(c.from, c.to, c.groupBy, c.excludeWeekend), 1, chart, grid);
        EXPECT_EQ(rowsOf(grid), c.rows) << c.name;
        // A range without periods has three statistics rows and no average; with periods there are
        // four. What remains after them must match the number of bars.
        const bool periods = c.rows.size() > 3;
        EXPECT_EQ(grid.cell(1, 0).bold, periods) << c.name;
        EXPECT_EQ(chart.series.at(0).points.size(), c.rows.size() - (periods ? 4 : 3)) << c.name;
    }
}

TEST_F(ChartBuildersTest, DaySummaryChartsReadTheirFieldAndColour)
{
    struct Case {
        int16_t chartType;
        double monday;  // Mon 4 Mar: 10 visitors, 1 spider, 20 downloads
        viewer::ChartColour colour;
    };
    // Type 2 is visitors without spiders, 10 - 1 = 9. Types 4 and 5 read fields the fixture wrote
    // as 0, so their colours are what tells them apart.
    const Case CASES[] = {
        {1, 10, 0xFF0000}, {2, 9, 0x00FFFF}, {3, 1, 0x0000FF}, {4, 0, 0x00FF00}, {5, 0, 0xFFFF00}, {6, 20, 0xFF00FF}};
    for (const Case& c : CASES) {
        // A range of one day gives a single bar, whose value is the field itself.
        builders->SummaryChart(choice(day(2024, 3, 4), day(2024, 3, 4)), c.chartType, chart, grid);
        ASSERT_EQ(chart.series.at(0).points.size(), 1u) << c.chartType;
        EXPECT_EQ(chart.series[0].points[0].value, c.monday) << c.chartType;
        EXPECT_EQ(chart.series[0].colour, c.colour) << c.chartType;
    }
}

TEST_F(ChartBuildersTest, ChartFramesAndMovingAverageStartAtTheThirdPeriod)
{
    // Eight days with the counts 2, 3, 5, 7, 1, 10, 0 and 4.
    ChartChoice week = choice(day(2024, 2, 28), day(2024, 3, 6));
    week.ChartCaption = "Total Visitors";
    builders->SummaryChart(week, 1, chart, grid);
    EXPECT_EQ(grid.text(0, 0), "Total Visitors Daily");
    EXPECT_EQ(
        chart.header, (std::vector<std::string>{"alpha Total Visitors", "Wed 28 February 2024 - Wed 06 March 2024"}));
    EXPECT_EQ(chart.footer, "alpha.example");
    ASSERT_EQ(chart.series.size(), 2u);
    const viewer::ChartSeries& bars = chart.series[0];
    EXPECT_EQ(bars.name, "Data");
    // The title of the bars is their total.
    EXPECT_EQ(bars.title, "32");
    EXPECT_EQ(bars.points.front().label, "2024-02-28");
    const viewer::ChartSeries& average = chart.series[1];
    EXPECT_EQ(average.title, "Moving Avg");
    EXPECT_EQ(average.kind, viewer::SeriesKind::Line);
    // No average until three periods are in; then each is the mean of the last three bars.
    EXPECT_EQ(average.firstPoint, 2);
    std::vector<double> values;
    for (const viewer::ChartPoint& point : average.points)
        values.push_back(point.value);
    // The first is (2+3+5)/3 and the last (10+0+4)/3; the day without a summary counts as 0. Eight
    // bars give six averages.
    const std::vector<double> EXPECTED{10.0 / 3, 5, 13.0 / 3, 6, 11.0 / 3, 14.0 / 3};
    // Guards the loop below, which indexes both lists.
    ASSERT_EQ(values.size(), EXPECTED.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_DOUBLE_EQ(values[i], EXPECTED[i]) << i;
    EXPECT_EQ(average.points.front().label, "2024-03-01");

    // Two days are too few for an average: the series is still there but has no points.
    builders->SummaryChart(choice(day(2024, 3, 1), day(2024, 3, 2)), 1, chart, grid);
    EXPECT_TRUE(chart.series[1].points.empty());
    // Both ends count, so adding 99 days makes 100 bars, the most that still carry marks; one day
    // more hides them.
    builders->SummaryChart(choice(day(2024, 2, 28), day(2024, 2, 28).addDays(99)), 1, chart, grid);
    EXPECT_TRUE(chart.series[0].marksVisible);
    builders->SummaryChart(choice(day(2024, 2, 28), day(2024, 2, 28).addDays(100)), 1, chart, grid);
    EXPECT_FALSE(chart.series[0].marksVisible);
    builders->SummaryChart(choice(day(2024, 2, 28), day(2024, 3, 6), viewer::GROUP_WEEKLY), 1, chart, grid);
    // Weekly bars are labelled with the year and a two-digit week number.
    EXPECT_EQ(chart.series[0].points.front().label, "202409");
    EXPECT_EQ(grid.text(0, 0), "Total Visitors Weekly");
}

TEST_F(ChartBuildersTest, VisitRulesCountTheDaysHumanVisitsOfTheSite)
{
    struct Case {
        int16_t chartType;
        int16_t alertNo;
        int32_t count;
    };
    const Case CASES[] = {
        {7, 0, 4},               // C, E, F, G
        {8, 0, 2},               // A (9th), B (10th)
        {9, 0, 1},               // B: the 10th visit counts, the 9th does not
        {10, 0, 3},              // A, B, and C's referrer of blanks
        {11, 0, 2},              // C, E
        {700, 0, 2},             // C, E
        {12, 0, 1},              // F
        {13, 0, 1},              // E at 2:00; C at 1:59 is not over a minute
        {100, 1, 1},             // G
        {100, 2, 1},             // F
        {100, 3, 0}, {5, 0, 0},  // no visit rule
    };
    for (const Case& c : CASES) {
        ChartChoice rule = choice(visitDay(), visitDay());
        rule.ChartAlertNo = c.alertNo;
        // The spider and the visit to alpha2 would raise several of these counts if they were let
        // in: rule 1 would give 2 instead of 1.
        EXPECT_EQ(builders->LookupVisits(rule, visitDay(), c.chartType), c.count) << c.chartType << "/" << c.alertNo;
    }
    // The day argument decides what is counted, not the range in the choice: both calls here ask
    // for a day outside it. The day after has an exception but no visit.
    EXPECT_EQ(builders->LookupVisits(choice(visitDay(), visitDay()), visitDay().addDays(1), 7), 0);
    // The day before holds the visitors' earlier visits, all returning but the first two.
    EXPECT_EQ(builders->LookupVisits(choice(visitDay(), visitDay()), visitDay().addDays(-1), 8), 15);
}

TEST_F(ChartBuildersTest, ExceptionChartCountsOneTypeADay)
{
    const ChartChoice range = choice(visitDay(), visitDay().addDays(1));
    // The 404 of alpha2 on the same day is not counted.
    EXPECT_EQ(builders->LookupExceptions(range, visitDay(), 404), 2);
    EXPECT_EQ(builders->LookupExceptions(range, visitDay(), 122), 1);
    EXPECT_EQ(builders->LookupExceptions(range, visitDay(), 500), 0);
    EXPECT_EQ(builders->LookupExceptions(range, visitDay().addDays(1), 404), 1);

    ChartChoice type = range;
    // SummaryChart takes the exception type from the choice, while LookupExceptions gets it as an
    // argument.
    type.ChartExNumber = 404;
    builders->SummaryChart(type, viewer::CHART_EXCEPTION_TYPE, chart, grid);
    EXPECT_EQ(rowsOf(grid),
        (std::vector<std::string>{
            "Lowest|1|", "Highest|2|", "Average|1|", "Total|3|", "2024-03-12 Tue|2|66.7%", "2024-03-13 Wed|1|33.3%"}));
}

// The rows hold rank, label, count and share; the total comes first and has no rank.
struct TopCase {
    int16_t kind;
    std::vector<std::string> rows;
};

TEST_F(ChartBuildersTest, TopChartsOrderTheRangesValuesByCount)
{
    // clang-format off
    const TopCase CASES[] = {
        // Equal counts keep the order the sort leaves them in: FR was met before the unknown ZZ.
        {0, {"|Total|5|", "1|United Kingdom|3|60.0%", "2|France|1|20.0%", "3||1|20.0%"}},
        {1, {"|Total|6|", "1|IE6|5|83.3%", "2|NS4|1|16.7%"}},
        {2, {"|Total|1|", "1|Google|1|100.0%"}},
        {3, {"|Total|6|", "1|c.example|1|16.7%", "2|e.example|1|16.7%", "3|f.example|1|16.7%",
             "4|g.example|1|16.7%", "5|a.example|1|16.7%", "6|b.example|1|16.7%"}},
        {4, {"|Total|6|", "1|10:00|2|33.3%", "2|08:00|2|33.3%", "3|09:00|1|16.7%", "4|23:00|1|16.7%"}},
        {5, {"|Total|6|", "1|Tuesday|6|100.0%"}},
        // Visits without a referrer are not in the total.
        {6, {"|Total|3|", "1|http://y.example|2|66.7%", "2|http://x.example|1|33.3%"}},
    };
    // clang-format on
    for (const TopCase& c : CASES) {
        builders->ByVisitor(choice(visitDay(), visitDay()), c.kind, chart, grid);
        EXPECT_EQ(rowsOf(grid), c.rows) << c.kind;
        ASSERT_EQ(chart.series.size(), 1u);
        // The total is a row of the grid but not a point of the chart.
        EXPECT_EQ(chart.series[0].points.size(), c.rows.size() - 1) << c.kind;
        EXPECT_EQ(chart.series[0].kind, c.kind <= 2 ? viewer::SeriesKind::Pie : viewer::SeriesKind::HorizontalBar);
        EXPECT_EQ(chart.pointsPerPage, 0);
    }
    // A range without visits: the total alone.
    builders->ByVisitor(choice(visitDay().addDays(5), visitDay().addDays(6)), 0, chart, grid);
    EXPECT_EQ(rowsOf(grid), std::vector<std::string>{"|Total|0|"});
    EXPECT_TRUE(chart.series[0].points.empty());
}

TEST_F(ChartBuildersTest, TopAddressesShowTwentyFiveButShareOfEveryVisit)
{
    // A day of its own, clear of the fixture's visits.
    const Date busy = day(2024, 3, 20);
    {
        // Written while the viewer is already open, so the builders must see rows committed after
        // they were made.
        std::unique_ptr<MonitorWriter> m = monitor();
        for (int i = 0; i < 31; ++i) {
            m->visit({.site = "alpha",
                .ip = "10.1.0." + std::to_string(i),
                .start = busy.addSeconds(60 * i),
                .dns = "h" + std::to_string(i) + ".example",
                .referrer = "http://r" + std::to_string(i) + ".example",
                .ended = true});
        }
        // A second visit for the last address puts it first with 2 of 32. It has no referrer, so
        // the referrers still count once each.
        m->visit(
            {.site = "alpha", .ip = "10.1.0.30", .start = busy.addSeconds(7200), .dns = "h30.example", .ended = true});
        m->commit();
    }
    builders->ByVisitor(choice(busy, busy), 3, chart, grid);
    const std::vector<std::string> rows = rowsOf(grid);
    // The total and 25 addresses; the other six are cut from the list but stay in the total, so
    // one visit is 1/32 = 3.1%.
    ASSERT_EQ(rows.size(), 26u);
    EXPECT_EQ(rows[0], "|Total|32|");
    EXPECT_EQ(rows[1], "1|h30.example|2|6.3%");
    for (size_t i = 2; i < rows.size(); ++i)
        EXPECT_TRUE(rows[i].ends_with("|1|3.1%")) << rows[i];
    EXPECT_EQ(chart.pointsPerPage, 0);

    builders->ByVisitor(choice(busy, busy), 6, chart, grid);
    // Referrers are not cut at 25. 31 points are one more than a page of 30 holds, which makes a
    // second page.
    EXPECT_EQ(chart.series[0].points.size(), 31u);
    EXPECT_EQ(chart.pointsPerPage, 30);
    EXPECT_EQ(chart.pageCount(), 2);
}

TEST(ChartSort, EqualCountsEndWhereTheGapPassesLeaveThem)
{
    struct Case {
        std::vector<std::pair<const char*, int>> in;
        std::string out;
    };
    // The sort is not stable, and the tests above rely on where it leaves ties: a stable sort
    // would give EABCD in the third case. The last entry of the longer lists has an empty key and
    // a count of 0, and it adds nothing to the text compared.
    const Case CASES[] = {
        {{}, ""},
        {{{"A", 1}, {"B", 2}, {"C", 2}, {"D", 1}, {"", 0}}, "BCAD"},
        // The pass with gap 4 moves E before A; A then stays behind B, C and D.
        {{{"A", 1}, {"B", 1}, {"C", 1}, {"D", 1}, {"E", 5}, {"", 0}}, "EBCDA"},
        {{{"A", 3}, {"B", 1}, {"C", 2}}, "ACB"},
    };
    for (const Case& c : CASES) {
        // Each label is derived from its key, which shows whether an entry moves as a whole.
        std::vector<viewer::TallyEntry> list;
        for (const auto& [key, count] : c.in)
            list.push_back({key, std::string(key) + "!", count});
        viewer::ShellSort(list);
        std::string order;
        for (const viewer::TallyEntry& entry : list) {
            order += entry.Key;
            if (!entry.Key.empty()) {
                EXPECT_EQ(entry.Label, entry.Key + "!");
            }
        }
        EXPECT_EQ(order, c.out);
    }
}

TEST(ChartSort, VisitHourOfATime)
{
    // Minutes and seconds are cut, not rounded: 07:45 belongs to 07:00.
    EXPECT_EQ(viewer::visitHourOf("07:45:10"), "07:00");
    EXPECT_EQ(viewer::visitHourOf("13:05:00"), "13:00");
    // Text that is not a time counts under midnight.
    EXPECT_EQ(viewer::visitHourOf("  "), "00:00");
    EXPECT_EQ(viewer::visitHourOf("noon"), "00:00");
}

}  // namespace
