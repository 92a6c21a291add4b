// SPDX-License-Identifier: GPL-3.0-or-later
// The live visitor grid, the counters caption, the site tree texts and the site filter; see
// LiveGrids.h.
#include "LiveGrids.h"

#include "core/ErrorReporter.h"
#include "core/grid/GridPictures.h"
#include "values/VbConversions.h"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace ostrel::engine {
namespace {

using core::DrawingOff;
using core::Grid;
using core::GridAlignment;

/// Browser families the window has a picture for; the code's first two letters name the family
/// and the rest is the version.
struct BrowserFamily {
    std::string_view prefix;
    int picture;
};
constexpr BrowserFamily BROWSER_FAMILIES[] = {
    {"IE", core::PICTURE_EXPLORER},
    {"NS", core::PICTURE_NETSCAPE},
    {"OP", core::PICTURE_OPERA},
};

/// The hack level above which a visitor is shown as a possible hacker.
constexpr int32_t HACKER_LEVEL = 3;
/// HTTP statuses above this one mark the page with the error picture (401 and up; 400 does not).
constexpr int32_t ERROR_STATUS_ABOVE = 400;

std::string hhmmss(values::Date time) { return values::Format(time, "hh:mm:ss"); }

/// A count in brackets: the number, or "No" when there is none.
std::string bracketCount(int32_t n) { return n < 1 ? std::string("No") : std::to_string(n); }

/// A number after a colon is written with one leading blank.
std::string afterColon(int32_t n) { return " " + std::to_string(n); }

/// The numeric value of a cell, as the filter compares site, rule and exception numbers.
int64_t cellNumber(const Grid& grid, int row, int col) { return int64_t(values::Val(grid.text(row, col))); }

/// The visitors grid row of a visitor. A key is open once, so it has one row; rows are added
/// and removed with the visitors, so visitor i's row is nearly always row i, which spares a search
/// of thousands of rows on every hit.
int visitorRow(const Grid& grid, int32_t index, const std::string& key)
{
    int likely = grid.fixedRows() + index - 1;
    if (grid.rowData(likely) == key)
        return likely;
    return grid.findRow(key);
}

}  // namespace

VisitorLook visitorLook(const core::CurrentVisitor& visitor)
{
    VisitorLook look;
    if (visitor.Idle)
        look.picture = core::PICTURE_IDLE;
    else if (visitor.VisitNumber != 1)
        look.picture = core::PICTURE_RETURNING;
    else
        look.picture = core::PICTURE_FIRST_VISIT;
    if (!visitor.FriendlyName.empty()) {
        look.name = visitor.FriendlyName;
        look.picture = core::PICTURE_FRIENDLY;
    } else if (!visitor.GroupName.empty()) {
        look.name = visitor.GroupName;
        look.picture = core::PICTURE_GROUP;
    } else {
        look.name = visitor.DNS;
    }
    if (visitor.HackLevel > HACKER_LEVEL)
        look.picture = core::PICTURE_HACKER;
    return look;
}

BrowserCell browserCell(const core::CurrentVisitor& visitor)
{
    if (visitor.IsSpider)
        return {core::PICTURE_SPIDER, {}};
    return browserCodeCell(visitor.Browser);
}

BrowserCell browserCodeCell(std::string_view code)
{
    if (code.size() < 3)
        return {};
    for (const BrowserFamily& family : BROWSER_FAMILIES)
        if (code.starts_with(family.prefix))
            return {family.picture, std::string(code.substr(2))};
    return {-1, std::string(code)};
}

LiveGrids::LiveGrids(core::MainGrids& grids, core::CurrentVisitors& visitors, const core::SiteTable& sites,
    const std::vector<core::ExType>& exTypes, const core::ProgramCounters& counters, const core::MainWindowState& state,
    ConsoleCaptions& captions, core::ErrorReporter& reporter)
    : m_grids(grids), m_visitors(visitors), m_sites(sites), m_exTypes(exTypes), m_counters(counters), m_state(state),
      m_captions(captions), m_reporter(reporter)
{}

const core::SiteRecord* LiveGrids::siteOf(int32_t number) const
{
    return number >= 1 && number <= m_sites.SiteCount() ? &m_sites.site(number) : nullptr;
}

void LiveGrids::writeLook(int row, const core::CurrentVisitor& visitor)
{
    Grid& grid = m_grids.VsGrid;
    VisitorLook look = visitorLook(visitor);
    grid.setText(row, VISITOR_COL_DNS, look.name);
    grid.setPicture(row, VISITOR_COL_KEY, look.picture, GridAlignment::Center);
}

void LiveGrids::AddVisitorToGrid(int32_t index)
{
    // A catch-up adds the rows of the visitors still open at its end.
    if (!m_visitors.valid(index) || catchingUp())
        return;
    addRow(m_visitors[index]);
}

