// SPDX-License-Identifier: GPL-3.0-or-later
// The grid's column format string: "|"-separated fields, each an optional alignment mark ("<"
// left, ">" right, "^" centred), a caption, and blanks after it that set the column's initial
// width. Plain text parsing only; it knows nothing of any particular grid.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::core {

/// How a column's text (or a cell's picture) sits in its cell. General is the grid's own
/// choice for a column without a mark: text left, numbers right.
enum class GridAlignment : uint8_t { General, Left, Center, Right };

struct GridColumnFormat {
    std::string caption;  ///< the field without its mark and without the blanks after it
    GridAlignment alignment = GridAlignment::General;
    int width = 0;  ///< characters in the whole field: mark, caption and trailing blanks
};

/// One entry per "|"-separated field, in order; an empty string gives no columns.
std::vector<GridColumnFormat> parseFormatString(std::string_view format);

/// Characters (UTF-8 code points) in a text: the unit of column widths.
int characterCount(std::string_view text);

}  // namespace ostrel::core
