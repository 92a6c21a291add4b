// SPDX-License-Identifier: GPL-3.0-or-later
// See TopReferrers.h.
#include "TopReferrers.h"

#include "core/visits/VisitTables.h"
#include "values/FixedText.h"

namespace ostrel::console {

namespace tables = core::VisitTables;
using platform::Prompt;
using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

namespace {

/// Tag key1 orders a site's referrers by their count, highest first.
constexpr std::string_view BY_VISITS = "key1";

}  // namespace

// Built at run time because the 152 blanks are joined to the literal.
std::string TopReferrers::formatString()
{
    return ">No    |>Visits|^First Visit        |^Last Visit         |Name" + std::string(152, ' ');
}

TopReferrers::TopReferrers(
    VisitorWindowParts parts, platform::Prompter& prompter, std::string appTitle, std::string messageTitle)
    : m_parts(std::move(parts)), m_prompter(prompter), m_appTitle(std::move(appTitle)),
      m_messageTitle(std::move(messageTitle))
{
    grid.setColumnCount(COLUMNS);
    grid.setFixedRows(1);
    grid.setRowCount(1);
    grid.setFormatString(formatString());
}

values::Result<void> TopReferrers::Load(int32_t currentSite)
{
    caption = CAPTION;
    siteNames = siteNamesOf(m_parts.sites);
    // Site numbers start at 1 and siteNames at 0, so site 1 selects entry 0; a number outside the
    // table gives -1 and an empty name.
    const bool known = currentSite >= 1 && currentSite <= m_parts.sites.SiteCount();
    selectedSite = known ? currentSite - 1 : -1;
    m_shownSite = known ? m_parts.sites.site(currentSite).Name : std::string();
    return LoadGrid();
}

// Rewrites the list from the records in order of count, then puts the selection back on the same
// row number. If the tag cannot be selected, only the heading remains.
values::Result<void> TopReferrers::LoadGrid()
{
    caption = "Top Referrers: " + m_shownSite;
    core::DrawingOff drawing(grid);
    // Must be read before the rows are cut, or the user's position would be lost.
    const int current = grid.currentRow();
    grid.setRowCount(grid.fixedRows());
    int rows = 0;
    core::VisitDatabase& db = m_parts.database;
    if (db.DatabaseOpen()) {
        tablestore::TBDBF& referrers = db.TBREF;
        if (referrers.SetCurrentIndex(BY_VISITS)) {
            // The test for an empty name matters because a blank Site field also trims to an empty
            // text and would match it.
            for (db.LastTableResult = referrers.GetGreaterThanOrEqual(tables::siteKey(m_shownSite));
                 rows < LIMIT && db.LastTableResult == 0 &&
                 values::trim(referrers.FieldValue("Site").toString()) == m_shownSite && !m_shownSite.empty();
                 db.LastTableResult = referrers.SkipRecords(1)) {
                const int32_t visits = referrers.FieldValue("Visits").toLong().valueOr(0);
                // Passes over excluded referrers, whose count is -1, and counts that are zero or
                // unreadable. They do not raise rows, so LIMIT applies to the rows listed, not to
                // the records read.
                if (visits <= 0)
                    continue;
                const int r = grid.addRow();
                grid.setText(r, COL_NO, std::to_string(++rows));
                grid.setText(r, COL_VISITS, std::to_string(visits));
                grid.setText(r, COL_FIRST, shortDateField(referrers, "FirstVDate"));
                grid.setText(r, COL_LAST, shortDateField(referrers, "LastVDate"));
                grid.setText(r, COL_NAME, values::trim(referrers.FieldValue("Name").toString()));
            }
        }
        // The engine's referrer upserts search on key0.
        referrers.SetCurrentIndex(tables::KEY0);
    }
    // Keeps the row number, not the referrer: after row 5 of 8 is deleted, row 5 is selected again
    // and holds the one that followed. If the list has become too short, no row is selected here.
    if (current >= grid.fixedRows() && current < grid.rowCount())
        grid.selectRow(current);
    return {};
}

// The name is taken as typed; LoadGrid searches by the name, while selectedSite only serves the
// site box.
values::Result<void> TopReferrers::Lookup(std::string_view siteText)
{
    m_shownSite = std::string(siteText);
    selectedSite = siteIndexOf(siteNames, m_shownSite);
    return LoadGrid();
}

// The first question must be answered Yes to go on. In the second, Yes excludes the referrer, No
// deletes its record and Cancel drops the whole action.
values::Result<void> TopReferrers::Delete()
{
    const int row = grid.currentRow();
    // The heading or a row outside the grid, as with an empty list, ends it without a question.
    if (row < grid.fixedRows() || row >= grid.rowCount())
        return {};
    // The displayed name, together with the shown site, is what DeleteReferrer looks the record up
    // by.
    const std::string name = grid.text(row, COL_NAME);
    const PromptAnswer sure = m_prompter.show(Prompt{m_messageTitle,
        "Are you sure you want to delete the referrer \r\n\r\n" + name + "\r\n\r\nfrom the " + m_appTitle +
            " database?",
        PromptButtons::YesNo, PromptIcon::Question});
    if (sure != PromptAnswer::Yes)
        return {};
    const PromptAnswer exclude = m_prompter.show(
        Prompt{m_messageTitle, "Do you want to exclude this referrer from the Top Referrers View in the future?",
            PromptButtons::YesNoCancel, PromptIcon::Question});
    if (exclude == PromptAnswer::Cancel)
        return {};
    return DeleteReferrer(name, exclude);
}

values::Result<void> TopReferrers::DeleteReferrer(std::string_view name, PromptAnswer answer)
{
    core::VisitDatabase& db = m_parts.database;
    if (db.DatabaseOpen()) {
        tablestore::TBDBF& referrers = db.TBREF;
        // The lookup depends on the control being on key0, which LoadGrid selects again after its
        // own reading. A referrer that is not found changes nothing, and the list is still
        // reloaded.
        db.LastTableResult = referrers.GetEqual(tables::referrerRecordKey(name, m_shownSite));
        if (db.LastTableResult == 0) {
            if (answer == PromptAnswer::No) {
                db.LastTableResult = referrers.Delete();
            } else {
                // The record has to stay for the exclusion to last: its -1 is what LoadGrid passes
                // over, whereas a deleted record leaves no mark. The new value is written by
                // Update.
                referrers.setFieldValue("Visits", values::Variant(int32_t(-1)));
                db.LastTableResult = referrers.Update();
            }
        }
    }
    return LoadGrid();
}

}  // namespace ostrel::console
