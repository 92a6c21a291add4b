// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewerFixture.h"

namespace ostrel::test {

// Turns a grid into comparable strings, skipping its fixed heading rows; an empty cell keeps its
// place, so cells "", "1" and "x" give "|1|x".
std::vector<std::string> rowsOf(const core::Grid& grid)
{
    std::vector<std::string> rows;
    for (int row = grid.fixedRows(); row < grid.rowCount(); ++row) {
        std::string line;
        for (int col = 0; col < grid.columnCount(); ++col) {
            if (col > 0)
                line += '|';
            line += grid.text(row, col);
        }
        rows.push_back(line);
    }
    return rows;
}

}  // namespace ostrel::test
