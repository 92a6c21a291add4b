// SPDX-License-Identifier: GPL-3.0-or-later
// The six grids of the main window and the layouts its load event gives them: column formats,
// widths, fixed columns and the hidden columns that carry each row's site for the site filter.
// Headless: the engine fills these grids and the window only shows them.
#pragma once

#include "Grid.h"

#include <string_view>

namespace ostrel::core {

// Column format strings, exactly as the window lays its grids out; the blanks set the widths.
// clang-format off
inline constexpr std::string_view VISITORS_FORMAT =
    "Site                     |"
    "^ Key|"
    ">No    |"
    ">Visit  |"
    "<DNS                                  |"
    "<On Page                          |"
    "^Start Time |"
    "^Last Time  |"
    "Browser|"
    "Loc|"
    "Referrer                                                                                  "
    "                                                                 ";
inline constexpr std::string_view ALERTS_FORMAT =
    "SN|"
    "Site                          |"
    ">No    |"
    ">Alert|"
    ">Visit  |"
    "<DNS                                       |"
    "^Date/Time                     |"
    "Page                        |"
    ">Mins On Site|"
    "Loc|"
    "Referrer                                                                                  "
    "                                                                    ";
inline constexpr std::string_view SPIDERS_FORMAT =
    "SN|"
    "Site                          |"
    ">No    |"
    ">Visit  |"
    "<Spider DNS                           |"
    "Search Engine           |"
    "^Date/Time                     |"
    "Page                        |"
    "Loc|"
    "Referrer                                                                                  "
    "                                                                ";
inline constexpr std::string_view EXCEPTIONS_FORMAT =
    "SN|"
    "Site                          |"
    ">No    |"
    ">Number|"
    "^Date/Time                         |"
    " Details                                                                                  "
    "                                                                                          "
    "                   ";
inline constexpr std::string_view PAGES_FORMAT =
    ">No  |"
    "Page                           |"
    "^Time          ";
// clang-format on

/// Columns the alerts, spiders and exceptions grids share: each row's site number and name, hidden
/// unless all sites are shown; the site filter reads them.
inline constexpr int SITE_NUMBER_COL = 0;
inline constexpr int SITE_NAME_COL = 1;
/// logGrid: the running alert number, the rule that raised the alert, and the visit's cells.
inline constexpr int ALERT_COL_NO = 2;
inline constexpr int ALERT_COL_RULE = 3;
inline constexpr int ALERT_COL_VISIT = 4;
inline constexpr int ALERT_COL_DNS = 5;
inline constexpr int ALERT_COL_TIME = 6;
inline constexpr int ALERT_COL_PAGE = 7;
inline constexpr int ALERT_COL_MINS = 8;  ///< "Mins On Site": "-" until the visit ends
inline constexpr int ALERT_COL_LOC = 9;
inline constexpr int ALERT_COL_REFERRER = 10;
/// spiderGrid, after the two columns of the site.
inline constexpr int SPIDER_COL_NO = 2;
inline constexpr int SPIDER_COL_VISIT = 3;
inline constexpr int SPIDER_COL_DNS = 4;
inline constexpr int SPIDER_COL_ENGINE = 5;
inline constexpr int SPIDER_COL_TIME = 6;
inline constexpr int SPIDER_COL_PAGE = 7;
inline constexpr int SPIDER_COL_LOC = 8;
inline constexpr int SPIDER_COL_REFERRER = 9;
/// exGrid, after the two columns of the site.
inline constexpr int EXCEPTION_COL_COUNT = 2;
inline constexpr int EXCEPTION_COL_NUMBER = 3;
inline constexpr int EXCEPTION_COL_TIME = 4;
inline constexpr int EXCEPTION_COL_DETAILS = 5;

/// Trace columns 0 and 1 are 800 twips wide on the original screen: about nine characters of the
/// grid's font, the unit widths are kept in here.
inline constexpr int TRACE_FIXED_COLUMN_WIDTH = 9;

/**
 * The main window's grids, by the window's names for them, each laid out as at load. Owned by the
 * wiring class and shared by reference with the engine, the window and the web pages; used on the
 * main thread only.
 */
struct MainGrids {
    MainGrids();
    /// Lays every grid out again (visitors, alerts, spiders, exceptions, pages, trace): one
    /// heading row, no data rows, the columns and hidden columns above.
    void setLayouts();

    Grid VsGrid;      ///< current visitors: one row per open visit, row data = visitor key
    Grid logGrid;     ///< today's alerts
    Grid spiderGrid;  ///< today's spider visits
    Grid exGrid;      ///< today's exceptions
    Grid pageGrid;    ///< pages of the visits
    Grid TraceGrid;   ///< trace of the lines read
};

}  // namespace ostrel::core
