// SPDX-License-Identifier: GPL-3.0-or-later
// LoadCurrentData of the day-lists window: the visits of the selected site that the monitor
// still counts as in progress today (Active "Y" on today's date), one row each with the page the
// visitor is on and the time of its last request, rebuilt from the tables at every refresh. The
// selection follows the visitor's address across refreshes. See DayLists.h.
#include "DayLists.h"
#include "TableFields.h"

#include "core/grid/GridPictures.h"
#include "core/visits/VisitTables.h"
#include "engine/LiveGrids.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <algorithm>
#include <optional>

namespace ostrel::viewer {

namespace {

namespace VisitTables = core::VisitTables;

constexpr std::string_view VISITS_DAY_TAG = "key1";
constexpr std::string_view LIVE_STATUS = "Live View. Data will refresh automatically";

using fields::dateOf;
using fields::text;
using fields::trimmed;

/// The Browser cell as the monitor's grid shows it.
void browserCell(core::GridCell& cell, std::string_view code)
{
    engine::BrowserCell shown = engine::browserCodeCell(code);
    if (shown.picture >= 0)
        cell.picture = int16_t(shown.picture);
    cell.text = std::move(shown.text);
}

}  // namespace

void DayLists::LoadCurrentData()
{
    if (m_loading)
        return;
    m_loading = true;
    m_cancel = false;
    statusText = LIVE_STATUS;
    loadCurrent();
    m_loading = false;
    ShowDayHeader();
}

void DayLists::loadCurrent()
{
    ViewerDatabase& db = m_context.db;
    tablestore::TBDBF& visits = db.TBVISITS;
    tablestore::TBDBF& pages = db.TBPG;
    const std::string siteKey = VisitTables::siteKey(m_context.state.selectedSite().Name);
    const std::string dayKey = siteKey + values::Format(m_context.clock.now(), "yyyymmdd");

    std::optional<std::string> remembered;
    if (CurrentGrid.currentRow() > 0)
        remembered = CurrentGrid.rowData(CurrentGrid.currentRow());

    core::DrawingOff off(CurrentGrid);
    CurrentGrid.clearRows();
    LiveVisitors = 0;

    struct LiveRow {
        std::vector<core::GridCell> cells;
        std::string ip;
    };
    std::vector<LiveRow> rows;
    visits.SetCurrentIndex(VISITS_DAY_TAG);
    db.LastTableResult = visits.GetGreaterThanOrEqual(dayKey + VisitTables::visitNoText(0));
    // The date is read again at every record: a visit begun before midnight is no longer current.
    while (db.LastTableResult == 0 && text(visits, "Site") == siteKey &&
        dateOf(visits, "VisitDate") == m_context.clock.now().dateOnly()) {
        if (text(visits, "Active") == "Y") {
            const std::string ip = text(visits, "IP");
            const std::string visitNo = text(visits, "VisitNo");
            const VisitorInfo who = visitorInfo(ip);

            std::string page = trimmed(visits, "LastPage");
            std::string lastTime = text(visits, "VisitTime");
            const std::string pageKey = VisitTables::ipKey(values::trim(ip)) + siteKey + visitNo;
            for (int32_t status = pages.GetGreaterThanOrEqual(pageKey);
                 status == 0 && text(pages, "IP") + text(pages, "Site") + text(pages, "VisitNo") == pageKey;
                 status = pages.SkipRecords(1)) {
                page = trimmed(pages, "Page");
                lastTime = text(pages, "PageTime");
            }

            LiveRow row;
            row.ip = ip;
            row.cells.resize(9);
            const int32_t number = int32_t(values::Val(visitNo));
            row.cells[1].text = std::to_string(number);
            row.cells[2].text = who.display;
            row.cells[3].text = page;
            row.cells[4].text = text(visits, "VisitTime");
            row.cells[5].text = lastTime;
            if (text(visits, "Spider") == "Y")
                row.cells[6].picture = int16_t(core::PICTURE_SPIDER);
            else
                browserCell(row.cells[6], values::trim(text(visits, "Browser")));
            row.cells[7].text = who.country;
            row.cells[8].text = trimmed(visits, "Referrer");
            row.cells[0].picture = fields::visitPicture(visits, number, who.friendly);
            row.cells[0].pictureAlignment = core::GridAlignment::Center;
            rows.push_back(std::move(row));
            ++LiveVisitors;
        }
        db.LastTableResult = visits.SkipRecords(1);
    }

    // Earliest last activity first; "hh:mm:ss" texts order by time.
    std::stable_sort(
        rows.begin(), rows.end(), [](const LiveRow& a, const LiveRow& b) { return a.cells[5].text < b.cells[5].text; });
    std::vector<PendingRow> pending;
    pending.reserve(rows.size());
    for (LiveRow& row : rows)
        pending.push_back({std::move(row.cells), row.ip, {}, false});
    // A refresh never lets other events in, so two refreshes cannot overlap.
    fillGrid(CurrentGrid, pending, false);

    if (remembered) {
        const int row = CurrentGrid.findRow(*remembered);
        if (row > 0)
            CurrentGrid.selectRow(row);
    }
    if (LiveVisitors > 0)
        NoDayData = false;
    for (int col = 3; col <= 8; ++col)
        CurrentGrid.autoSizeColumn(col);
}

}  // namespace ostrel::viewer
