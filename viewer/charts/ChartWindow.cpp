// SPDX-License-Identifier: GPL-3.0-or-later
// The chart window's behaviour; see ChartWindow.h.
#include "ChartWindow.h"

#include "ChartFile.h"

#include "core/registry/RegSettings.h"
#include "core/visits/VisitTables.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ostrel::viewer {

namespace {

// Runs the chart window without any widget: clicks, dates and tool names become a choice of chart
// and range, which the builders turn into a chart and a table. Form_Load prepares the tree, the
// site key and the last day with data, then draws. Later commands change the choice or the page
// state and end in RefreshChart or notifyChanged, which tells the widget to read the model again.
// The start date is held in both `choice.FromDate` and `txtFromDate`; RefreshChart copies the
// second over the first, so code that moves the date has to set both.
constexpr const char* APP = USER_SETTINGS_APP;
constexpr const char* SECTION = CHARTS_SETTINGS_SECTION;
/// The search key past every day a site can have: the record before it is the site's last day.
constexpr std::string_view AFTER_LAST_DAY = "21001231";

// clang-format off
const ChartNode FIXED_NODES[] = {
    {"SUM", "Summary", "", 0},
    {"ROOT", "General Charts", "", 0, true},
    {"c1", "Total Visitors", "ROOT", 1},
    {"c2", "Human Visitors", "ROOT", 2},
    {"c3", "Spiders", "ROOT", 3},
    {"c4", "Total Alerts", "ROOT", 4},
    {"c5", "Total Exceptions", "ROOT", 5},
    {"c6", "Downloads", "ROOT", 6},
    {"ROOT2", "Human Visits", "", 0, true},
    {"c7", "First Time Visits", "ROOT2", 7},
    {"c8", "Returning Visitors Only", "ROOT2", 8},
    {"c9", "Visitors With More Than 10 Visits", "ROOT2", 9},
    {"c10", "Visits With No Referrer", "ROOT2", 10},
    {"c11", "Visits With More Than 1 Page View", "ROOT2", 11},
    {"c700", "First Time Visits With More Than 1 Page View", "ROOT2", 700},
    {"c12", "Visits With Hacker Exception", "ROOT2", 12},
    {"c13", "Visits Of More Than 1 Minute", "ROOT2", 13},
    {"ROOT3", "Visitors", "", 0, true},
    {"c14", "By Country", "ROOT3", 14},
    {"c15", "By Browser", "ROOT3", 15},
    {"c16", "By Spider Type", "ROOT3", 16},
    {"c17", "Top 25 Returning Visitors", "ROOT3", 17},
    {"c18", "By Time Of Day", "ROOT3", 18},
    {"c19", "By Day Of Week", "ROOT3", 19},
    {"ROOT4", "Referrers", "", 0, true},
    {"c20", "Top Referrers", "ROOT4", 20},
};
// clang-format on

int positionAfter(std::string_view key)
{
    // Reads the digits after the key's one-letter prefix: "a12" gives 12. No digits, trailing
    // characters or a number too large for an int give 0, which Tree_NodeClick rejects for rules
    // and exception types because their positions start at 1.
    int position = 0;
    const auto [end, ec] = std::from_chars(key.data() + 1, key.data() + key.size(), position);
    return ec == std::errc() && end == key.data() + key.size() ? position : 0;
}

values::Date lastDayOfMonth(int year, int month)
{
    // Steps back one day from the first of the next month, so leap years need no special case:
    // February 2024 goes to 1 March 2024 and then to 29 February. December has to roll over into
    // January of the next year, since there is no month 13.
    const values::Date first =
        month == 12 ? *values::Date::fromParts(year + 1, 1, 1) : *values::Date::fromParts(year, month + 1, 1);
    return first.addDays(-1);
}

}  // namespace

// The state, database, registry and clock are kept by reference and have to outlive this object.
// The builders work on the same state and database.
ChartWindow::ChartWindow(
    ViewerState& state, ViewerDatabase& db, core::cRegistry& registry, const platform::Clock& clock)
    : m_state(state), m_db(db), m_registry(registry), m_clock(clock), m_builders(state, db)
{}

