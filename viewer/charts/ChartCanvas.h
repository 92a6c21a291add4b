// SPDX-License-Identifier: GPL-3.0-or-later
// ChartCanvas: draws a ChartData with Qt Charts: bars (one colour, or one per point), horizontal
// bars, pies and the moving-average line, one page of points at a time, with value or per-cent
// marks on a tooltip-coloured ground, the header as the title and the legend. It also renders
// the chart into PNG, SVG and PDF files and onto a printer. It knows nothing of tables.
#pragma once

#include "ChartData.h"

#include "values/Result.h"

#include <QChartView>

#include <filesystem>
#include <vector>

class QGraphicsSimpleTextItem;
class QGraphicsRectItem;
class QPainter;

namespace ostrel::viewer {

/** The chart canvas of the chart window. GUI thread; redrawn whole by show(). */
class ChartCanvas final : public QChartView {
    Q_OBJECT
public:
    explicit ChartCanvas(QWidget* parent = nullptr);

    /// Draws the chart's page (1-based) with or without the legend.
    void show(const ChartData& chart, int page, bool legend);
    /// Renders the chart at the given size onto a painter (printing, PDF, SVG).
    void renderTo(QPainter& painter, const QRectF& target);

    /// Writes the chart as a PNG, SVG or PDF file, chosen by the file's extension; an error for
    /// another extension or a file that cannot be written.
    values::Result<void> exportTo(const std::filesystem::path& file, QSize size = {1000, 700});

    /// The value marks drawn over the points.
    int markCount() const { return int(m_marks.size()); }
    /// More categories than this get neither a label each nor value marks: they would overlap.
    static constexpr qsizetype LABELLED_CATEGORIES = 40;

private:
    void placeMarks();

    struct Mark {
        QPointF at;  ///< value and category, in the series' coordinates
        QString text;
        QAbstractSeries* series = nullptr;
        bool horizontal = false;
    };
    std::vector<Mark> m_marks;
    std::vector<QGraphicsItem*> m_markItems;
};

}  // namespace ostrel::viewer
