// SPDX-License-Identifier: GPL-3.0-or-later
// LoadData of the day-lists window: the visits and exceptions of the selected site on ViewDate,
// read in one ordered walk each over tag key1 (a site's records of a day lie together there),
// into the visitor, spider and exception lists with the day's counts. Rows are gathered first,
// ordered by time and put into the grids in one pass, so a busy day is drawn once. See DayLists.h.
#include "DayLists.h"
#include "TableFields.h"

#include "core/SharedHelpers.h"
#include "core/grid/GridPictures.h"
#include "core/visits/VisitTables.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <algorithm>

namespace ostrel::viewer {

namespace {

namespace VisitTables = core::VisitTables;
using values::Variant;

constexpr std::string_view VISITS_DAY_TAG = "key1";      // Site + DTOS(VisitDate) + VisitNo
constexpr std::string_view EXCEPTIONS_DAY_TAG = "key1";  // Site + DTOS(ExDate)

using fields::dateOf;
using fields::text;
using fields::trimmed;
int32_t numberOf(std::string_view digits) { return int32_t(values::Val(values::trim(digits))); }

/// A list's date and time cell: the short date, a blank and the time as stored.
std::string dateTimeText(values::Date date, std::string_view time)
{
    return values::Format(date, "Short Date") + " " + std::string(time);
}

}  // namespace

void DayLists::fillGrid(core::Grid& grid, std::vector<PendingRow>& rows, bool yielding)
{
    grid.setRowCount(1 + int(rows.size()));
    int steps = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        // A view redraws nothing meanwhile, but a busy day's rows still take a while to hand over.
        if (yielding && pause(steps))
            break;
        const int row = int(i) + 1;
        PendingRow& pending = rows[i];
        grid.setRowData(row, pending.rowData);
        for (size_t col = 0; col < pending.cells.size(); ++col) {
            const core::GridCell& cell = pending.cells[col];
            if (!cell.text.empty())
                grid.setText(row, int(col), cell.text);
            if (cell.picture >= 0)
                grid.setPicture(row, int(col), cell.picture, cell.pictureAlignment);
            if (cell.backColour)
                grid.setBackColour(row, int(col), cell.backColour);
        }
        if (pending.hidden)
            grid.setRowHidden(row, true);
    }
}

DayLists::VisitorInfo DayLists::visitorInfo(std::string_view ip)
{
    VisitorInfo info;
    tablestore::TBDBF& visitor = m_context.db.TBVIS;
    if (FindVisitor(ip)) {
        const std::string name = trimmed(visitor, "Name");
        info.dns = trimmed(visitor, "DNS");
        info.friendly = !name.empty();
        info.display = info.friendly ? name : info.dns;
        info.country = text(visitor, "Country");
        // A blank code reads as two blanks; the list shows nothing then.
        if (values::trim(info.country).empty())
            info.country.clear();
    } else {
        info.display = std::string(values::trim(ip));
    }
    return info;
}

void DayLists::LoadData()
{
    if (m_loading)
        return;
    m_loading = true;
    m_cancel = false;
    m_visitorsUnreadable = false;
    hourglass = true;
    statusText = values::Format(ViewDate, "dddd d mmmm yyyy");
    notifyChanged();
    loadDay();
    hourglass = false;
    progressVisible = false;
    progressValue = 0;
    m_loading = false;
    ShowDayHeader();
}

void DayLists::loadDay()
{
    ViewerDatabase& db = m_context.db;
    const std::string siteKey = VisitTables::siteKey(m_context.state.selectedSite().Name);
    const std::string dayKey = values::Format(ViewDate, "yyyymmdd");

    NoDayData = false;
    int32_t summaryAlerts = 0;
    int32_t summaryVisitors = 0;
    int32_t summaryExceptions = 0;
    db.LastTableResult = db.TBDAY.GetEqual(siteKey + dayKey);
    if (readFailed(db.TBDAY))
        return;
    if (db.LastTableResult == 0) {
        summaryAlerts = db.TBDAY.FieldValue("Alerts").toLong().valueOr(0);
        summaryVisitors = db.TBDAY.FieldValue("Visitors").toLong().valueOr(0);
        summaryExceptions = db.TBDAY.FieldValue("Exceptions").toLong().valueOr(0);
    } else {
        NoDayData = true;
    }
    DayAlerts = DayExceptions = DaySpiders = DayVisitors = DayNewVisitors = 0;
    // The day's visitors (spiders included) give the visit phase its length; without a summary
    // the bar simply fills early.
    progressValue = 0;
    progressMax = std::max(summaryVisitors, summaryAlerts) + 1;
    progressVisible = true;

    loadVisits(siteKey, dayKey);
    if (m_cancel || readFailed(db.TBVISITS))
        return;
    loadExceptions(siteKey, dayKey, summaryExceptions);
    if (!m_cancel)
        (void)readFailed(db.TBEXP);
}

