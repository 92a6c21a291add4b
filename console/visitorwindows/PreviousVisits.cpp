// SPDX-License-Identifier: GPL-3.0-or-later
// See PreviousVisits.h.
#include "PreviousVisits.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

namespace ostrel::console {

PreviousVisits::PreviousVisits(VisitorWindowParts parts)
    : AddressList(std::move(parts), "Previous Visits For ", FORMAT_STRING)
{
    caption = CAPTION;
    grid.setColumnHidden(COL_SITE, true);
    // Hidden until fillRows meets a visit with HackRaised "Y"; hackColumnShown reports this state.
    grid.setColumnHidden(COL_HACK, true);
    grid.setColumnDataType(COL_SPIDER, core::GridDataType::Boolean);
}

// Walks the address's records from the wanted site onwards, adding a row for each one of that
// site. The end comes with another address, a nonzero table result or LIMIT records read.
void PreviousVisits::fillRows(core::VisitDatabase& db, const std::string& address, const std::string& site)
{
    tablestore::TBDBF& visits = db.TBVISITS;
    const std::string key = address + site;
    int read = 0;
    for (db.LastTableResult = visits.GetGreaterThanOrEqual(key);
         db.LastTableResult == 0 && visits.FieldValue("IP").toString() == address && read < LIMIT;
         db.LastTableResult = visits.GetNext(values::Variant(key))) {
        // Records of other sites count too, so the list can hold fewer than LIMIT rows although
        // more records of the address follow.
        ++read;
        if (visits.FieldValue("Site").toString() != site)
            continue;
        const int r = grid.addRow();
        grid.setText(r, COL_NO, numberField(visits, "VisitNo"));
        grid.setText(r, COL_SITE, visits.FieldValue("Site").toString());
        grid.setText(r, COL_DATE, shortDateField(visits, "VisitDate"));
        grid.setText(r, COL_TIME, storedField(visits, "VisitTime"));
        grid.setText(r, COL_FIRST_PAGE, storedField(visits, "FirstPage"));
        grid.setText(r, COL_LAST_PAGE, storedField(visits, "LastPage"));
        grid.setText(r, COL_MINS, std::string(values::trim(visits.FieldValue("MinsOn").toString())));
        grid.setText(r, COL_PAGES, numberField(visits, "PagesSeen"));
        grid.setText(r, COL_BROWSER, storedField(visits, "Browser"));
        // The column is Boolean, so a value other than "Y" becomes an empty cell instead of being
        // shown as stored.
        grid.setText(r, COL_SPIDER, visits.FieldValue("Spider").toString() == "Y" ? "Y" : "");
        if (visits.FieldValue("HackRaised").toString() == "Y") {
            grid.setText(r, COL_HACK, "Yes");
            grid.setPicture(r, COL_HACK, HACK_PICTURE);
            // One flagged visit is enough to reveal the column for the whole list.
            grid.setColumnHidden(COL_HACK, false);
        }
        grid.setText(r, COL_REFERRER, storedField(visits, "Referrer"));
    }
    for (int col : {COL_FIRST_PAGE, COL_LAST_PAGE, COL_REFERRER})
        widenToFit(grid, col);
}

// Reads the visit back from the cell texts that fillRows wrote, not from the table, so a change to
// the format of COL_NO or COL_DATE must be matched here.
std::optional<PreviousVisits::VisitOfRow> PreviousVisits::visitOfRow(int row) const
{
    // With one heading row and three visits rowCount is 4: rows 1 to 3 pass, while -1, 0 and 4
    // give nullopt.
    if (row < grid.fixedRows() || row >= grid.rowCount())
        return std::nullopt;
    VisitOfRow visit;
    visit.VisitNo = int32_t(values::Val(grid.text(row, COL_NO)));
    // A date text that does not parse as ISO leaves VisitDate at its default; the visit number is
    // still returned.
    if (auto day = values::Date::parseIso(grid.text(row, COL_DATE)))
        visit.VisitDate = *day;
    return visit;
}

}  // namespace ostrel::console
