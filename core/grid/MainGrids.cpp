// SPDX-License-Identifier: GPL-3.0-or-later
// Layouts of the main window's grids; see MainGrids.h.
#include "MainGrids.h"

#include <initializer_list>

namespace ostrel::core {
namespace {

struct Layout {
    Grid MainGrids::*grid;
    std::string_view format;
    int fixedColumns;
    std::initializer_list<int> hiddenColumns;
};

// The hidden columns hold the site of each row (name, or number and name), which the site filter
// reads; they are shown only where "all sites" wants the site beside each row.
const Layout LAYOUTS[] = {
    {&MainGrids::VsGrid, VISITORS_FORMAT, 0, {0}},
    {&MainGrids::logGrid, ALERTS_FORMAT, 0, {SITE_NUMBER_COL, SITE_NAME_COL}},
    {&MainGrids::spiderGrid, SPIDERS_FORMAT, 0, {SITE_NUMBER_COL, SITE_NAME_COL}},
    {&MainGrids::exGrid, EXCEPTIONS_FORMAT, 0, {SITE_NUMBER_COL, SITE_NAME_COL}},
    {&MainGrids::pageGrid, PAGES_FORMAT, 1, {}},
};

void applyLayout(Grid& grid, const Layout& layout)
{
    grid.setFixedRows(1);
    grid.setRowCount(1);
    grid.setFixedColumns(layout.fixedColumns);
    grid.setFormatString(layout.format);
    for (int col = 0; col < grid.columnCount(); ++col)
        grid.setColumnHidden(col, false);
    for (int col : layout.hiddenColumns)
        grid.setColumnHidden(col, true);
}

}  // namespace

MainGrids::MainGrids() { setLayouts(); }

void MainGrids::setLayouts()
{
    for (const Layout& layout : LAYOUTS)
        applyLayout(this->*layout.grid, layout);

    // The trace has no heading: three columns, the first two fixed.
    TraceGrid.setRowCount(0);
    TraceGrid.setFixedRows(0);
    TraceGrid.setColumnCount(3);
    TraceGrid.setFixedColumns(2);
    TraceGrid.setColumnWidth(0, TRACE_FIXED_COLUMN_WIDTH);
    TraceGrid.setColumnWidth(1, TRACE_FIXED_COLUMN_WIDTH);
}

}  // namespace ostrel::core