void LiveGrids::addRow(const core::CurrentVisitor& visitor)
{
    const core::SiteRecord* site = siteOf(visitor.SiteNumber);
    Grid& grid = m_grids.VsGrid;
    const int previous = grid.currentRow();
    DrawingOff drawingOff(grid);

    const int row = grid.addRow(visitor.Key);
    grid.setText(row, VISITOR_COL_SITE, site ? site->Name : std::string());
    grid.setText(row, VISITOR_COL_NO, std::to_string(visitor.VisitorNumber));
    grid.setText(row, VISITOR_COL_VISIT, std::to_string(visitor.VisitNumber));
    grid.setText(row, VISITOR_COL_PAGE, visitor.CurrentPage + visitor.QueryText);
    grid.setText(row, VISITOR_COL_START, hhmmss(visitor.StartTime));
    grid.setText(row, VISITOR_COL_LAST, hhmmss(visitor.LastHitTime));
    BrowserCell browser = browserCell(visitor);
    grid.setText(row, VISITOR_COL_BROWSER, browser.text);
    if (browser.picture >= 0)
        grid.setPicture(row, VISITOR_COL_BROWSER, browser.picture);
    grid.setText(row, VISITOR_COL_LOC, visitor.CountryCode);
    grid.setText(row, VISITOR_COL_REFERRER, visitor.Referrer);
    grid.autoSizeColumn(VISITOR_COL_REFERRER);
    writeLook(row, visitor);

    if (m_state.CurrentSite == 0 || visitor.SiteNumber == m_state.CurrentSite) {
        grid.selectRow(row);  // current, selected across the row and scrolled into view
        if (previous >= 0)
            grid.setCurrentRow(previous);  // the user's selection stays where it was
    } else {
        grid.setRowHidden(row, true);
    }
}

void LiveGrids::UpdateGrid(int32_t index)
{
    if (!m_visitors.valid(index)) {
        m_reporter.ReportError("UpdateGrid", false, {9, "Subscript out of range"});
        return;
    }
    // RowChanged stays set: the catch-up's end refreshes every open visitor's row.
    if (catchingUp())
        return;
    core::CurrentVisitor& visitor = m_visitors[index];
    const int row = visitorRow(m_grids.VsGrid, index, visitor.Key);
    if (row >= 0)
        refreshRow(row, visitor);
}

void LiveGrids::refreshRow(int row, core::CurrentVisitor& visitor)
{
    Grid& grid = m_grids.VsGrid;
    writeLook(row, visitor);
    grid.setText(row, VISITOR_COL_PAGE, visitor.CurrentPage + visitor.QueryText);
    grid.setText(row, VISITOR_COL_LAST, hhmmss(visitor.LastHitTime));
    if (visitor.LastStatus > ERROR_STATUS_ABOVE)
        grid.setPicture(row, VISITOR_COL_PAGE, core::PICTURE_ERROR_STATUS);
    else
        grid.clearPicture(row, VISITOR_COL_PAGE);
    grid.setText(row, VISITOR_COL_REFERRER, visitor.Referrer);
    visitor.RowChanged = false;
}

void LiveGrids::holdGrids(bool hold)
{
    for (Grid* grid : {&m_grids.VsGrid, &m_grids.pageGrid, &m_grids.logGrid, &m_grids.spiderGrid, &m_grids.exGrid})
        hold ? grid->holdRedraw() : grid->releaseRedraw();
}

void LiveGrids::beginCatchUp()
{
    if (m_catchUps++ == 0) {
        m_catchUpLines = 0;
        holdGrids(true);
    }
}

void LiveGrids::catchUpLine()
{
    if (!catchingUp() || ++m_catchUpLines < CATCH_UP_BATCH_LINES)
        return;
    m_catchUpLines = 0;
    holdGrids(false);
    holdGrids(true);
}

void LiveGrids::endCatchUp()
{
    if (m_catchUps == 0 || --m_catchUps > 0)
        return;
    Grid& grid = m_grids.VsGrid;
    {
        DrawingOff drawingOff(grid);
        // The rows that were there before the catch-up, by key: one pass instead of a search each.
        std::unordered_map<std::string_view, int> rows;
        for (int row = grid.fixedRows(); row < grid.rowCount(); ++row)
            rows.try_emplace(grid.rowData(row), row);
        std::vector<int32_t> missing;
        for (int32_t index = 1; index <= m_visitors.CurrentVisitorCount(); ++index) {
            if (const auto found = rows.find(m_visitors[index].Key); found != rows.end())
                refreshRow(found->second, m_visitors[index]);
            else
                missing.push_back(index);
        }
        for (const int32_t index : missing) {
            addRow(m_visitors[index]);
            m_visitors[index].RowChanged = false;
        }
    }
    holdGrids(false);
}

