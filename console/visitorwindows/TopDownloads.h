// SPDX-License-Identifier: GPL-3.0-or-later
// TopDownloads: the model of frmTopDownloads: a site's downloaded files ranked by their count,
// for one day or all days, with the first and last day of each; the site box, the day stepping
// and the total in the status band.
#pragma once

#include "VisitorWindowParts.h"

#include "core/grid/Grid.h"

#include <vector>

namespace ostrel::console {

/** The shared top downloads window's state; UI thread. */
class TopDownloads {
public:
    static constexpr const char* CAPTION = "Top Downloads";
    static constexpr const char* FORMAT_STRING = ">No   |>Downloads|^First Visit        |^Last Visit         |Filename";
    enum Column { COL_NO, COL_DOWNLOADS, COL_FIRST, COL_LAST, COL_FILE, COLUMNS };

    explicit TopDownloads(VisitorWindowParts parts);

    /// The window's load: the site box, the site selected in the main window, today.
    values::Result<void> Load(int32_t currentSite);
    /// Lists the shown site's files; the downloads control is back on its usual tag on every way
    /// out.
    values::Result<void> LoadGrid();
    /// The Lookup tool: the site of the site box and the picked day.
    values::Result<void> Lookup(std::string_view siteText, values::Date picked);
    /// The Next and Previous tools: a day on from the shown day (not from a day picked only).
    values::Result<void> Step(int days);
    /// The All tool.
    values::Result<void> ToggleAllDates();

    core::Grid grid;
    std::string caption = CAPTION;
    std::string status;  ///< miStat: the total, or the progress while reading
    std::vector<std::string> siteNames;
    int selectedSite = -1;
    values::Date pickerDate;  ///< the date picker's value
    bool allDates() const { return m_allDates; }
    values::Date shownDate() const { return m_shownDate; }
    const std::string& shownSite() const { return m_shownSite; }

private:
    VisitorWindowParts m_parts;
    std::string m_shownSite;
    values::Date m_shownDate;
    bool m_allDates = false;
};

}  // namespace ostrel::console
