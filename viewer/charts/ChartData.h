// SPDX-License-Identifier: GPL-3.0-or-later
// ChartData: what the chart window draws, as plain data: its series of points with their
// labels and colours, the header and footer lines, the value marks and the paging. The chart
// builders fill it; the chart widget draws it, the exports and the chart file write it. Nothing
// here reads a table or knows a widget.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::viewer {

/// A colour as the tables and settings keep it: 0x00BBGGRR.
using ChartColour = uint32_t;

enum class SeriesKind { Bar, HorizontalBar, Pie, Line };
/// What a point's mark shows: its value; its label and its share; its share alone.
enum class MarksStyle { Value, LabelPercent, Percent };

struct ChartPoint {
    double value = 0;
    std::string label;
    /// Unset: the chart's automatic colour for the point's position.
    std::optional<ChartColour> colour;

    bool operator==(const ChartPoint&) const = default;
};

struct ChartSeries {
    std::string name;
    SeriesKind kind = SeriesKind::Bar;
    ChartColour colour = 0x0000FF;  // red, the designed first series
    std::string title;              ///< the legend's text
    std::vector<ChartPoint> points;
    /// The position (among the chart's categories) of the first point: a moving average has no
    /// point until its window is full.
    int firstPoint = 0;
    bool marksVisible = true;
    MarksStyle marks = MarksStyle::Value;

    bool operator==(const ChartSeries&) const = default;
};

struct ChartData {
    std::vector<ChartSeries> series;
    std::vector<std::string> header;
    std::string footer;
    /// Points shown per page; 0 shows every point on one page.
    int pointsPerPage = 0;

    bool operator==(const ChartData&) const = default;
    void clear() { *this = ChartData(); }
    /// Pages of the first series at pointsPerPage (1 when it does not page, 0 without points).
    int pageCount() const;
};

}  // namespace ostrel::viewer
