// SPDX-License-Identifier: GPL-3.0-or-later
// See TraySummary.h.
#include "TraySummary.h"

#include "values/VbConversions.h"

namespace ostrel::console {

std::string traySummaryText(const core::SiteRecord& site)
{
    std::string text = site.Name;
    if (site.Paused)
        text += "(p)";
    // The total decides between the two texts, not the current count: a site whose visitors have
    // all left shows " Now 0", not " None".
    text += site.TotalVisitors > 0 ? " Now" + values::Str(site.CurrentVisitors) : std::string(" None");
    if (site.DayVisitors > 0)
        text += " Today" + values::Str(site.DayVisitors);
    return text;
}

void fillTraySummary(core::Grid& grid, const core::SiteTable& sites)
{
    core::DrawingOff off(grid);
    grid.setFixedRows(0);
    if (grid.columnCount() != 1)
        grid.setColumnCount(1);
    // A removed site is gone from every list of the run.
    std::vector<const core::SiteRecord*> shown;
    // Collected first so that the row count is known before filling. A row is a position in this
    // list, not a site number: with the second of three sites deleted, the third goes to row 1.
    for (const core::SiteRecord& site : sites.Sites)
        if (!site.Deleted)
            shown.push_back(&site);
    grid.setRowCount(int(shown.size()));
    for (size_t i = 0; i < shown.size(); ++i)
        grid.setText(int(i), 0, traySummaryText(*shown[i]));
}

}  // namespace ostrel::console