void ChartWindow::readSettings()
{
    // The fallback goes in as text, so a missing setting takes the same path through CDbl as a
    // stored one. Text that is no number also gives the fallback.
    auto number = [&](const char* key, double fallback) {
        const std::string text = core::GetSetting(m_registry, APP, SECTION, key, values::CStr(fallback));
        return values::CDbl(text).valueOr(fallback);
    };
    m_placement = loadPlacement(m_registry, SECTION);
    choice.ExcludeWeekend =
        values::CBool(core::GetSetting(m_registry, APP, SECTION, "ExcludeWeekend", "False")).valueOr(false);
    const values::Date today = m_clock.now().dateOnly();
    // A missing setting comes back as an empty string, which does not parse as a date, so the
    // fallback covers both an absent and an unreadable date. The time of day is dropped because
    // ranges are counted in whole days.
    auto date = [&](const char* key, values::Date fallback) {
        const std::string text = core::GetSetting(m_registry, APP, SECTION, key, "");
        const std::optional<values::Date> parsed = values::Date::parseIso(values::trim(text));
        return parsed ? parsed->dateOnly() : fallback;
    };
    // Without stored dates the range runs from 1 January of the current year to today.
    choice.FromDate = date("FromDate", *values::Date::fromParts(today.year(), 1, 1));
    choice.ToDate = date("ToDate", today);
    choice.GroupBy = int16_t(number("GroupBy", GROUP_DAILY));
    Period = int16_t(number("Period", PERIOD_ALL));
}

void ChartWindow::Form_Load()
{
    readSettings();
    const core::SiteRecord& site = m_state.selectedSite();
    caption = m_state.branding.AppTitle + " Database Charts: " + site.Name;
    lblAdminObjectName = site.Name;
    // Has to be set before the first draw, because RefreshChart takes the start date from here and
    // would overwrite the one just read from the settings.
    txtFromDate = choice.FromDate;
    marks = true;
    buildTree();
    selectedNode = "c1";
    // The site key comes before findLastDataDate, which builds its search key from it and compares
    // the record it finds with it.
    choice.SiteKey = core::VisitTables::siteKey(site.Name);
    findLastDataDate();
    m_builders.selectTags();
    choice.ChartType = 1;
    choice.ChartCaption = "Total Visitors";
    ChartHistory.fill(HistoryEntry{});
    // The history starts with one entry, the chart drawn below, so neither Back nor Forward is
    // enabled yet.
    HistoryPos = HistoryCount = 1;
    ChartHistory[0] = {1, 0, 0, "c1"};
    RefreshChart();
}

void ChartWindow::Form_Unload(bool normalState, const Placement& current)
{
    if (normalState)
        savePlacement(m_registry, SECTION, current);
    // Written as the words readSettings passes to CBool; the grouping is written as decimal text,
    // which CDbl reads back.
    core::SaveSetting(m_registry, APP, SECTION, "ExcludeWeekend", choice.ExcludeWeekend ? "True" : "False");
    core::SaveSetting(m_registry, APP, SECTION, "GroupBy", std::to_string(choice.GroupBy));
}

void ChartWindow::buildTree()
{
    // Starts again from the fixed nodes, so a second load leaves no rules of the former site
    // behind. A group has to be added before its children, because the widget looks up the
    // parent's item while it walks this list.
    tree.assign(std::begin(FIXED_NODES), std::end(FIXED_NODES));
    tree.push_back({"ROOT5", "Alerts", "", 0, true});
    const std::vector<core::AlertRule>& rules = m_state.Sites.AlertRules;
    for (size_t i = 0; i < rules.size(); ++i) {
        // The key holds the rule's position among the rules of all sites, not among those shown.
        // If only the first and third rules belong to this site, the keys are "a1" and "a3", and
        // Tree_NodeClick can index the full list directly.
        if (rules[i].Site == m_state.SelectedSite)
            tree.push_back({"a" + std::to_string(i + 1), rules[i].Name, "ROOT5", CHART_ALERT_RULE});
    }
    tree.push_back({"ROOT6", "Exceptions", "", 0, false});
    for (size_t i = 0; i < m_state.ExTypes.size(); ++i)
        tree.push_back({"e" + std::to_string(i + 1), m_state.ExTypes[i].Description, "ROOT6", CHART_EXCEPTION_TYPE});
}

