// SPDX-License-Identifier: GPL-3.0-or-later
// ChartBuilders: the chart window's builders over the read-only tables: the day-by-day charts
// (SummaryChart: day summaries, the visit rules, one alert rule, one exception type; grouped by
// day, week or month, with a moving average and the Total, Average, Highest and Lowest rows)
// and the top-N charts (ByVisitor: visits by country, browser, spider type, address, hour,
// weekday and referrer), with the per-day lookups they use. They fill a ChartData and the data
// grid from nothing on each call and write no table.
#pragma once

#include "ChartData.h"
#include "viewer/program/ViewerDatabase.h"
#include "viewer/program/ViewerState.h"

#include "core/grid/Grid.h"
#include "values/Date.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::viewer {

/// Chart numbers that are not in the tree's fixed part.
inline constexpr int16_t CHART_FIRST_TIME_WITH_PAGES = 700;
inline constexpr int16_t CHART_ALERT_RULE = 100;
inline constexpr int16_t CHART_EXCEPTION_TYPE = 1000;
/// The first top-N chart; ByVisitor's kind is the chart number minus this.
inline constexpr int16_t CHART_FIRST_TOP = 14;
inline constexpr int16_t CHART_LAST_TOP = 20;

inline constexpr int16_t GROUP_DAILY = 0;
inline constexpr int16_t GROUP_WEEKLY = 1;
inline constexpr int16_t GROUP_MONTHLY = 2;

/// The chart window's choice that the builders read.
struct ChartChoice {
    values::Date FromDate;  ///< first day of the range (whole day)
    values::Date ToDate;    ///< last day, included
    int16_t GroupBy = GROUP_DAILY;
    bool ExcludeWeekend = false;
    int16_t ChartType = 1;
    std::string ChartCaption = "Total Visitors";
    int16_t ChartAlertNo = 0;
    int16_t ChartExNumber = 0;
    std::string SiteKey;  ///< the site's name padded or cut to 20 characters
};

/// One distinct value of a top-N chart.
struct TallyEntry {
    std::string Key;
    std::string Label;
    int32_t Count = 0;
};

/// Descending by Count with the gaps 1, 4, 13, 40, ...; entries of equal count keep the order
/// these passes leave them in, so the same tally always sorts the same way.
void ShellSort(std::vector<TallyEntry>& list);

/// The share of a value in a total, as the data tables show it ("12.5%", ".0%").
std::string sharePercent(double value, double total);
/// "hh:00" of a "hh:mm:ss" visit time; "00:00" for a text that is no time.
std::string visitHourOf(std::string_view visitTime);
/// Week of the year with weeks from Sunday to Saturday, week 1 holding 1 January.
int weekOfYear(values::Date day);

/**
 * The builders of one chart window. UI thread; each call runs to its end (a year of a busy site
 * takes well under a second) and leaves the tables' positions wherever the walk ended.
 */
class ChartBuilders {
public:
    ChartBuilders(const ViewerState& state, ViewerDatabase& db);

    /// Selects the day order (tag key1) on Visits and Exceptions, which the walks rely on.
    void selectTags();

    /// The day-by-day charts: 1 to 13, 700, 100 and 1000.
    void SummaryChart(const ChartChoice& choice, int16_t chartType, ChartData& chart, core::Grid& DataGrid);
    /// The top-N charts, kind 0 to 6 (chart 14 to 20).
    void ByVisitor(const ChartChoice& choice, int16_t kind, ChartData& chart, core::Grid& DataGrid);

    /// Human visits of the site on `day` that meet the rule of chart 7 to 13, 700 or 100; 0 for
    /// any other chart number.
    int32_t LookupVisits(const ChartChoice& choice, values::Date day, int16_t chartType);
    /// Exceptions of the type on `day`.
    int32_t LookupExceptions(const ChartChoice& choice, values::Date day, int16_t exNumber);
    /// The hour label of the visit TBVISITS stands on.
    std::string VisitHour();

    /// The entries of the last top-N chart, sorted (the 25 shown for the address chart).
    const std::vector<TallyEntry>& tally() const { return m_tally; }

private:
    int32_t dayValue(const ChartChoice& choice, int16_t chartType, values::Date day);
    void frameChart(const ChartChoice& choice, ChartData& chart) const;

    const ViewerState& m_state;
    ViewerDatabase& m_db;
    std::vector<TallyEntry> m_tally;
};

}  // namespace ostrel::viewer
