// SPDX-License-Identifier: GPL-3.0-or-later
// ServiceStatus: the model of the status window frmOTSvcShowStatus: the status payload not yet
// shown and the grid it becomes, one row per site and a grand-total row below them. The payload
// comes from the monitor over the network: a row cut short, a row without separators or a rest
// without its row end is shown as far as it is whole, never trusted to have six fields.
//
// Payload: rows ended by LF; fields separated by ESC: site name, current visitors, alerts,
// spiders, exceptions (decimal texts with a leading blank), the last log read, and an empty
// field after the row's last ESC.
#pragma once

#include "core/grid/Grid.h"

#include <string>

namespace ostrel::svccontrol {

/** Owned by its window; UI thread. */
class ServiceStatus {
public:
    static constexpr const char* CAPTION = "Ostrel Status";
    /// The heading; ">" right-aligns a column, "^" centres it, the blanks give the widths.
    static constexpr const char* FORMAT_STRING =
        ">No | Site Name                               |>Current  |>Alerts    |>Spiders  |>Exceptions |^ Last Visit "
        "               ";
    static constexpr const char* TOTAL_CAPTION = "Grand Total";
    /// The tooltip colour of the system the grand total is shaded with (0x00BBGGRR).
    static constexpr core::GridColour TOTAL_BACK_COLOUR = 0x00E1FFFF;
    enum Column { COL_NO, COL_SITE, COL_CURRENT, COL_ALERTS, COL_SPIDERS, COL_EXCEPTIONS, COL_LAST_VISIT, COLUMNS };

    ServiceStatus();

    /// The payload the next activation turns into rows (the fourth character of the reply on).
    std::string strData;

    /// Moves every whole row of strData into the grid, numbered on from the rows shown before, and
    /// puts the grand total below them. A rest after the last LF stays in strData.
    void Activate();

    core::Grid& grid() { return m_grid; }
    const core::Grid& grid() const { return m_grid; }
    /// The grid row of the grand total, -1 before the first activation.
    int totalRow() const { return m_totalRow; }

private:
    void addSiteRow(std::string_view row);
    void putGrandTotal();

    core::Grid m_grid;
    int m_rowNumber = 0;
    int m_totalRow = -1;
};

}  // namespace ostrel::svccontrol