void ChartWindow::findLastDataDate()
{
    tablestore::TBDBF& days = m_db.TBDAY;
    // Today stands as the answer unless a day record of this site with a readable date is found.
    LastDataDate = m_clock.now().dateOnly();
    // Looks for the first record at or after the site's end key. If there is one, the record
    // before it is the candidate; if not, the table's last record is.
    m_db.LastTableResult = days.GetGreaterThanOrEqual(choice.SiteKey + std::string(AFTER_LAST_DAY));
    // Past the last record of all: the site may be the last one in the table.
    m_db.LastTableResult = m_db.LastTableResult == 0 ? days.SkipRecords(-1) : days.GetLast();
    // The candidate can belong to another site when this one has no days, and an empty table gives
    // no record at all. Both keep today's date.
    if (m_db.LastTableResult != 0 || days.FieldValue("Site").toString() != choice.SiteKey)
        return;
    if (const values::Result<values::Date> dated = days.FieldValue("Dated").toDate())
        LastDataDate = dated->dateOnly();
}

const ChartNode* ChartWindow::node(std::string_view key) const
{
    const auto found = std::find_if(tree.begin(), tree.end(), [&](const ChartNode& n) { return n.key == key; });
    return found == tree.end() ? nullptr : &*found;
}

void ChartWindow::Tree_NodeClick(std::string_view key)
{
    const ChartNode* clicked = node(key);
    // Group nodes have chart type 0, so a click on a heading leaves the chart and the history as
    // they are.
    if (!clicked || clicked->chartType == 0)
        return;
    const int position = positionAfter(key);
    if (key.front() == 'a') {
        const std::vector<core::AlertRule>& rules = m_state.Sites.AlertRules;
        // The lists are read at the time of the click, while the positions date from buildTree.
        // The check keeps a position past the end of a shortened list from being used as an index.
        if (position < 1 || position > int(rules.size()))
            return;
        choice.ChartAlertNo = rules[size_t(position - 1)].AlertNo;
        choice.ChartCaption = rules[size_t(position - 1)].Name;
    } else if (key.front() == 'e') {
        if (position < 1 || position > int(m_state.ExTypes.size()))
            return;
        choice.ChartExNumber = m_state.ExTypes[size_t(position - 1)].Number;
        choice.ChartCaption = m_state.ExTypes[size_t(position - 1)].Description;
    } else {
        choice.ChartCaption = clicked->caption;
    }
    choice.ChartType = clicked->chartType;
    selectedNode = std::string(key);
    // A full history keeps its 200 entries: each new choice replaces the last.
    HistoryPos = std::min(HistoryPos + 1, HISTORY_SIZE);
    HistoryCount = std::max(HistoryCount, HistoryPos);
    // HistoryPos counts from 1 and the array from 0. The alert and exception numbers are stored
    // too, because the chart type alone is the same for all rules and for all exception types.
    ChartHistory[size_t(HistoryPos - 1)] = {choice.ChartType, choice.ChartAlertNo, choice.ChartExNumber, selectedNode};
    RefreshChart();
}

void ChartWindow::BackBar_ToolClick(std::string_view tool)
{
    // Stays at the current position for an unknown tool or a direction that is not enabled, and
    // the comparison below then returns without a redraw.
    int target = HistoryPos;
    if (tool == "miBack" && backEnabled())
        target = HistoryPos - 1;
    else if (tool == "miForward" && forwardEnabled())
        target = HistoryPos + 1;
    if (target == HistoryPos)
        return;
    HistoryPos = target;
    const HistoryEntry& entry = ChartHistory[size_t(HistoryPos - 1)];
    selectedNode = entry.nodeKey;
    choice.ChartType = entry.chartType;
    choice.ChartAlertNo = entry.alertNo;
    choice.ChartExNumber = entry.exNumber;
    // The history keeps no caption, so it is taken from the tree by key. Moving through the
    // history adds no entry, which keeps the way back open.
    if (const ChartNode* shown = node(entry.nodeKey))
        choice.ChartCaption = shown->caption;
    RefreshChart();
}