std::string LiveGrids::countersCaption(int32_t site) const
{
    if (site == 0)
        site = m_state.CurrentSite;
    const core::SiteRecord* record = siteOf(site);
    const core::ProgramCounters& all = m_counters;
    std::string caption = record ? record->Name : std::string("All Sites");
    auto counted = [&](int32_t n, const char* what, int32_t today) {
        caption += " [" + bracketCount(n) + " " + what + "] Today:" + afterColon(today);
    };
    switch (m_state.CurrentView) {
    case core::VIEW_VISITORS:
        if (record) {
            caption += " [" + bracketCount(record->CurrentVisitors) +
                " Active Visitors] Total:" + afterColon(record->TotalVisitors) +
                " Today:" + afterColon(record->DayVisitors) + " Peak:" + afterColon(record->PeakVisitors);
        } else {
            caption += " [" + bracketCount(m_visitors.CurrentVisitorCount()) +
                " Active Visitors] Total:" + afterColon(all.AllVisitorsTotal) +
                " Today:" + afterColon(all.AllVisitorsToday);
        }
        break;
    case core::VIEW_ALERTS:
        record ? counted(record->TotalAlerts, "Alerts", record->DayAlerts)
               : counted(all.AllAlertsTotal, "Alerts", all.AllAlertsToday);
        break;
    case core::VIEW_SPIDERS:
        record ? counted(record->TotalSpiders, "Spiders", record->DaySpiders)
               : counted(all.AllSpidersTotal, "Spiders", all.AllSpidersToday);
        break;
    case core::VIEW_EXCEPTIONS:
        record ? counted(record->TotalExceptions, "Exceptions", record->DayExceptions)
               : counted(all.AllExceptionsTotal, "Exceptions", all.AllExceptionsToday);
        break;
    default:
        break;
    }
    if (record) {
        if (record->Deleted || record->Paused)
            caption += " [Stopped] " + record->StatusText;
        if (record->Asleep)
            caption += " [Sleep Mode]";
    }
    return caption;
}

void LiveGrids::UpdateCounters(int32_t site) { m_captions.setCaption(countersCaption(site)); }

std::string LiveGrids::pausedCaption(int32_t site) const
{
    const core::SiteRecord* record = siteOf(site);
    if (!record)
        return {};
    if (record->Paused)
        return record->StatusText.empty() ? record->Name + " (Paused)"
                                          : record->Name + " (Paused:" + record->StatusText + ")";
    if (record->CurrentVisitors < 1)
        return record->Name;
    return record->Name + " (" + std::to_string(record->CurrentVisitors) + ")";
}

void LiveGrids::UpdatePausedCaptions(int32_t site)
{
    if (siteOf(site))
        m_captions.setTreeNodeText("lf" + std::to_string(site), pausedCaption(site));
}

void LiveGrids::FilterGrids()
{
    const int32_t site = m_state.CurrentSite;
    const core::SiteRecord* record = siteOf(site);
    if (site != 0 && !record)
        return;  // no such site: leave the grids as they are
    filterVisitors(site, record ? record->Name : std::string());
    filterAlerts(site, record);
    filterSpiders(site);
    filterExceptions(site, record);
}

void LiveGrids::filterVisitors(int32_t site, const std::string& name)
{
    Grid& grid = m_grids.VsGrid;
    DrawingOff drawingOff(grid);
    for (int row = grid.fixedRows(); row < grid.rowCount(); ++row)
        grid.setRowHidden(row, site != 0 && grid.text(row, VISITOR_COL_SITE) != name);
    grid.setColumnHidden(VISITOR_COL_SITE, site != 0);
}

void LiveGrids::filterAlerts(int32_t site, const core::SiteRecord* record)
{
    Grid& grid = m_grids.logGrid;
    DrawingOff drawingOff(grid);
    const int32_t rule = record ? record->AlertFilter : 0;
    for (int row = grid.fixedRows(); row < grid.rowCount(); ++row) {
        bool shown = site == 0 ||
            (cellNumber(grid, row, core::SITE_NUMBER_COL) == site &&
                (rule == 0 || cellNumber(grid, row, core::ALERT_COL_RULE) == rule));
        grid.setRowHidden(row, !shown);
    }
    grid.setColumnHidden(core::SITE_NAME_COL, site != 0);
}

void LiveGrids::filterSpiders(int32_t site)
{
    Grid& grid = m_grids.spiderGrid;
    DrawingOff drawingOff(grid);
    for (int row = grid.fixedRows(); row < grid.rowCount(); ++row)
        grid.setRowHidden(row, site != 0 && cellNumber(grid, row, core::SITE_NUMBER_COL) != site);
    grid.setColumnHidden(core::SITE_NAME_COL, site != 0);
}

void LiveGrids::filterExceptions(int32_t site, const core::SiteRecord* record)
{
    Grid& grid = m_grids.exGrid;
    DrawingOff drawingOff(grid);
    // The filter names a position in the exception types; a position outside it filters nothing.
    const int32_t filter = record ? record->ExceptionFilter : 0;
    const bool filtered = filter >= 1 && filter <= int32_t(m_exTypes.size());
    const int64_t number = filtered ? m_exTypes[size_t(filter - 1)].Number : 0;
    for (int row = grid.fixedRows(); row < grid.rowCount(); ++row) {
        const int64_t rowSite = cellNumber(grid, row, core::SITE_NUMBER_COL);
        bool shown;
        if (site == 0)
            shown = true;
        else if (rowSite == site)
            shown = !filtered || cellNumber(grid, row, core::EXCEPTION_COL_NUMBER) == number;
        else
            shown = rowSite == 0;  // an exception of no site shows with every site
        grid.setRowHidden(row, !shown);
    }
    grid.setColumnHidden(core::SITE_NAME_COL, site != 0);
}

}  // namespace ostrel::engine
