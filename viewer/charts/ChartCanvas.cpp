// SPDX-License-Identifier: GPL-3.0-or-later
// The chart canvas; see ChartCanvas.h.
#include "ChartCanvas.h"

#include "ChartBuilders.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLineSeries>
#include <QPainter>
#include <QPdfWriter>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QSvgGenerator>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <system_error>

namespace ostrel::viewer {

namespace {

// Red is in the low byte: 0xFF0000 becomes QColor(0, 0, 255), blue.
QColor qColour(ChartColour colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

/// The colours of points that take the chart's automatic colour, in order.
QColor automaticColour(size_t index)
{
    // No white: the chart's ground is white.
    static const QColor PALETTE[] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(255, 255, 0), QColor(0, 0, 255),
        QColor(255, 128, 0), QColor(128, 128, 128), QColor(255, 0, 255), QColor(0, 128, 128), QColor(0, 0, 128),
        QColor(128, 0, 0), QColor(0, 255, 0), QColor(128, 128, 0), QColor(128, 0, 128), QColor(192, 192, 192),
        QColor(0, 255, 255), QColor(255, 128, 64)};
    // Starts over after 16 colours, so the point at index 16 is red again.
    return PALETTE[index % std::size(PALETTE)];
}

QString qText(const std::string& text) { return QString::fromStdString(text); }

// Text of one mark: the value, the share, or the label with the share. Twelve significant digits
// keep whole counts free of decimals and exponents up to that length.
QString markText(const ChartSeries& series, const ChartPoint& point, double total)
{
    const QString value = QString::number(point.value, 'g', 12);
    if (series.marks == MarksStyle::Value)
        return value;
    // A total of 0 leaves the share empty, which also avoids dividing by it.
    const QString share = total > 0 ? qText(sharePercent(point.value, total)) : QString();
    return series.marks == MarksStyle::Percent ? share : qText(point.label) + " " + share;
}

}  // namespace

ChartCanvas::ChartCanvas(QWidget* parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    chart()->setBackgroundBrush(Qt::white);
    chart()->legend()->setAlignment(Qt::AlignRight);
    chart()->legend()->setBorderColor(QColor(192, 192, 192));
    // Marks sit at pixel positions, so they are placed anew whenever the plot area moves or
    // changes size.
    connect(chart(), &QChart::plotAreaChanged, this, [this] { placeMarks(); });
}

// Rebuilds the chart from nothing for one page, counted from 1. The first series decides the form,
// pie or bars; later ones are drawn over bars as lines.
void ChartCanvas::show(const ChartData& data, int page, bool legend)
{
    QChart* c = chart();
    c->removeAllSeries();
    // Removing the series leaves the axes in the chart. removeAxis hands ownership back to the
    // caller, hence the delete.
    for (QAbstractAxis* axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    // The marks point to the bar series just removed and must not be used to map positions again.
    m_marks.clear();
    QStringList header;
    // The title is shown as rich text, so a site name containing "<" or "&" has to be escaped
    // before the lines are joined.
    for (const std::string& line : data.header)
        header << qText(line).toHtmlEscaped();
    c->setTitle(header.join("<br>"));
    c->setTitleBrush(QBrush(Qt::blue));
    c->legend()->setVisible(legend);
    if (data.series.empty()) {
        // With no marks left in the list, this just takes the old labels off the chart.
        placeMarks();
        return;
    }

    const ChartSeries& first = data.series.front();
    const size_t count = first.points.size();
    const size_t perPage = data.pointsPerPage > 0 ? size_t(data.pointsPerPage) : count;
    // With 30 points at 25 a page, page 2 covers indexes 25 to 29. A page below 1 is taken as the
    // first, and one past the end gives an empty slice.
    const size_t from = perPage == 0 ? 0 : std::min(count, size_t(std::max(page, 1) - 1) * perPage);
    const size_t to = std::min(count, from + perPage);
    // Summed over all pages, so a percentage means the share of the whole chart, not of the page
    // shown.
    double total = 0;
    for (const ChartPoint& point : first.points)
        total += point.value;

    if (first.kind == SeriesKind::Pie) {
        auto* pie = new QPieSeries(c);
        pie->setName(qText(first.name));
        for (size_t i = from; i < to; ++i) {
            const ChartPoint& point = first.points[i];
            QPieSlice* slice = pie->append(qText(point.label), point.value);
            slice->setLabel(first.marksVisible ? markText(first, point, total) : qText(point.label));
            slice->setLabelVisible(first.marksVisible);
        }
        c->addSeries(pie);
        // Colours after the series joined the chart, whose theme would paint over them.
        for (size_t i = from; i < to; ++i) {
            const ChartPoint& point = first.points[i];
            // Slices are numbered within the page, but the automatic colour goes by the index in
            // the whole series.
            pie->slices()[qsizetype(i - from)]->setColor(point.colour ? qColour(*point.colour) : automaticColour(i));
        }
        placeMarks();
        return;
    }

    const bool horizontal = first.kind == SeriesKind::HorizontalBar;
    // One point without a colour is enough to give every bar its own set and automatic colour.
    const bool colourEach =
        std::any_of(first.points.begin(), first.points.end(), [](const ChartPoint& p) { return !p.colour; });
    QStringList categories;
    for (size_t i = from; i < to; ++i)
        categories << qText(first.points[i].label);
    // Horizontal bars list the first entry at the top.
    auto slot = [&](size_t i) { return horizontal ? int(to - 1 - i) : int(i - from); };
    // The names must follow the same reversal as slot, or they would stand beside the wrong bars.
    if (horizontal)
        std::reverse(categories.begin(), categories.end());

    QAbstractBarSeries* bars = nullptr;
    if (colourEach) {
        // One set per point, each with its own colour and legend entry, stacked on zeros.
        bars = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalStackedBarSeries(c))
                          : static_cast<QAbstractBarSeries*>(new QStackedBarSeries(c));
        for (size_t i = from; i < to; ++i) {
            auto* set = new QBarSet(qText(first.points[i].label));
            // Each set needs a value for each category, so it holds its own value in its slot and
            // 0 elsewhere. Stacked, each bar keeps its full width; side by side, the sets would
            // share the width of a category.
            for (qsizetype k = 0; k < categories.size(); ++k)
                *set << (k == slot(i) ? first.points[i].value : 0.0);
            bars->append(set);
        }
    } else {
        bars = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries(c))
                          : static_cast<QAbstractBarSeries*>(new QBarSeries(c));
        // All bars are one set here, so the legend has a single entry, the series title.
        auto* set = new QBarSet(qText(first.title));
        QList<qreal> values(categories.size(), 0.0);
        for (size_t i = from; i < to; ++i)
            values[slot(i)] = first.points[i].value;
        set->append(values);
        bars->append(set);
    }
    bars->setName(qText(first.name));
    bars->setBarWidth(0.8);
    c->addSeries(bars);
    // Coloured after addSeries, as the pie slices are. The sets were appended in point order, so
    // set k belongs to point from + k.
    const QList<QBarSet*> sets = bars->barSets();
    for (qsizetype k = 0; k < sets.size(); ++k)
        sets[k]->setColor(colourEach ? automaticColour(from + size_t(k)) : qColour(first.colour));

