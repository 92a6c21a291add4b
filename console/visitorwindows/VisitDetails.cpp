// SPDX-License-Identifier: GPL-3.0-or-later
// See VisitDetails.h.
#include "VisitDetails.h"

#include "core/visits/VisitTables.h"
#include "values/FixedText.h"
#include "values/VbConversions.h"

namespace ostrel::console {

namespace tables = core::VisitTables;

VisitDetails::VisitDetails(VisitorWindowParts parts, core::CountryNames& countries)
    : m_parts(std::move(parts)), m_countries(countries)
{
    grid.setColumnCount(2);
    // There is no heading row: captions are ordinary cells of column 0, and the first added row is
    // row 0.
    grid.setFixedRows(0);
    grid.setRowCount(0);
    grid.setColumnAlignment(1, core::GridAlignment::Left);
}

// A shaded value is also set in bold, which marks the Site row and the "Time" and "Page" heading;
// a shaded caption keeps its normal weight.
void VisitDetails::AddDetailRow(std::string_view caption, std::string_view value, bool shadeCaption, bool shadeValue)
{
    const int r = grid.addRow();
    grid.setText(r, 0, caption);
    grid.setText(r, 1, value);
    if (shadeCaption)
        grid.setBackColour(r, 0, SHADE);
    if (shadeValue) {
        grid.setBackColour(r, 1, SHADE);
        grid.setBold(r, 1, true);
    }
}

// Finds the visit record first, then the visitor record, and only with both writes the details and
// the pages. A failed lookup leaves a single row with the table's result code as its value.
values::Result<void> VisitDetails::FillGrid()
{
    // Taken before the key is parsed, because the flag is cleared at the end of a fill;
    // previousVisitsShown keeps answering for this fill afterwards.
    m_previousVisitsShown = !FromPreviousVisits;
    auto parsed = parseVisitorKey(VisitorKey, m_parts.sites);
    if (!parsed)
        return parsed.error();
    if (!*parsed)
        return {};
    const VisitorOfSite visitor = **parsed;
    const std::string address = tables::ipKey(visitor.address);
    const std::string site = tables::siteKey(m_parts.sites.site(visitor.site).Name);
    // The day is part of the visit's key, so a zero date is replaced by today for this lookup;
    // VisitDate itself stays zero.
    const values::Date day = VisitDate.isZero() ? m_parts.today() : VisitDate;
    core::DrawingOff drawing(grid);
    grid.setRowCount(0);
    core::VisitDatabase& db = m_parts.database;
    if (!db.DatabaseOpen()) {
        // No lookup has been made at this point, so the value is a fixed 0 and not a table result.
        AddDetailRow("Visit Record Not Found!", "0", false, false);
        return {};
    }
    tablestore::TBDBF& visits = db.TBVISITS;
    tablestore::TBDBF& visitors = db.TBVIS;
    // An exact match on address, site, day and visit number together; a wrong day fails even if
    // the number exists.
    db.LastTableResult = visits.GetEqual(tables::visitRecordKey(visitor.address, site, day, VisitNo));
    if (db.LastTableResult != 0) {
        AddDetailRow("Visit Record Not Found!", std::to_string(db.LastTableResult), false, false);
    } else if ((db.LastTableResult = visitors.GetEqual(tables::visitorRecordKey(visitor.address, site))) != 0) {
        AddDetailRow("Visitor Record Not Found!", std::to_string(db.LastTableResult), false, false);
    } else {
        AddDetailRow("Site", site, true, true);
        AddDetailRow("IP Address", values::trim(visitor.address), true, false);
        AddDetailRow("DNS", storedField(visitors, "DNS"), true, false);
        AddDetailRow(
            "Location", m_countries.CountryName(values::trim(visitors.FieldValue("Country").toString())), true, false);
        AddDetailRow("Visit Number", std::to_string(VisitNo), true, false);
        AddDetailRow("Browser", storedField(visits, "Browser"), true, false);
        // The row is left out for other visits, so the rows below it have no fixed row numbers.
        if (visits.FieldValue("Spider").toString() == "Y")
            AddDetailRow("Spider", storedField(visits, "SpiderT"), true, false);
        AddDetailRow("Referrer", storedField(visits, "Referrer"), true, false);
        AddDetailRow("Session Started", shortDateField(visits, "VisitDate") + " " + storedField(visits, "VisitTime"),
            true, false);
        // A heading inside the list: from here on column 0 holds times and column 1 pages.
        AddDetailRow("Time", "Page", true, true);
        tablestore::TBDBF& pages = db.TBPG;
        // Address, site and visit number at their stored widths, so that the search lands on the
        // visit's first page.
        const std::string key = address + site + tables::visitNoText(VisitNo);
        // The search may land on a later record when the visit has no pages, so site, address and
        // number are all checked before a row is added. The number of pages is not limited.
        for (db.LastTableResult = pages.GetGreaterThanOrEqual(key); db.LastTableResult == 0 &&
             pages.FieldValue("Site").toString() == site && pages.FieldValue("IP").toString() == address &&
             pages.FieldValue("VisitNo").toString() == tables::visitNoText(VisitNo);
             db.LastTableResult = pages.GetNext(values::Variant(key))) {
            std::string page(values::trim(pages.FieldValue("Page").toString()));
            const int32_t status = pages.FieldValue("Status").toLong().valueOr(0);
            // A request with status 404 is listed as its page followed by " 404 Error". A status
            // of 200 or less, or one that cannot be read and so counts as 0, leaves the page
            // alone.
            if (status > 200)
                page += " " + std::to_string(status) + " Error";
            AddDetailRow(storedField(pages, "PageTime"), page, false, false);
        }
    }
    // Widened after the last row so that the longest text counts; the row for a record not found
    // passes here too.
    widenToFit(grid, 0);
    widenToFit(grid, 1);
    // The flag holds for one completed fill, so the opener must set it again before another.
    FromPreviousVisits = false;
    return {};
}

}  // namespace ostrel::console
