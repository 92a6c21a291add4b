// SPDX-License-Identifier: GPL-3.0-or-later
// Column format strings of the grids; see GridFormat.h.
#include "GridFormat.h"

#include "values/FixedText.h"

namespace ostrel::core {

// Cuts a column format string at its bars into one record per field, measuring each whole field
// with characterCount before the alignment mark and the trailing blanks are stripped from the
// caption.
int characterCount(std::string_view text)
{
    int count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so "é" (C3 A9) counts
    // once.
    for (char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::vector<GridColumnFormat> parseFormatString(std::string_view format)
{
    std::vector<GridColumnFormat> columns;
    if (format.empty())
        return columns;
    size_t start = 0;
    while (true) {
        size_t bar = format.find('|', start);
        std::string_view field =
            format.substr(start, bar == std::string_view::npos ? format.size() - start : bar - start);
        GridColumnFormat column;
        // Must be taken before the stripping below: ">No" followed by four blanks gives width 7
        // and caption "No".
        column.width = characterCount(field);
        std::string_view caption = field;
        if (!caption.empty()) {
            switch (caption.front()) {
            case '<':
                column.alignment = GridAlignment::Left;
                break;
            case '>':
                column.alignment = GridAlignment::Right;
                break;
            case '^':
                column.alignment = GridAlignment::Center;
                break;
            default:
                break;
            }
            if (column.alignment != GridAlignment::General)
                caption.remove_prefix(1);
        }
        column.caption = std::string(values::trimRight(caption));
        columns.push_back(std::move(column));
        // Tested after the push, so the text behind the last bar is a field too: "a|" gives two
        // columns, the second one empty.
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    return columns;
}

}  // namespace ostrel::core