    // A label for every bar would not fit a year of days: a crowded axis names every n-th bar and
    // the title names the first and the last, so a printed or exported chart still carries its
    // dates. The axis wants each category distinct; the unnamed ones are runs of zero-width
    // spaces, which draw nothing.
    const bool crowded = categories.size() > LABELLED_CATEGORIES;
    if (crowded) {
        // Rounded up, so that the number of named bars does not exceed the limit.
        const qsizetype every = (categories.size() + LABELLED_CATEGORIES - 1) / LABELLED_CATEGORIES;
        for (qsizetype k = 0; k < categories.size(); ++k) {
            if (k % every != 0)
                categories[k] = QString(k + 1, QChar(0x200B));
        }
    }
    auto* categoryAxis = new QBarCategoryAxis(c);
    categoryAxis->append(categories);
    auto* valueAxis = new QValueAxis(c);
    valueAxis->setLabelFormat("%.0f");
    double highest = 0;
    for (size_t i = from; i < to; ++i)
        highest = std::max(highest, first.points[i].value);
    // Counts are whole numbers: small ones get one tick per count, larger ones round steps.
    if (highest < 10) {
        // A highest value of 3 gives the range 0 to 4 with 5 ticks, one for each whole number.
        // With all values 0 the range is still 0 to 1.
        const int top = int(highest) + 1;
        valueAxis->setRange(0, top);
        valueAxis->setTickCount(top + 1);
    } else {
        // A tenth of headroom above the tallest bar; applyNiceNumbers then adjusts the range and
        // ticks to round figures.
        valueAxis->setRange(0, highest * 1.1);
        valueAxis->applyNiceNumbers();
    }
    // An axis must belong to the chart before a series can be attached to it, so the order of
    // these calls matters.
    c->addAxis(categoryAxis, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    c->addAxis(valueAxis, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    bars->attachAxis(categoryAxis);
    bars->attachAxis(valueAxis);
    if (crowded) {
        // Upright text fits under narrow bars; beside horizontal bars the names can stay level.
        categoryAxis->setLabelsAngle(horizontal ? 0 : -90);
        c->setTitle(c->title() + "<br>" + qText(first.points[from].label).toHtmlEscaped() + " - " +
            qText(first.points[to - 1].label).toHtmlEscaped());
    } else if (!horizontal && categories.size() > 12)
        categoryAxis->setLabelsAngle(-90);
    // Qt would cut each label to its bar's width, even turned upright where the whole text fits.
    categoryAxis->setTruncateLabels(false);

    for (size_t s = 1; s < data.series.size(); ++s) {
        const ChartSeries& extra = data.series[s];
        if (extra.kind != SeriesKind::Line)
            continue;
        auto* line = new QLineSeries(c);
        line->setName(qText(extra.title));
        for (size_t i = 0; i < extra.points.size(); ++i) {
            // A line may begin later than the bars: with firstPoint 2 its first value stands over
            // the third bar. Values that fall outside the page are left out.
            const size_t position = size_t(extra.firstPoint) + i;
            // Categories lie at 0, 1, 2 and so on along the axis, so the position is counted from
            // the start of the page.
            if (position >= from && position < to)
                line->append(double(position - from), extra.points[i].value);
        }
        c->addSeries(line);
        line->setColor(qColour(extra.colour));
        line->attachAxis(categoryAxis);
        line->attachAxis(valueAxis);
    }

    if (first.marksVisible && !crowded) {
        for (size_t i = from; i < to; ++i) {
            const double value = first.points[i].value;
            // Kept in chart values, not pixels, so that placeMarks can map it again after each
            // change of size.
            const QPointF at = horizontal ? QPointF(value, slot(i)) : QPointF(slot(i), value);
            m_marks.push_back({at, markText(first, first.points[i], total), bars, horizontal});
        }
    }
    placeMarks();
}

// Throws away the old labels and makes new ones from m_marks at the current size. Both show and
// the plot area signal call it, so it must give the same result however often it runs.
void ChartCanvas::placeMarks()
{
    // Deleting the background box deletes its text too, since the text is its child.
    for (QGraphicsItem* item : m_markItems)
        delete item;
    m_markItems.clear();
    const QColor ground = QToolTip::palette().color(QPalette::ToolTipBase);
    for (const Mark& mark : m_marks) {
        const QPointF tip = chart()->mapToPosition(mark.at, mark.series);
        auto* text = new QGraphicsSimpleTextItem(mark.text);
        const QRectF box = text->boundingRect().adjusted(-2, -1, 2, 1);
        // Beside a horizontal bar the label starts 4 pixels right of the tip, centred on it. Over
        // an upright bar it ends 4 pixels above: a tip at y 100 and a box 16 high put the corner
        // at y 80.
        const QPointF corner = mark.horizontal ? QPointF(tip.x() + 4, tip.y() - box.height() / 2)
                                               : QPointF(tip.x() - box.width() / 2, tip.y() - box.height() - 4);
        // A child of the chart, because mapToPosition gives positions in the chart's own
        // coordinates.
        auto* back = new QGraphicsRectItem(box, chart());
        back->setBrush(ground);
        back->setPen(QPen(Qt::gray));
        back->setPos(corner);
        back->setZValue(10);
        text->setParentItem(back);
        m_markItems.push_back(back);
    }
}

void ChartCanvas::renderTo(QPainter& painter, const QRectF& target)
{
    render(&painter, target, viewport()->rect(), Qt::KeepAspectRatio);
}

// Lays the canvas out at the export size, draws it, and puts the old size back on each way out.
// The file extension, all lower or all upper case, picks the format.
values::Result<void> ChartCanvas::exportTo(const std::filesystem::path& file, QSize size)
{
    const std::string extension = file.extension().string();
    // Drawn into a temporary file beside the target and renamed over it, so a failed export
    // never leaves half a picture under the chosen name.
    const std::filesystem::path temporary = file.string() + ".part";
    const QString tempName = QString::fromStdString(temporary.string());
    bool drawn = false;
    const QSize oldSize = this->size();
    resize(size);
    if (extension == ".png" || extension == ".PNG") {
        // The format is named outright because the temporary name ends in ".part", which tells
        // nothing about it.
        drawn = grab().save(tempName, "PNG");
    } else if (extension == ".svg" || extension == ".SVG") {
        QSvgGenerator svg;
        svg.setFileName(tempName);
        svg.setSize(size);
        // Viewport and size are equal, so one drawing unit is one pixel of the requested size.
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(chart()->title());
        QPainter painter;
        if (painter.begin(&svg)) {
            renderTo(painter, QRectF(QPointF(0, 0), size));
            // Ended here so that the drawing is finished before the file is renamed, and so that a
            // failure shows in `drawn`.
            drawn = painter.end();
        }
    } else if (extension == ".pdf" || extension == ".PDF") {
        QPdfWriter pdf(tempName);
        // Set before painting begins and before width and height are read, since turning the page
        // swaps them.
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setTitle(chart()->title());
        QPainter painter;
        if (painter.begin(&pdf)) {
            renderTo(painter, QRectF(0, 0, pdf.width(), pdf.height()));
            drawn = painter.end();
        }
    } else {
        // Nothing has been written yet, so giving back the old size is the only clean-up needed.
        resize(oldSize);
        return values::Error{values::ERR_BAD_CALL, "Charts are exported as .png, .svg or .pdf, not " + file.string()};
    }
    resize(oldSize);
    std::error_code error;
    // The temporary file lies in the target's folder, so this is a plain rename, and it replaces
    // an earlier export of the same name.
    if (drawn && std::filesystem::exists(temporary, error))
        std::filesystem::rename(temporary, file, error);
    if (!drawn || error) {
        // The outcome is already a failure here, so `error` is reused and whether the removal
        // worked is not reported.
        std::filesystem::remove(temporary, error);
        return values::Error{values::ERR_PATH_ACCESS, "Could not write " + file.string()};
    }
    return {};
}

}  // namespace ostrel::viewer