void ChartWindow::setToDateForPeriod()
{
    // Derives the end date from the start date, and leaves the start alone. From 15 March 2024, a
    // year ends on 31 December 2024, a month on 31 March and a week on 21 March.
    const values::Date from = choice.FromDate;
    switch (Period) {
    case PERIOD_ALL:
        choice.ToDate = LastDataDate;
        break;
    case PERIOD_YEAR:
        choice.ToDate = *values::Date::fromParts(from.year(), 12, 31);
        break;
    case PERIOD_MONTH:
        choice.ToDate = lastDayOfMonth(from.year(), from.month());
        break;
    case PERIOD_WEEK:
        choice.ToDate = from.addDays(WEEK_DAYS - 1);
        break;
    default:
        break;
    }
}

void ChartWindow::setPeriod(int16_t period)
{
    Period = period;
    // The end date has to be settled before the draw, since RefreshChart copies only the start
    // date.
    setToDateForPeriod();
    RefreshChart();
}

void ChartWindow::txtFromDate_Validate(values::Date date)
{
    date = date.dateOnly();
    txtFromDate = date;
    // An unchanged day returns here, which spares a new walk over the visits.
    if (date == choice.FromDate)
        return;
    choice.FromDate = date;
    setToDateForPeriod();
    RefreshChart();
}

void ChartWindow::MoveDate(bool back)
{
    // Moves the range by one period. Year and month steps start on the first day of the new
    // period: from 15 March 2024, one month forward gives 1 to 30 April. With all data, the start
    // moves by a year and the end stays at the last day with data.
    const int step = back ? -1 : 1;
    const values::Date from = choice.FromDate;
    switch (Period) {
    case PERIOD_ALL:
        choice.FromDate = *values::Date::fromParts(from.year() + step, 1, 1);
        choice.ToDate = LastDataDate;
        break;
    case PERIOD_YEAR:
        choice.FromDate = *values::Date::fromParts(from.year() + step, 1, 1);
        choice.ToDate = *values::Date::fromParts(from.year() + step, 12, 31);
        break;
    case PERIOD_MONTH: {
        // Counts months from year 0 so that a step can cross a year end: January 2024 back one is
        // 24288 - 1 = 24287, which divides into year 2023 and remainder 11, December.
        const int months = from.year() * 12 + (from.month() - 1) + step;
        choice.FromDate = *values::Date::fromParts(months / 12, months % 12 + 1, 1);
        choice.ToDate = lastDayOfMonth(months / 12, months % 12 + 1);
        break;
    }
    case PERIOD_WEEK:
        choice.FromDate = from.addDays(step * WEEK_DAYS);
        choice.ToDate = choice.ToDate.addDays(step * WEEK_DAYS);
        break;
    default:
        break;
    }
    // Without this line RefreshChart would put the old start date back.
    txtFromDate = choice.FromDate;
    RefreshChart();
}

