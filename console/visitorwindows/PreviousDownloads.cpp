// SPDX-License-Identifier: GPL-3.0-or-later
// See PreviousDownloads.h.
#include "PreviousDownloads.h"

#include "values/FixedText.h"

namespace ostrel::console {

PreviousDownloads::PreviousDownloads(VisitorWindowParts parts)
    : AddressList(std::move(parts), "Downloaded Files For ", FORMAT_STRING)
{
    caption = CAPTION;
    // The rows all belong to one site, so its column is filled but not shown.
    grid.setColumnHidden(COL_SITE, true);
}

// The search starts at the first record at or past address plus site and runs until the address
// changes. Both keys are at their fields' widths, so they are compared with the untrimmed field
// texts.
void PreviousDownloads::fillRows(core::VisitDatabase& db, const std::string& address, const std::string& site)
{
    // The downloads control stays on its usual tag (address, site, visit): no switch needed.
    tablestore::TBDBF& downloads = db.TBDL;
    const std::string key = address + site;
    int read = 0;
    for (db.LastTableResult = downloads.GetGreaterThanOrEqual(key);
         db.LastTableResult == 0 && downloads.FieldValue("IP").toString() == address && read < LIMIT;
         db.LastTableResult = downloads.GetNext(values::Variant(key))) {
        // Counted before the site test, so LIMIT bounds the records read, not the rows added: 3
        // records of this site followed by 600 of later sites end after 500 reads with 3 rows.
        ++read;
        if (downloads.FieldValue("Site").toString() != site)
            continue;
        const int r = grid.addRow();
        grid.setText(r, COL_VISIT_NO, numberField(downloads, "VisitNo"));
        grid.setText(r, COL_SITE, downloads.FieldValue("Site").toString());
        grid.setText(r, COL_DATE, shortDateField(downloads, "VisitDate"));
        grid.setText(r, COL_TIME, storedField(downloads, "VisitTime"));
        grid.setText(r, COL_FILE, storedField(downloads, "Download"));
    }
    widenToFit(grid, COL_FILE);
}

}  // namespace ostrel::console
