// SPDX-License-Identifier: GPL-3.0-or-later
// See TopDownloads.h.
#include "TopDownloads.h"

#include "core/visits/VisitTables.h"
#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <algorithm>

namespace ostrel::console {

namespace tables = core::VisitTables;

namespace {

/// Tag key2 orders a site's downloads by file name, so one file's records come together.
constexpr std::string_view BY_FILE = "key2";

// The running tally of one file while LoadGrid reads; it becomes one grid row after the sort.
struct FileRow {
    std::string stored;  ///< Download as stored: the group's identity
    int32_t count = 0;
    values::Date first;
    values::Date last;
};

}  // namespace

TopDownloads::TopDownloads(VisitorWindowParts parts) : m_parts(std::move(parts))
{
    grid.setColumnCount(COLUMNS);
    grid.setFixedRows(1);
    grid.setRowCount(1);
    grid.setFormatString(FORMAT_STRING);
}

values::Result<void> TopDownloads::Load(int32_t currentSite)
{
    caption = CAPTION;
    m_allDates = false;
    siteNames = siteNamesOf(m_parts.sites);
    // Today is taken once, at load; Step then moves from this stored day, not from the clock.
    m_shownDate = m_parts.today().dateOnly();
    pickerDate = m_shownDate;
    // Site numbers start at 1 and the site box's indexes at 0, so site 3 selects entry 2. Zero or
    // a number past the table selects -1 and leaves the name empty, for which LoadGrid lists
    // nothing.
    const bool known = currentSite >= 1 && currentSite <= m_parts.sites.SiteCount();
    selectedSite = known ? currentSite - 1 : -1;
    m_shownSite = known ? m_parts.sites.site(currentSite).Name : std::string();
    return LoadGrid();
}

// Reads the site's records in file name order, merges neighbours of the same name into one tally
// each, then sorts the tallies by count and writes them out. If the tag cannot be selected, the
// list is empty and the total 0.
values::Result<void> TopDownloads::LoadGrid()
{
    caption = m_allDates ? "Top Downloads: " + m_shownSite + " [All Dates]"
                         : "Top Downloads: " + m_shownSite + " On: " + values::Format(pickerDate, "Short Date");
    core::DrawingOff drawing(grid);
    grid.setRowCount(grid.fixedRows());
    status = "Reading records...";
    std::vector<FileRow> files;
    int32_t total = 0;
    core::VisitDatabase& db = m_parts.database;
    if (db.DatabaseOpen() && !m_shownSite.empty()) {
        tablestore::TBDBF& downloads = db.TBDL;
        if (downloads.SetCurrentIndex(BY_FILE)) {
            // The key holds the site alone, so reading begins at its first file. The field is
            // trimmed for the comparison because m_shownSite is not padded to the field's width.
            for (db.LastTableResult = downloads.GetGreaterThanOrEqual(tables::siteKey(m_shownSite));
                 db.LastTableResult == 0 && values::trim(downloads.FieldValue("Site").toString()) == m_shownSite;
                 db.LastTableResult = downloads.SkipRecords(1)) {
                const values::Date day = downloads.FieldValue("VisitDate").toDate().valueOr(values::Date());
                if (!m_allDates && day.dateOnly() != m_shownDate)
                    continue;
                // Counts the records that pass the date filter, so the total in the status equals
                // the sum of the files' counts.
                ++total;
                const std::string stored = downloads.FieldValue("Download").toString();
                // Comparing with the last tally alone is enough because the tag keeps equal names
                // adjacent: a, a, b gives a with 2 and b with 1. In another order one file could
                // end up in several rows.
                if (files.empty() || files.back().stored != stored) {
                    files.push_back({stored, 1, day, day});
                    continue;
                }
                FileRow& file = files.back();
                ++file.count;
                // The tag is relied on for names, not for dates, so both ends are widened with
                // every further record. For a single day first and last stay equal.
                file.first = std::min(file.first, day);
                file.last = std::max(file.last, day);
            }
        }
        // The engine and the downloads window search on key1.
        downloads.SetCurrentIndex(tables::DOWNLOADS_TAG);
    }
    // Most downloads first; files of one count stay in name order.
    std::stable_sort(files.begin(), files.end(), [](const FileRow& a, const FileRow& b) { return a.count > b.count; });
    // Numbered after the sort, so the number is the rank; files with equal counts still get
    // different numbers.
    int n = 0;
    for (const FileRow& file : files) {
        const int r = grid.addRow(file.stored);
        grid.setText(r, COL_NO, std::to_string(++n));
        grid.setText(r, COL_DOWNLOADS, std::to_string(file.count));
        grid.setText(r, COL_FIRST, values::Format(file.first, "Short Date"));
        grid.setText(r, COL_LAST, values::Format(file.last, "Short Date"));
        grid.setText(r, COL_FILE, values::trim(file.stored));
    }
    if (!files.empty()) {
        widenToFit(grid, COL_FILE);
        // Selects the top file; an empty list has no data row to select, hence the test above.
        grid.selectRow(grid.fixedRows());
    }
    status = std::to_string(total) + " Downloads";
    return {};
}

// The all dates setting is kept: while it is on, the picked day is stored but does not filter the
// list.
values::Result<void> TopDownloads::Lookup(std::string_view siteText, values::Date picked)
{
    m_shownDate = picked.dateOnly();
    pickerDate = m_shownDate;
    m_shownSite = std::string(siteText);
    selectedSite = siteIndexOf(siteNames, m_shownSite);
    return LoadGrid();
}

values::Result<void> TopDownloads::Step(int days)
{
    // A negative count steps back. The picker follows, since the caption takes its day from
    // pickerDate while the filter uses m_shownDate.
    m_shownDate = m_shownDate.addDays(days);
    pickerDate = m_shownDate;
    return LoadGrid();
}

values::Result<void> TopDownloads::ToggleAllDates()
{
    // The shown day is left alone, so switching all dates off again returns to it.
    m_allDates = !m_allDates;
    return LoadGrid();
}

}  // namespace ostrel::console
