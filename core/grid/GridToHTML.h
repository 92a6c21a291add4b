// SPDX-License-Identifier: GPL-3.0-or-later
// GridToHTML: writes a grid as an HTML table that looks like it (the shown rows and columns,
// merged cells, widths as percentages, alignment, fonts, shaded headings, links), for the daily
// reports and the mailed views; several grids can go into one file by appending. Every cell text
// is escaped, so nothing from a log line can add mark-up or script to the page. Reads the grid
// only; plain C++.
#pragma once

#include "Grid.h"

#include <string>
#include <string_view>

namespace ostrel::core {

/**
 * Writes `grid` into `fileName` under `title` and `subTitle`: with `append` false a new file
 * (an existing one is deleted first) with its head, with `append` true at the end of the file.
 * The file end follows when `append` is false or `finish` is true, so a first table of a
 * several-table file is followed by one as well (browsers read on after it). The page is
 * declared Windows-1252 and written in its ASCII part (see asciiHtml), with CR LF line ends. Returns `fileName`, or an
 * empty text when the file could not be opened or a write failed (a partial file is then left as it is).
 */
std::string GridToHTMLFile(const Grid& grid, const std::string& fileName, std::string_view title,
    std::string_view subTitle, bool append, bool finish, std::string_view appTitle);

/// The text escaped for a page; an empty text becomes "&nbsp;" so the cell keeps its border.
std::string HTMLEscape(std::string_view text);

/// Digits, "," and at most one ".", after trimming blanks; an empty text counts, any sign does
/// not.
bool IsNumericText(std::string_view text);

/// "<a href=...>caption</a>" for already escaped texts; an empty caption shows the target, the
/// caption "0" a blank, and an empty target gives an empty text.
std::string MakeHTMLLink(std::string_view target, std::string_view caption = {});

/// Mark-up for a page declared Windows-1252, in ASCII alone: every other character becomes a
/// "&#N;" reference, so the page reads the same whatever character set a mail reader assumes.
/// Bytes that are not UTF-8 are read as Windows-1252, the code page such logs are written in.
std::string asciiHtml(std::string_view text);

/// The text in UTF-8: well-formed UTF-8 is kept, every other byte read as Windows-1252 (what a
/// browser posts from a page that names no character set).
std::string utf8Text(std::string_view text);

}  // namespace ostrel::core
