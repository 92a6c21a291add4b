// SPDX-License-Identifier: GPL-3.0-or-later
// The day-by-day charts and the per-day lookups; see ChartBuilders.h. Each day of the range is
// one keyed search: DaySum by its key, Visits and Exceptions in their day order (tag key1), where
// a site's records of one day lie together, so a lookup reads that day's records and no others.
#include "ChartBuilders.h"

#include "core/visits/VisitTables.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <algorithm>
#include <array>

namespace ostrel::viewer {

namespace {

namespace VisitTables = core::VisitTables;

// The lookups build their search keys to match this tag: the site name at its fixed 20 characters,
// then the day's digits. A key of another width would land on the wrong records.
constexpr std::string_view DAY_ORDER = "key1";  // Site + DTOS(day) [+ VisitNo]
/// Above this many bars the value marks would cover each other.
constexpr size_t MAX_MARKED_BARS = 100;
/// The moving average spans three periods.
constexpr int MOVING_AVERAGE_PERIOD = 3;

// Colours are written blue, green, red from the high byte down, so 0xFF0000 is blue; qColour in
// the canvas takes them apart the same way.
struct ChartColourRow {
    int16_t chartType;
    ChartColour colour;
};
// clang-format off
constexpr std::array<ChartColourRow, 6> SUMMARY_COLOURS{{
    {1, 0xFF0000},  // blue
    {2, 0x00FFFF},  // yellow
    {3, 0x0000FF},  // red
    {4, 0x00FF00},  // green
    {5, 0xFFFF00},  // cyan
    {6, 0xFF00FF},  // magenta
}};
// clang-format on
constexpr ChartColour VISIT_CHART_COLOUR = 0xFF0000;

// Charts counted from Visits or Exceptions have no row in the table and share one colour.
ChartColour colourOf(int16_t chartType)
{
    for (const ChartColourRow& row : SUMMARY_COLOURS) {
        if (row.chartType == chartType)
            return row.colour;
    }
    return VISIT_CHART_COLOUR;
}

/// The DaySum field behind a day-summary chart, and whether spiders are taken off it.
struct SummaryField {
    std::string_view field;
    bool lessSpiders;
};
// dayValue calls this for charts 1 to 6, so the default branch stands for 6. Charts 1 and 2 read
// the same field; with 120 visitors and 45 spiders, chart 2 shows 75.
SummaryField summaryField(int16_t chartType)
{
    switch (chartType) {
    case 1:
        return {"Visitors", false};
    case 2:
        return {"Visitors", true};
    case 3:
        return {"Spiders", false};
    case 4:
        return {"Alerts", false};
    case 5:
        return {"Exceptions", false};
    default:
        return {"Downloads", false};
    }
}

std::string groupText(int16_t groupBy)
{
    switch (groupBy) {
    case GROUP_DAILY:
        return "Daily";
    case GROUP_WEEKLY:
        return "Weekly";
    case GROUP_MONTHLY:
        return "Monthy";  // spelled so in the grid's heading users know
    default:
        return {};
    }
}

// Year and week in one number, so that week 3 of 2025 (202503) differs from week 3 of any other
// year. It is also the bar label of a weekly chart.
int32_t weekKey(values::Date day) { return day.year() * 100 + weekOfYear(day); }
// Serves as row label, bar label and the key by which the walk notices a new month. The year keeps
// the same month of two years apart.
std::string monthLabel(values::Date day) { return values::Format(day, "mmm yyyy"); }
// Weekdays count from 1 for Sunday to 7 for Saturday.
bool weekend(values::Date day) { return day.weekday() == 1 || day.weekday() == 7; }

/// The last calendar day of the week holding `day`: its Saturday, or 31 December when the week
/// runs over the turn of the year (the week key changes there).
values::Date weekEnd(values::Date day)
{
    // A Wednesday (4) moves on 3 days. Monday 29 December 2025 (2) moves on 5 days to 3 January
    // 2026, another year, so 31 December 2025 is returned instead.
    const values::Date saturday = day.addDays(7 - day.weekday());
    return saturday.year() == day.year() ? saturday : *values::Date::fromParts(day.year(), 12, 31);
}
std::string weekLabel(values::Date lastDay)
{
    // The number is worked out from lastDay, so that day must lie in the very week that was
    // summed.
    return values::Format(lastDay, "ddd dd mmm yyyy") + " Week " + std::to_string(weekOfYear(lastDay));
}

// Drops the time of the stored value but not of `day`, so callers must pass a whole day. A value
// that does not convert to a date is no match, which ends a walk.
bool sameDay(const values::Variant& stored, values::Date day)
{
    const values::Result<values::Date> date = stored.toDate();
    return date && date->dateOnly() == day;
}

/// One period of the walk: its row label, its bar label and its value.
struct Period {
    std::string rowLabel;
    std::string barLabel;
    int32_t value = 0;
};

}  // namespace

int weekOfYear(values::Date day)
{
    // The weekday of 1 January tells how many days of week 1 fall before the year begins.
    const values::Date first = *values::Date::fromParts(day.year(), 1, 1);
    const int64_t dayOfYear = day.dateOnly().dayNumber() - first.dayNumber();
    // In 2025, 1 January is a Wednesday (4). Saturday the 4th has dayOfYear 3, and (3 + 3) / 7 is
    // 0, so week 1; Sunday the 5th gives (4 + 3) / 7 = 1, so week 2.
    return int((dayOfYear + first.weekday() - 1) / 7) + 1;
}

// The total must not be zero; SummaryChart and markText test it before they call. 1 of 8 gives
// "12.5%".
std::string sharePercent(double value, double total) { return values::Format(value / total * 100, "###.0") + "%"; }

std::string visitHourOf(std::string_view visitTime)
{
    const std::optional<values::Date> time = values::Date::parseTime(values::trim(visitTime));
    // A text that is no time falls in hour 0 and cannot be told from a visit at midnight.
    const int hour = time ? time->hour() : 0;
    return values::zeroPadded(hour, 2) + ":00";
}

ChartBuilders::ChartBuilders(const ViewerState& state, ViewerDatabase& db) : m_state(state), m_db(db) {}

void ChartBuilders::selectTags()
{
    // The lookups seek a site and day and then skip forward until either changes. In another order
    // the records of a day would not lie together and the counts would come out wrong.
    m_db.TBVISITS.SetCurrentIndex(DAY_ORDER);
    m_db.TBEXP.SetCurrentIndex(DAY_ORDER);
}

// Seeks the first record of the site and day, then steps through that day and counts the records
// that meet the chart's rule. selectTags must have been called before, as SummaryChart does.
int32_t ChartBuilders::LookupVisits(const ChartChoice& choice, values::Date day, int16_t chartType)
{
    // Other numbers are turned away here because the switch below takes whatever is left as an
    // alert rule.
    const bool known = (chartType >= 7 && chartType <= 13) || chartType == CHART_FIRST_TIME_WITH_PAGES ||
        chartType == CHART_ALERT_RULE;
    if (!known)
        return 0;
    tablestore::TBDBF& visits = m_db.TBVISITS;
    // sameDay compares with a whole day; with a time left in `day` no record would match.
    day = day.dateOnly();
    const std::string dayDigits = day.toDigits();
    // When the day has no records the search stops on a later key, perhaps of another site. The
    // loop condition then fails at once and the count stays 0.
    m_db.LastTableResult = visits.GetGreaterThanOrEqual(choice.SiteKey + dayDigits);
    if (m_db.LastTableResult != 0)
        return 0;
    // Numbers once per walk: a year's chart reads these fields millions of times.
    const int16_t SITE = visits.fieldNumber("Site");
    const int16_t DATE = visits.fieldNumber("VisitDate");
    const int16_t SPIDER = visits.fieldNumber("Spider");
    const int16_t VISIT_NO = visits.fieldNumber("VisitNo");
    const int16_t REFERRER = visits.fieldNumber("Referrer");
    const int16_t PAGES = visits.fieldNumber("PagesSeen");
    const int16_t HACK = visits.fieldNumber("HackRaised");
    const int16_t MINS_ON = visits.fieldNumber("MinsOn");
    const int16_t ALERT = visits.fieldNumber("Alert");
    const int16_t ALERT_NO = visits.fieldNumber("AlertNo");

    int32_t count = 0;
    while (m_db.LastTableResult == 0 && sameDay(visits.fieldValueAt(DATE), day) &&
        visits.fieldValueAt(SITE).toString() == choice.SiteKey) {
        // Records not marked "N" are left out of the count, yet the walk still steps over them
        // below.
        if (visits.fieldValueAt(SPIDER).toString() == "N") {
            // Val gives 0 for a blank number, so such a visit counts as a first one under the "<=
            // 1" rules.
            const double visitNo = values::Val(visits.fieldValueAt(VISIT_NO).toString());
            // Wrapped in a lambda so that the field is read just for the rules that ask for it.
            auto pagesAboveOne = [&] { return visits.fieldValueAt(PAGES).toLong().valueOr(0) > 1; };
            bool counts = false;
            switch (chartType) {
            case 7:
                counts = visitNo <= 1;
                break;
            case 8:
                counts = visitNo > 1;
                break;
            case 9:
                counts = visitNo >= 10;
                break;
            case 10:
                counts = values::trim(visits.fieldValueAt(REFERRER).toString()).empty();
                break;
            case 11:
                counts = pagesAboveOne();
                break;
            case CHART_FIRST_TIME_WITH_PAGES:
                counts = visitNo <= 1 && pagesAboveOne();
                break;
            case 12:
                counts = visits.fieldValueAt(HACK).toString() == "Y";
                break;
            case 13: {
                // "minutes:seconds"; two whole minutes or more.
                const std::string minsOn = visits.fieldValueAt(MINS_ON).toString();
                // "12:30" is cut to "12". Without a colon, find returns npos and the whole text is
                // kept.
                counts = values::Val(minsOn.substr(0, minsOn.find(':'))) > 1;
                break;
            }
            default:  // an alert rule
                counts = visits.fieldValueAt(ALERT).toString() == "Y" &&
                    visits.fieldValueAt(ALERT_NO).toLong().valueOr(0) == choice.ChartAlertNo;
                break;
            }
            if (counts)
                ++count;
        }
        // Stands outside the spider test so that the walk moves on for each record; a non-zero
        // result ends the loop.
        m_db.LastTableResult = visits.SkipRecords(1);
    }
    return count;
}

// The same walk as LookupVisits, over TBEXP and with the exception number as its one rule. It
// needs the order set by selectTags too.
int32_t ChartBuilders::LookupExceptions(const ChartChoice& choice, values::Date day, int16_t exNumber)
{
    tablestore::TBDBF& exceptions = m_db.TBEXP;
    day = day.dateOnly();
    const std::string dayDigits = day.toDigits();
    m_db.LastTableResult = exceptions.GetGreaterThanOrEqual(choice.SiteKey + dayDigits);
    if (m_db.LastTableResult != 0)
        return 0;
    const int16_t SITE = exceptions.fieldNumber("Site");
    const int16_t DATE = exceptions.fieldNumber("ExDate");
    const int16_t NUMBER = exceptions.fieldNumber("Number");
    int32_t count = 0;
    while (m_db.LastTableResult == 0 && sameDay(exceptions.fieldValueAt(DATE), day) &&
        exceptions.fieldValueAt(SITE).toString() == choice.SiteKey) {
        // A Number that cannot be read becomes -1, so it is not mistaken for exception type 0.
        if (exceptions.fieldValueAt(NUMBER).toLong().valueOr(-1) == exNumber)
            ++count;
        m_db.LastTableResult = exceptions.SkipRecords(1);
    }
    return count;
}

std::string ChartBuilders::VisitHour() { return visitHourOf(m_db.TBVISITS.FieldValue("VisitTime").toString()); }

// Charts 1 to 6 come from one DaySum record, the exception chart from a walk of Exceptions, and
// the rest from a walk of Visits, where an unknown number gives 0.
int32_t ChartBuilders::dayValue(const ChartChoice& choice, int16_t chartType, values::Date day)
{
    if (chartType >= 1 && chartType <= 6) {
        m_db.LastTableResult = m_db.TBDAY.GetEqual(choice.SiteKey + day.toDigits());
        // A day without a DaySum record has the value 0; it is not dropped, so it still gets a
        // daily row and bar and weighs in the average.
        if (m_db.LastTableResult != 0)
            return 0;
        const SummaryField field = summaryField(chartType);
        int32_t value = m_db.TBDAY.FieldValue(field.field).toLong().valueOr(0);
        if (field.lessSpiders)
            value -= m_db.TBDAY.FieldValue("Spiders").toLong().valueOr(0);
        return value;
    }
    if (chartType == CHART_EXCEPTION_TYPE)
        return LookupExceptions(choice, day, choice.ChartExNumber);
    return LookupVisits(choice, day, chartType);
}

// The site's name and domain come from the viewer's state, while the figures are found through
// choice.SiteKey. Both must mean the same site, or the heading would not fit the numbers.
void ChartBuilders::frameChart(const ChartChoice& choice, ChartData& chart) const
{
    const core::SiteRecord& site = m_state.selectedSite();
    chart.header = {site.Name + " " + choice.ChartCaption,
        values::Format(choice.FromDate, "ddd dd mmmm yyyy") + " - " +
            values::Format(choice.ToDate, "ddd dd mmmm yyyy")};
    chart.footer = site.Domain;
}

// Walks the days into `periods`, and then fills both the grid rows and the bars from that list, so
// the two agree in number and order.
void ChartBuilders::SummaryChart(const ChartChoice& choice, int16_t chartType, ChartData& chart, core::Grid& DataGrid)
{
    selectTags();
    // A named object that lives until the function returns, so it spans all the grid changes
    // below.
    core::DrawingOff drawingOff(DataGrid);
    chart.clear();
    ChartSeries bars;
    bars.name = "Data";
    bars.kind = SeriesKind::Bar;
    bars.colour = colourOf(chartType);
    bars.marks = MarksStyle::Value;

    // Cuts the grid back to its heading row; the rows of this chart are added under it.
    DataGrid.setRowCount(1);
    DataGrid.setFixedRows(1);
    DataGrid.setFixedColumns(0);
    DataGrid.setFormatString(choice.ChartCaption + " " + groupText(choice.GroupBy) +
        "                      |>Value            |>%           ");

    std::vector<Period> periods;
    int32_t periodTotal = 0;
    // The last day walked, excluded weekends included; it labels the week still open when the
    // range ends.
    values::Date previous = choice.FromDate;
    values::Date periodDay = choice.FromDate;  // a day of the period being summed
    int32_t currentWeek = weekKey(choice.FromDate);
    std::string currentMonth = monthLabel(choice.FromDate);

    for (values::Date day = choice.FromDate; day <= choice.ToDate; day = day.addDays(1)) {
        // An excluded day is not looked up, has no daily row and does not weigh in the daily
        // average.
        if (!(choice.ExcludeWeekend && weekend(day))) {
            const int32_t value = dayValue(choice, chartType, day);
            if (choice.GroupBy == GROUP_DAILY) {
                const std::string date = values::Format(day, "Short Date");
                // Daily grouping leaves periodTotal at 0, so the closing step after the loop adds
                // nothing to it.
                periods.push_back({date + " " + values::Format(day, "ddd"), date, value});
            } else if (choice.GroupBy == GROUP_WEEKLY) {
                // The finished week is stored before today's value is added, since today belongs
                // to the new week. With 10 and 12 in one week and 5 on the next Sunday, 22 is
                // stored, the sum restarts and becomes 5.
                if (weekKey(day) != currentWeek) {
                    periods.push_back({weekLabel(weekEnd(periodDay)), std::to_string(currentWeek), periodTotal});
                    periodTotal = 0;
                    currentWeek = weekKey(day);
                    periodDay = day;
                }
                periodTotal += value;
            } else if (choice.GroupBy == GROUP_MONTHLY) {
                // Works like the weekly branch, with the month's label as the key.
                if (monthLabel(day) != currentMonth) {
                    periods.push_back({currentMonth, currentMonth, periodTotal});
                    periodTotal = 0;
                    currentMonth = monthLabel(day);
                }
                periodTotal += value;
            }
        }
        previous = day;
    }
    // The period in progress; one that holds nothing gets no row.
    if (periodTotal >= 1) {
        // A week cut off by the end of the range is labelled with the last day walked, not its
        // Saturday: a range that ends on a Wednesday shows that Wednesday.
        if (choice.GroupBy == GROUP_WEEKLY)
            periods.push_back({weekLabel(previous), std::to_string(currentWeek), periodTotal});
        else if (choice.GroupBy == GROUP_MONTHLY)
            periods.push_back({currentMonth, currentMonth, periodTotal});
    }

    int32_t total = 0;
    int32_t highest = 0;
    int32_t lowest = 0;
    for (size_t i = 0; i < periods.size(); ++i) {
        const int32_t value = periods[i].value;
        total += value;
        highest = std::max(highest, value);
        // Empty periods are shown as rows and bars, so they are the lowest when there are any.
        lowest = i == 0 ? value : std::min(lowest, value);
        // Each point carries a colour because the canvas switches the whole chart to automatic
        // colours as soon as one point has none.
        bars.points.push_back({double(value), periods[i].barLabel, bars.colour});
    }

    // From the top: Lowest, Highest, Average (only with periods), Total, then the periods.
    std::vector<std::pair<std::string, int32_t>> statistics{{"Lowest", lowest}, {"Highest", highest}};
    // Without periods there would be a division by zero. The division is between integers, so 10
    // over 4 periods shows 2.
    if (!periods.empty())
        statistics.emplace_back("Average", total / int32_t(periods.size()));
    statistics.emplace_back("Total", total);
    for (const auto& [label, value] : statistics) {
        const int row = DataGrid.addRow();
        DataGrid.setText(row, 0, label);
        DataGrid.setText(row, 1, std::to_string(value));
        DataGrid.setBold(row, 0, !periods.empty());
    }
    for (const Period& period : periods) {
        const int row = DataGrid.addRow();
        DataGrid.setText(row, 0, period.rowLabel);
        DataGrid.setText(row, 1, std::to_string(period.value));
        // With a total of 0 the share column stays empty, as there is nothing to divide by.
        if (total >= 1)
            DataGrid.setText(row, 2, sharePercent(period.value, total));
    }

    frameChart(choice, chart);
    // The canvas uses the title as the bars' legend text, so the total appears there.
    bars.title = std::to_string(total);
    bars.marksVisible = bars.points.size() <= MAX_MARKED_BARS;

    ChartSeries average;
    average.name = "Moving Avg";
    average.kind = SeriesKind::Line;
    average.title = "Moving Avg";
    average.colour = 0x000000;
    average.marksVisible = false;
    // The first average needs three bars, so it belongs to the bar at index 2; the canvas shifts
    // the line by this much.
    average.firstPoint = MOVING_AVERAGE_PERIOD - 1;
    // Bars of 3, 6 and 9 give 6 over the third. With fewer than three bars the loop does not run
    // and the line has no points.
    for (size_t i = MOVING_AVERAGE_PERIOD - 1; i < bars.points.size(); ++i) {
        double sum = 0;
        // Adding 1 before subtracting keeps the unsigned index from wrapping: at i = 2 it is 2 + 1
        // - 3 = 0.
        for (size_t j = i + 1 - MOVING_AVERAGE_PERIOD; j <= i; ++j)
            sum += bars.points[j].value;
        average.points.push_back({sum / MOVING_AVERAGE_PERIOD, bars.points[i].label, average.colour});
    }
    // The bars go first because pageCount and the canvas take the first series as the main one.
    // They are moved only now, since the average was worked out from their points.
    chart.series.push_back(std::move(bars));
    chart.series.push_back(std::move(average));
    // Zero puts all points on one page.
    chart.pointsPerPage = 0;
}

// Rounds up, so 30 points at 25 a page make (30 + 24) / 25 = 2 pages. A chart without points has
// no page.
int ChartData::pageCount() const
{
    if (series.empty() || series.front().points.empty())
        return 0;
    const int points = int(series.front().points.size());
    return pointsPerPage <= 0 ? 1 : (points + pointsPerPage - 1) / pointsPerPage;
}

}  // namespace ostrel::viewer
