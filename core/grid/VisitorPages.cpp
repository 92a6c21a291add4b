// SPDX-License-Identifier: GPL-3.0-or-later
// See VisitorPages.h.
#include "VisitorPages.h"

namespace ostrel::core {

// Takes the key from the current row only when that row lies below the heading rows, which
// fixedRows() counts.
std::string selectedVisitorKey(const MainGrids& grids)
{
    const Grid& visitors = grids.VsGrid;
    const int current = visitors.currentRow();
    return current >= visitors.fixedRows() ? visitors.rowData(current) : std::string("@");
}

}  // namespace ostrel::core