bool DayLists::readFailed(tablestore::TBDBF& table)
{
    // Searches and moves end with a positive status at the end of the day's records; a negative
    // one is a table that could not be read (a damaged page), which must not pass for a short day.
    const int32_t status = m_context.db.LastTableResult;
    if (status >= 0)
        return false;
    reportUnreadable(table, status);
    return true;
}

void DayLists::reportUnreadable(tablestore::TBDBF& table, int32_t status)
{
    m_context.reporter.ReportError("frmViewer.LoadData",
        values::Error{status,
            "The table " + table.TableName() + " could not be read (" + std::to_string(status) +
                "): " + table.LastErrorText()});
}

void DayLists::loadVisits(const std::string& siteKey, const std::string& dayKey)
{
    ViewerDatabase& db = m_context.db;
    tablestore::TBDBF& visits = db.TBVISITS;
    core::DrawingOff logOff(logGrid);
    core::DrawingOff spiderOff(spiderGrid);
    logGrid.clearRows();
    spiderGrid.clearRows();

    std::vector<PendingRow> visitorRows;
    std::vector<PendingRow> spiderRows;
    visits.SetCurrentIndex(VISITS_DAY_TAG);
    db.LastTableResult = visits.GetGreaterThanOrEqual(siteKey + dayKey + VisitTables::visitNoText(0));
    int steps = 0;
    while (db.LastTableResult == 0 && text(visits, "Site") == siteKey && dateOf(visits, "VisitDate") == ViewDate) {
        const std::string ip = text(visits, "IP");
        const VisitorInfo who = visitorInfo(ip);
        const int32_t visitNo = numberOf(text(visits, "VisitNo"));
        const std::string visitTime = text(visits, "VisitTime");
        const values::Date when = core::DatePlusTime(ViewDate, visitTime);

        PendingRow row;
        row.rowData = ip;
        row.when = when;
        if (text(visits, "Spider") == "Y") {
            ++DaySpiders;
            row.cells.resize(7);
            row.cells[0].text = std::to_string(visitNo);
            row.cells[1].text = who.display;
            row.cells[2].text = trimmed(visits, "SpiderT");
            row.cells[3].text = dateTimeText(ViewDate, visitTime);
            row.cells[4].text = trimmed(visits, "LastPage");
            row.cells[5].text = who.country;
            row.cells[6].text = trimmed(visits, "Referrer");
            spiderRows.push_back(std::move(row));
        } else {
            ++DayVisitors;
            const bool alert = text(visits, "Alert") == "Y";
            const int32_t alertNo = visits.FieldValue("AlertNo").toLong().valueOr(0);
            row.cells.resize(9);
            row.cells[1].text = alert ? std::to_string(alertNo) : std::string();
            row.cells[2].text = std::to_string(visitNo);
            row.cells[3].text = who.display;
            row.cells[4].text = dateTimeText(ViewDate, visitTime);
            row.cells[5].text = trimmed(visits, "LastPage");
            row.cells[6].text = trimmed(visits, "MinsOn");
            row.cells[7].text = who.country;
            row.cells[8].text = trimmed(visits, "Referrer");
            if (alert)
                ++DayAlerts;
            if (ViewType == VIEW_ALERTS)
                row.hidden = !alert || (AlertFilter >= 1 && alertNo != AlertFilter);
            if (visitNo == 1)
                ++DayNewVisitors;
            if (alert && alertNo >= 1 && alertNo <= ALERT_COLOURS && AlertColors[size_t(alertNo - 1)] > 0) {
                for (core::GridCell& cell : row.cells)
                    cell.backColour = core::GridColour(AlertColors[size_t(alertNo - 1)]);
            }
            row.cells[0].picture = fields::visitPicture(visits, visitNo, who.friendly);
            row.cells[0].pictureAlignment = core::GridAlignment::Center;
            visitorRows.push_back(std::move(row));
        }
        StepProgress();
        if (pause(steps))
            break;
        db.LastTableResult = visits.SkipRecords(1);
    }

    // Visit numbers and start times need not agree, so the lists are put in time order.
    auto byTime = [](const PendingRow& a, const PendingRow& b) { return a.when < b.when; };
    std::stable_sort(visitorRows.begin(), visitorRows.end(), byTime);
    std::stable_sort(spiderRows.begin(), spiderRows.end(), byTime);
    if (!visitorRows.empty())
        NoDayData = false;
    fillGrid(logGrid, visitorRows);
    fillGrid(spiderGrid, spiderRows);
    for (int col = 5; col <= 8; ++col)
        logGrid.autoSizeColumn(col);
    // The date column keeps its laid-out width: sized by characters it would cut the time off.
    for (int col : {2, 4, 5, 6})
        spiderGrid.autoSizeColumn(col);
}