void ChartWindow::ToolClick(std::string_view tool)
{
    // Pairs each tool name with a function taking the window. Lambdas without captures convert to
    // plain function pointers, so the table can be a compile-time constant; new commands need only
    // a row.
    struct Command {
        std::string_view name;
        void (*run)(ChartWindow&);
    };
    // clang-format off
    static constexpr Command COMMANDS[] = {
        {"miRefresh", [](ChartWindow& w) { w.RefreshChart(); }},
        {"miPrev", [](ChartWindow& w) { w.MoveDate(true); }},
        {"miNext", [](ChartWindow& w) { w.MoveDate(false); }},
        {"miPrdAll", [](ChartWindow& w) { w.setPeriod(PERIOD_ALL); }},
        {"miPrdYear", [](ChartWindow& w) { w.setPeriod(PERIOD_YEAR); }},
        {"miPrdMonth", [](ChartWindow& w) { w.setPeriod(PERIOD_MONTH); }},
        {"miPrdWeek", [](ChartWindow& w) { w.setPeriod(PERIOD_WEEK); }},
        {"miDaily", [](ChartWindow& w) { w.choice.GroupBy = GROUP_DAILY; w.RefreshChart(); }},
        {"miWeekly", [](ChartWindow& w) { w.choice.GroupBy = GROUP_WEEKLY; w.RefreshChart(); }},
        {"miMonthly", [](ChartWindow& w) { w.choice.GroupBy = GROUP_MONTHLY; w.RefreshChart(); }},
        {"miWeekends", [](ChartWindow& w) { w.choice.ExcludeWeekend = !w.choice.ExcludeWeekend; w.RefreshChart(); }},
        {"miFirst", [](ChartWindow& w) { w.currentPage = 1; w.notifyChanged(); }},
        {"miPrevPage", [](ChartWindow& w) { w.currentPage = std::max(1, w.currentPage - 1); w.notifyChanged(); }},
        {"miNextPage", [](ChartWindow& w) { w.currentPage = std::min(w.chart.pageCount(), w.currentPage + 1); w.notifyChanged(); }},
        {"miLast", [](ChartWindow& w) { w.currentPage = std::max(1, w.chart.pageCount()); w.notifyChanged(); }},
        {"miMarks", [](ChartWindow& w) { w.toggleMarks(); }},
        {"miLegend", [](ChartWindow& w) { w.legend = !w.legend; w.notifyChanged(); }},
    };
    // clang-format on
    for (const Command& command : COMMANDS) {
        if (command.name == tool) {
            command.run(*this);
            return;
        }
    }
}

void ChartWindow::RefreshChart()
{
    hourglass = true;
    choice.FromDate = txtFromDate;
    // Both end days count, hence the 1: 1 to 31 January is 30 days apart and 31 days long.
    const int64_t days = choice.ToDate.dayNumber() - choice.FromDate.dayNumber() + 1;
    lblAdminObjectDesc = values::Format(choice.FromDate, "dddd d mmmm yyyy") + " - " +
        values::Format(choice.ToDate, "dddd d mmmm yyyy") + values::Str(double(days)) + " Days";
    lblAdminObjectName = m_state.selectedSite().Name + " - " + choice.ChartCaption;
    // Summary charts pass their type on unchanged, while the top charts are numbered from 0 for
    // ByVisitor, which uses that number as an index into its layouts. A type in neither group
    // leaves the chart and grid as they were.
    const int16_t type = choice.ChartType;
    if ((type >= 1 && type <= 13) || type == CHART_FIRST_TIME_WITH_PAGES || type == CHART_ALERT_RULE ||
        type == CHART_EXCEPTION_TYPE) {
        m_builders.SummaryChart(choice, type, chart, DataGrid);
    } else if (type >= CHART_FIRST_TOP && type <= CHART_LAST_TOP) {
        m_builders.ByVisitor(choice, int16_t(type - CHART_FIRST_TOP), chart, DataGrid);
    }
    // A new chart starts on its first page; the series' marks follow the window's choice.
    currentPage = 1;
    hourglass = false;
    notifyChanged();
}

void ChartWindow::toggleMarks()
{
    marks = !marks;
    // Changes the drawn series in place, so no visits are read again. Before a chart has been
    // drawn there is no series to change.
    if (!chart.series.empty())
        chart.series.front().marksVisible = marks;
    notifyChanged();
}

std::string ChartWindow::chartFileName(std::string_view extension) const
{
    // The extension is added after the caption has been made safe, so its dot is not subject to
    // that step.
    return safeFileName(choice.ChartCaption) + std::string(extension);
}

void ChartWindow::notifyChanged()
{
    // The callback is empty while no widget is attached, and calling an empty std::function would
    // throw.
    if (changed)
        changed();
}

}  // namespace ostrel::viewer
