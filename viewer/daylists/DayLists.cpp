// SPDX-License-Identifier: GPL-3.0-or-later
// The day-lists window's behaviour: load and close, the view switch, the header texts, the
// commands, the selectors and their row filters, the live countdown, the visitor look-up and the
// progress step. See DayLists.h; the loaders are in DayListLoading.cpp and LiveView.cpp.
#include "DayLists.h"

#include "core/registry/RegSettings.h"
#include "core/visits/VisitTables.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <initializer_list>
#include <utility>

namespace ostrel::viewer {

namespace {

namespace VisitTables = core::VisitTables;

/// A grid layout: each column's text (alignment mark and caption) padded to its characters.
std::string layout(std::initializer_list<std::pair<std::string_view, size_t>> columns)
{
    // The bar goes between columns only, so the first column gets none: {"^Key", 7} and {">Alert",
    // 6} give "^Key", three blanks, "|" and ">Alert".
    std::string format;
    for (const auto& [text, characters] : columns) {
        if (!format.empty())
            format += '|';
        format += values::padRight(text, characters);
    }
    return format;
}

// The column order is a contract with loadVisits, which fills cells 0 to 8 by number.
// FilterAlertRows reads the alert number back from column 1 and popupReferrer the referrer from
// column 8, so a moved column means changing all three.
const std::string LOG_FORMAT = layout({{"^Key", 7}, {">Alert", 6}, {">Visit", 8}, {"DNS", 42}, {"^Date/Time", 31},
    {"Page", 28}, {">Mins On Site", 13}, {"Loc", 3}, {"Referrer", 158}});
// Seven columns, in the order of the spider cells in loadVisits; popupReferrer takes the referrer
// from column 6.
const std::string SPIDER_FORMAT = layout({{">Visit", 8}, {" Spider DNS", 38}, {"Search Engine", 24}, {"^Date/Time", 31},
    {"Page", 28}, {"Loc", 3}, {"Referrer", 154}});
// FilterExceptionRows compares the text of column 0 with an exception type's number, so the number
// must stay first.
const std::string EX_FORMAT = layout({{">Number", 7}, {"^Date/Time", 35}, {" Details", 199}});
const std::string CURRENT_FORMAT = layout({{"^ Key", 5}, {">Visit", 8}, {"DNS", 37}, {"On Page", 33},
    {"^Start Time", 12}, {"^Last Time", 12}, {"Browser", 7}, {"Loc", 3}, {"Referrer", 155}});

constexpr const char* STATUS_DATE_FORMAT = "dddd d mmmm yyyy";
constexpr const char* LONG_DATE_FORMAT = "dddd d mmmm yyyy";

/// Per view: the title, the count's text after the number, and the text for a count of 0.
struct HeaderRow {
    const char* title;
    const char* zero;
};
// Indexed directly by the view number, so the rows must stand in the order of the VIEW_ constants,
// 0 to 4.
constexpr HeaderRow HEADERS[] = {
    {"All Visitors", "No Visitors"},
    {"Alerts Raised", "No Alerts"},
    {"Spiders", "No Spiders"},
    {"Exceptions Raised", "No Exceptions"},
    {"Current Visitors", "No Visitors"},
};

// Text that is not numeric gives the fallback instead of whatever number Val would make of it.
double settingNumber(
    core::cRegistry& registry, const char* key, double fallback, const char* section = USER_SETTINGS_SECTION)
{
    const std::string text = core::GetSetting(registry, USER_SETTINGS_APP, section, key, "");
    return values::IsNumeric(text) ? values::Val(text) : fallback;
}

}  // namespace

// Each of the four values falls back on its own to the default in Placement, so one unreadable
// entry does not discard the other three.
Placement loadPlacement(core::cRegistry& registry, const char* section)
{
    const Placement designed;
    return {settingNumber(registry, "FormTop", designed.top, section),
        settingNumber(registry, "FormLeft", designed.left, section),
        settingNumber(registry, "FormWidth", designed.width, section),
        settingNumber(registry, "FormHeight", designed.height, section)};
}

// The key names must match those in loadPlacement, or a saved position is never found again.
void savePlacement(core::cRegistry& registry, const char* section, const Placement& placement)
{
    const std::pair<const char*, double> VALUES[] = {
        {"FormTop", placement.top},
        {"FormLeft", placement.left},
        {"FormWidth", placement.width},
        {"FormHeight", placement.height},
    };
    for (const auto& [key, value] : VALUES)
        core::SaveSetting(registry, USER_SETTINGS_APP, section, key, values::CStr(value));
}

DayLists::DayLists(DayListsContext context) : m_context(context) {}

// The hook may be unset, in which case the state changes without anyone being told.
void DayLists::notifyChanged()
{
    if (changed)
        changed();
}

void DayLists::readPlacement() { m_placement = loadPlacement(m_context.registry, USER_SETTINGS_SECTION); }

// The grids get their columns before a load puts rows into them, and the alert colours must be
// known by then because loadVisits paints each row as it builds it. SeCurrentView comes last, to
// set the status and header from the loaded counts.
void DayLists::Form_Load()
{
    readPlacement();
    core::cRegistry& registry = m_context.registry;
    // Kept as a double until the range is checked, so a stored 70000 never reaches the cast to
    // int16_t; it shows the live view, while 2.7 is cut to view 2.
    const double view = settingNumber(registry, "ViewType", VIEW_CURRENT);
    // Only 0-4 are ever written; anything else shows the live view.
    ViewType = view >= VIEW_ALL_VISITORS && view <= VIEW_CURRENT ? int16_t(view) : VIEW_CURRENT;

    const core::SiteRecord& site = m_context.state.selectedSite();
    caption = m_context.state.branding.AppTitle + " Database Viewer: " + site.Name;
    headerLine = site.Name;
    // The loaders compare a record's date with ViewDate for equality, so it must carry no time of
    // day.
    ViewDate = m_context.clock.now().dateOnly();
    AlertFilter = 0;
    ExceptionFilter = 0;
    RefreshCountdown = 0;

    layOutGrids();
    fillExceptionSelector();
    fillAlertColours();
    FillAlertFilter();
    if (ViewType == VIEW_CURRENT)
        LoadCurrentData();
    else
        LoadData();
    SeCurrentView();
}

void DayLists::Form_Unload(bool normalState, const Placement& current)
{
    // A load still under way sees this at its next call of pause and stops; LoadData clears it
    // again when it starts.
    m_cancel = true;
    core::cRegistry& registry = m_context.registry;
    // Outside the normal state the stored placement stays as it was; the view is saved either way.
    if (normalState)
        savePlacement(registry, USER_SETTINGS_SECTION, current);
    core::SaveSetting(registry, USER_SETTINGS_APP, USER_SETTINGS_SECTION, "ViewType", values::CStr(ViewType));
}

void DayLists::layOutGrids()
{
    const std::pair<core::Grid*, const std::string*> GRIDS[] = {
        {&logGrid, &LOG_FORMAT},
        {&CurrentGrid, &CURRENT_FORMAT},
        {&spiderGrid, &SPIDER_FORMAT},
        {&EXGrid, &EX_FORMAT},
    };
    for (const auto& [grid, format] : GRIDS) {
        // Row 0 is the heading and counts as a row, which is why fillGrid asks for one row more
        // than it has data and the filters start at row 1.
        grid->setRowCount(1);
        grid->setFixedRows(1);
        grid->setFixedColumns(0);
        grid->setFormatString(*format);
    }
    // The exception list's first column is fixed, as the other three have none.
    EXGrid.setFixedColumns(1);
}

// Position 0 stands for all and position n for ExTypes[n - 1]; FilterExceptionRows and
// loadExceptions rely on that shift.
void DayLists::fillExceptionSelector()
{
    exceptionEntries.assign(1, "(all exceptions)");
    for (const core::ExType& type : m_context.state.ExTypes)
        exceptionEntries.push_back(std::to_string(type.Number) + ". " + type.Description);
}

// A colour's slot is the rule's place among the selected site's rules, while loadVisits looks it
// up by alert number less 1. The site's rules are therefore taken to stand in number order from 1.
void DayLists::fillAlertColours()
{
    // 0 means no colour: loadVisits paints a row only for a value above 0.
    AlertColors.fill(0);
    SiteRuleCount = 0;
    for (const core::AlertRule& rule : m_context.state.Sites.AlertRules) {
        if (rule.Site != m_context.state.SelectedSite)
            continue;
        // Rules past the hundredth keep no colour; their rows show uncoloured.
        if (SiteRuleCount < ALERT_COLOURS)
            AlertColors[size_t(SiteRuleCount)] = rule.AlertColor;
        // Counted past the colour limit too, so this ends as the number of all the site's rules.
        ++SiteRuleCount;
    }
}

// Rebuilding the entries also puts the choice back to all alerts. The rows already in the grid are
// not filtered again here.
void DayLists::FillAlertFilter()
{
    alertEntries.assign(1, "(all alerts)");
    for (const core::AlertRule& rule : m_context.state.Sites.AlertRules) {
        if (rule.Site == m_context.state.SelectedSite)
            alertEntries.push_back(std::to_string(rule.AlertNo) + ". " + rule.Name);
    }
    AlertFilter = 0;
    alertLabel = alertEntries.front();
}

// The position is used as the alert number itself: position 3 leaves the rows whose alert column
// reads 3. A position outside the list, such as -1, changes nothing.
void DayLists::selectAlert(int position)
{
    if (position < 0 || position >= int(alertEntries.size()))
        return;
    AlertFilter = int16_t(position);
    alertLabel = alertEntries[size_t(position)];
    FilterAlertRows();
    notifyChanged();
}

// Unlike an alert position, this one is only an index into the types: if the second type has
// Number 5, position 2 shows the rows numbered 5.
void DayLists::selectException(int position)
{
    if (position < 0 || position >= int(exceptionEntries.size()))
        return;
    ExceptionFilter = int16_t(position);
    FilterExceptionRows();
    notifyChanged();
}

// Works on the rows in the grid without reading the table. A visit without an alert has a blank
// alert column, which counts as 0 and hides the row outside the all-visitors view; in that view
// the alert filter has no effect.
void DayLists::FilterAlertRows()
{
    core::DrawingOff off(logGrid);
    for (int row = 1; row < logGrid.rowCount(); ++row) {
        const double alert = values::Val(logGrid.text(row, 1));
        const bool shown = ViewType == VIEW_ALL_VISITORS || (alert > 0 && (AlertFilter == 0 || alert == AlertFilter));
        logGrid.setRowHidden(row, !shown);
    }
}

void DayLists::FilterExceptionRows()
{
    const std::vector<core::ExType>& types = m_context.state.ExTypes;
    // A filter past the end of the types counts as all, as in loadExceptions, and keeps the index
    // in the next line within bounds.
    const bool all = ExceptionFilter <= 0 || ExceptionFilter > int(types.size());
    const double number = all ? 0 : types[size_t(ExceptionFilter - 1)].Number;
    core::DrawingOff off(EXGrid);
    for (int row = 1; row < EXGrid.rowCount(); ++row)
        EXGrid.setRowHidden(row, !all && values::Val(EXGrid.text(row, 0)) != number);
}

// A count of 0 is taken as a day not read yet, as after starting in the live view. One load fills
// all the day lists, so later switches cost nothing unless the new view's count is 0; then the day
// is read again.
void DayLists::SeCurrentView()
{
    const int32_t COUNTS[] = {DayVisitors, DayAlerts, DaySpiders, DayExceptions};
    // The view is tested before COUNTS is indexed, as the array has no entry for the live view.
    if (ViewType >= VIEW_ALL_VISITORS && ViewType < VIEW_CURRENT && COUNTS[ViewType] == 0 && !m_loading)
        LoadData();
    if (ViewType != VIEW_CURRENT) {
        statusText = values::Format(ViewDate, STATUS_DATE_FORMAT);
        secsText.clear();
    }
    ShowDayHeader();
}

void DayLists::ShowDayHeader()
{
    // An unknown view falls back to the live one, so HEADERS and VIEW_COUNTS are never indexed out
    // of range.
    const int16_t view = ViewType >= VIEW_ALL_VISITORS && ViewType <= VIEW_CURRENT ? ViewType : VIEW_CURRENT;
    headerTitle = HEADERS[view].title;
    std::string count;
    switch (view) {
    case VIEW_ALL_VISITORS:
        // Str puts a blank before a number that is not negative, which supplies the spacing: 12
        // visitors with 5 new give "12 Total Visitors - 5 New 7 Returning" once the outer blank is
        // trimmed below.
        count = values::Str(DayVisitors) + " Total Visitors -" + values::Str(DayNewVisitors) + " New" +
            values::Str(DayVisitors - DayNewVisitors) + " Returning";
        break;
    case VIEW_ALERTS:
        count = values::Str(DayAlerts) + " Alerts";
        break;
    case VIEW_SPIDERS:
        count = values::Str(DaySpiders) + " Spiders";
        break;
    case VIEW_EXCEPTIONS:
        count = values::Str(DayExceptions) + " Exceptions";
        break;
    default:
        count = values::Str(LiveVisitors) + " Visitors";
        break;
    }
    const int32_t VIEW_COUNTS[] = {DayVisitors, DayAlerts, DaySpiders, DayExceptions, LiveVisitors};
    if (VIEW_COUNTS[view] == 0)
        count = HEADERS[view].zero;
    headerLine = m_context.state.selectedSite().Name + " [" + std::string(values::trim(count)) + "]";
    // NoDayData stays set when the day has neither a summary record nor a visitor row; the live
    // view does not depend on the day.
    if (NoDayData && view != VIEW_CURRENT)
        headerLine += " no data for this day";
    notifyChanged();
}

// Ignored during a load, since pause hands over control midway and a second command would change
// the view or date under the running loop. A name not listed here does nothing.
void DayLists::ToolClick(std::string_view tool)
{
    if (m_loading)
        return;
    if (tool == "miCurrent") {
        ViewType = VIEW_CURRENT;
        LoadCurrentData();
        SeCurrentView();
    } else if (tool == "miVisitors" || tool == "miAlerts") {
        ViewType = tool == "miVisitors" ? VIEW_ALL_VISITORS : VIEW_ALERTS;
        SeCurrentView();
        // Both views share logGrid, and its rows may still be hidden for the other one, so they
        // are filtered again after any load.
        FilterAlertRows();
    } else if (tool == "miExceptions") {
        ViewType = VIEW_EXCEPTIONS;
        SeCurrentView();
    } else if (tool == "miSpiders") {
        ViewType = VIEW_SPIDERS;
        SeCurrentView();
    } else if (tool == "miNext" || tool == "miPrev") {
        if (!dayToolsEnabled())
            return;
        ViewDate = ViewDate.addDays(tool == "miNext" ? 1 : -1);
        LoadData();
    } else if (tool == "miRefresh") {
        if (ViewType == VIEW_CURRENT)
            LoadCurrentData();
        else
            LoadData();
    } else if (tool == "miReferrer") {
        if (const std::optional<std::string> referrer = popupReferrer())
            m_context.reporter.OpenURL(*referrer);
    }
}

void DayLists::pickDate(values::Date date)
{
    // Picking the day already shown does not read it again, whatever time the date carries.
    if (m_loading || !dayToolsEnabled() || date.dateOnly() == ViewDate)
        return;
    ViewDate = date.dateOnly();
    LoadData();
}

void DayLists::timerTick()
{
    if (!timerEnabled() || m_loading)
        return;
    // A countdown of 1 or less runs out on this tick. The full count is set after the load, so the
    // text below starts again from REFRESH_SECONDS. Ticks during a load are skipped and do not
    // count.
    if (--RefreshCountdown < 1) {
        LoadCurrentData();
        RefreshCountdown = REFRESH_SECONDS;
    }
    secsText = std::to_string(RefreshCountdown);
    notifyChanged();
}

// No value means that the view has no referrer column or that no row below the heading is current.
// A visit without a referrer still gives a value, an empty one.
std::optional<std::string> DayLists::popupReferrer() const
{
    const core::Grid* grid = nullptr;
    int column = 0;
    if (ViewType == VIEW_ALL_VISITORS || ViewType == VIEW_ALERTS) {
        grid = &logGrid;
        column = 8;
    } else if (ViewType == VIEW_SPIDERS) {
        grid = &spiderGrid;
        column = 6;
    }
    if (!grid || grid->currentRow() < 1)
        return std::nullopt;
    return grid->text(grid->currentRow(), column);
}

core::Grid& DayLists::shownGrid()
{
    switch (ViewType) {
    case VIEW_ALL_VISITORS:
    case VIEW_ALERTS:
        return logGrid;
    case VIEW_SPIDERS:
        return spiderGrid;
    case VIEW_EXCEPTIONS:
        return EXGrid;
    default:
        return CurrentGrid;
    }
}

void DayLists::printFailed()
{
    m_context.reporter.inform("Nothing was printed: no printer could be used. Set up a printer on this machine, "
                              "or print from another view, whose print dialog can also write a PDF file.");
}

std::string DayLists::printTitle() const
{
    const std::string& domain = m_context.state.selectedSite().Domain;
    const std::string forDay = " For " + values::Format(ViewDate, LONG_DATE_FORMAT);
    switch (ViewType) {
    case VIEW_ALL_VISITORS:
        return "Visitors: " + domain + forDay;
    case VIEW_ALERTS:
        return "Alerts: " + domain + forDay;
    case VIEW_SPIDERS:
        return "Spiders:" + domain + forDay;
    case VIEW_EXCEPTIONS:
        return "Exceptions: " + domain + forDay;
    default:
        return "Current Visitors: " + domain;
    }
}

// On success TBVIS stands on the visitor's record, and visitorInfo and exceptionDetails read their
// fields from it straight afterwards. The status stays local because LastTableResult belongs to
// the table the loaders are walking. A positive status just means that the address is unknown.
bool DayLists::FindVisitor(std::string_view ip)
{
    const std::string key = VisitTables::visitorRecordKey(values::trim(ip), m_context.state.selectedSite().Name);
    const int32_t status = m_context.db.TBVIS.GetEqual(key);
    // A damaged Visitor page costs the rows their names, not the rows themselves: the list goes
    // on with addresses, and the damage is said once a load, not once a row.
    if (status < 0 && !m_visitorsUnreadable) {
        // LoadData clears this flag at its start, which allows one report in each load.
        m_visitorsUnreadable = true;
        reportUnreadable(m_context.db.TBVIS, status);
    }
    return status == 0;
}

void DayLists::StepProgress()
{
    // A step past the maximum leaves the bar full.
    if (progressValue < progressMax)
        ++progressValue;
}

// Called once per row with the caller's own counter; true tells the loop to stop. The first
// hand-over comes at row YIELD_EVERY, not at the first row. While yield runs, Form_Unload may set
// m_cancel, so the flag is read after it.
bool DayLists::pause(int& counter)
{
    if (++counter % YIELD_EVERY == 0) {
        notifyChanged();
        if (yield)
            yield();
    }
    return m_cancel;
}

}  // namespace ostrel::viewer