std::string DayLists::exceptionDetails(
    const Variant& number, std::string_view value, std::string_view ip, const Variant& visitNo)
{
    std::string details;
    const std::vector<core::ExType>& types = m_context.state.ExTypes;
    const int32_t index = core::FindExceptionType(types, number.toInteger().valueOr(0));
    if (index >= 1) {
        const core::ExType& type = types[size_t(index - 1)];
        details = type.Description;
        std::string shown(values::trim(value));
        if (shown.empty())
            shown = type.Value.toString();
        details = values::replaceAll(details, "[value]", shown);
        // One further placeholder ("[lastpage]", "[filename]") shows the value as well.
        if (const size_t open = details.find('['); open != std::string::npos) {
            if (const size_t close = details.find(']', open); close != std::string::npos)
                details.replace(open, close - open + 1, shown);
        }
    }
    if (!values::trim(ip).empty()) {
        const std::string host = FindVisitor(ip) ? trimmed(m_context.db.TBVIS, "DNS") : std::string(values::trim(ip));
        details += " DNS: " + host;
    }
    const int32_t visit = numberOf(visitNo.toString());
    if (visit > 0)
        details += " Visit No:" + values::Str(visit);
    return details;
}

void DayLists::loadExceptions(const std::string& siteKey, const std::string& dayKey, int32_t summaryExceptions)
{
    ViewerDatabase& db = m_context.db;
    tablestore::TBDBF& exceptions = db.TBEXP;
    core::DrawingOff off(EXGrid);
    EXGrid.clearRows();
    progressValue = 0;
    progressMax = summaryExceptions + 1;

    if (!exceptions.SetCurrentIndex(EXCEPTIONS_DAY_TAG) && askSetIndexFailed)
        askSetIndexFailed();
    db.LastTableResult = exceptions.GetGreaterThanOrEqual(siteKey + dayKey);
    const std::vector<core::ExType>& types = m_context.state.ExTypes;
    const bool filtered = ExceptionFilter >= 1 && ExceptionFilter <= int(types.size());
    std::vector<PendingRow> rows;
    int steps = 0;
    while (db.LastTableResult == 0 && text(exceptions, "Site") == siteKey && dateOf(exceptions, "ExDate") == ViewDate) {
        StepProgress();
        ++DayExceptions;
        const Variant number = exceptions.FieldValue("Number");
        const std::string time = text(exceptions, "ExTime");
        PendingRow row;
        row.when = core::DatePlusTime(ViewDate, time);
        row.cells.resize(3);
        row.cells[0].text = number.toString();
        row.cells[1].text = dateTimeText(ViewDate, time);
        row.cells[2].text = exceptionDetails(
            number, text(exceptions, "Value"), text(exceptions, "IP"), exceptions.FieldValue("VisitNo"));
        if (filtered)
            row.hidden = number.toInteger().valueOr(0) != types[size_t(ExceptionFilter - 1)].Number;
        rows.push_back(std::move(row));
        if (pause(steps))
            break;
        db.LastTableResult = exceptions.SkipRecords(1);
    }
    std::stable_sort(
        rows.begin(), rows.end(), [](const PendingRow& a, const PendingRow& b) { return a.when < b.when; });
    fillGrid(EXGrid, rows);
    EXGrid.autoSizeColumn(2);
}

}  // namespace ostrel::viewer
