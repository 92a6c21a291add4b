// SPDX-License-Identifier: GPL-3.0-or-later
// ChartFile: the ".chr" chart file, which keeps one chart whole (its site, choice, series and
// data table) so that it can be opened, mailed or compared later without the tables, and the
// CSV form of a chart's data table. Plain text; nothing here reads a table or draws.
//
// The ".chr" format, UTF-8 text, one "name=value" line each (LF; a CR before it is ignored):
//   OstrelChart=1                       first line: the format and its version
//   Site=<name>  Caption=<text>  ChartType=<n>  AlertNo=<n>  ExNumber=<n>
//   From=<yyyy-mm-dd>  To=<yyyy-mm-dd>  GroupBy=<0|1|2>  ExcludeWeekend=<True|False>
//   Header=<line>        one per header line, in order
//   Footer=<text>  PointsPerPage=<n>
//   Series=<name>|<Bar|HorizontalBar|Pie|Line>|<colour 0xBBGGRR, decimal>|<title>|<first point>
//          |<marks True|False>|<Value|LabelPercent|Percent>
//   Point=<value>|<label>|<colour, empty for automatic>     the points of the Series line above
//   Columns=<format string of the data table>
//   Row=<cell>|<cell>|...                                   the data rows, in order
// In a value, "%", "|" and control characters are written as "%" and two hex digits, so a
// value never spans lines or fields. Unknown names are skipped, so later versions can add lines.
#pragma once

#include "ChartBuilders.h"
#include "ChartData.h"

#include "core/grid/Grid.h"
#include "values/Result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::viewer {

struct ChartFileContents {
    std::string site;
    ChartChoice choice;
    ChartData chart;
    std::string columns;  ///< the data table's format string
    std::vector<std::vector<std::string>> rows;

    bool operator==(const ChartFileContents&) const;
};

/// The contents of a chart as the window shows it: the data rows that are not hidden.
ChartFileContents chartContents(
    std::string_view site, const ChartChoice& choice, const ChartData& chart, const core::Grid& grid);

std::string writeChartFile(const ChartFileContents& contents);
/// The file's contents; an error naming the line for a file that is not a chart file or holds a
/// line that cannot be read.
values::Result<ChartFileContents> parseChartFile(std::string_view text);

/// Writes the file whole or leaves the old one as it was.
values::Result<void> saveChartFile(const std::filesystem::path& file, const ChartFileContents& contents);
values::Result<ChartFileContents> loadChartFile(const std::filesystem::path& file);

/// The data table as CSV (RFC 4180): the heading, then the shown rows; CR LF line ends, fields
/// with a comma, quote or line break quoted. A cell that would start a spreadsheet formula
/// ("=", "+", "-", "@") gets a leading apostrophe, since labels can come from a log.
std::string tableCsv(const core::Grid& grid);

/// A caption as one file name: path separators, control characters and characters other file
/// systems refuse become "_", leading dots are dropped; "Chart" when nothing is left.
std::string safeFileName(std::string_view caption);

}  // namespace ostrel::viewer
