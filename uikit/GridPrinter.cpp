// SPDX-License-Identifier: GPL-3.0-or-later
// Printing of grids; see GridPrinter.h.
#include "GridPrinter.h"

#include "GridModel.h"
#include "ImageList.h"
#include "UikitLog.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>

#include <algorithm>
#include <vector>

namespace ostrel::uikit {
namespace {

constexpr int BODY_POINTS = 8;
constexpr int TITLE_POINTS = 12;

/// Geometry of one printout, in the printer's device pixels.
struct Layout {
    // Starts at (0, 0); drawing is relative to the painter's origin, and just the size comes from
    // the caller.
    QRect page;
    std::vector<int> columns;  ///< grid columns shown, in order
    // Parallel to columns: entry i is the width of the grid column in columns[i], padding
    // included.
    std::vector<int> widths;   ///< their widths
    int rowHeight = 0;
    int titleHeight = 0;
    int pictureSize = 0;
    int padding = 0;
};

// Measures everything against the painter's device, because font metrics for the screen would not
// fit the printer's resolution. The fonts must be the ones drawn with later, or the widths will
// not match the text.
Layout makeLayout(
    const core::Grid& grid, QPainter& painter, QSize page, int resolution, const QFont& body, const QFont& title)
{
    Layout layout;
    layout.page = QRect(QPoint(0, 0), page);
    QFontMetrics metrics(body, painter.device());
    QFontMetrics titleMetrics(title, painter.device());
    // Scales from 96 dots per inch to the printer, so the printed size does not depend on
    // resolution: a 16 pixel picture at 600 dpi becomes 100 device pixels.
    layout.pictureSize = ImageList::PICTURE_SIZE * resolution / 96;
    layout.padding = std::max(1, metrics.averageCharWidth() / 2);
    layout.rowHeight = std::max(metrics.height(), layout.pictureSize) + layout.padding;
    layout.titleHeight = titleMetrics.height() * 2;
    layout.columns = grid.shownColumns();
    QFont bold = body;
    bold.setBold(true);
    // drawPageTop() draws the heading in bold, which runs wider than the body font, so it is
    // measured in bold too.
    QFontMetrics headingMetrics(bold, painter.device());
    int total = 0;
    for (int col : layout.columns) {
        int width = grid.column(col).width * metrics.averageCharWidth();
        if (grid.fixedRows() > 0)
            width = std::max(width, headingMetrics.horizontalAdvance(QString::fromStdString(grid.text(0, col))));
        layout.widths.push_back(width + 2 * layout.padding + 2);  // 2: rounding of text advances
        total += layout.widths.back();
    }
    // Too wide for the page: the widest columns give way first, down to one cap for all of them,
    // so the narrow ones (numbers, pictures, times) stay whole.
    if (total > layout.page.width()) {
        // Binary search for the largest cap at which the columns fit. Widths 100, 300 and 500 on a
        // page of 600 give a cap of 250, and so widths 100, 250 and 250. The sum never shrinks as
        // the cap grows, which is what makes the search valid.
        int low = 0, high = *std::max_element(layout.widths.begin(), layout.widths.end());
        while (low < high) {
            // Rounds up so that the loop ends: with low 250 and high 251, rounding down would try
            // 250 again and leave low where it is.
            int cap = (low + high + 1) / 2;
            int sum = 0;
            for (int width : layout.widths)
                sum += std::min(width, cap);
            if (sum <= layout.page.width())
                low = cap;
            else
                high = cap - 1;
        }
        for (int& width : layout.widths)
            width = std::min(width, low);
    }
    return layout;
}

void drawCell(QPainter& painter, const Layout& layout, const core::Grid& grid, int row, int col, QRect box,
    const ImageList* images, bool heading)
{
    const core::GridCell& cell = grid.cell(row, col);
    if (heading)
        painter.fillRect(box, QColor(0xE4, 0xE4, 0xE4));
    else if (cell.backColour)
        painter.fillRect(box, GridModel::colour(*cell.backColour));
    painter.setPen(QColor(0xB0, 0xB0, 0xB0));
    // Drawn after the fill so that the border stays visible. It relies on the painter having no
    // brush, the default of a new QPainter, as drawRect() would otherwise fill the cell again. The
    // outline reaches one pixel past the box, so neighbouring cells share their border lines.
    painter.drawRect(box);

    QRect inner = box.adjusted(layout.padding, 0, -layout.padding, 0);
    if (cell.picture >= 0 && images && images->contains(cell.picture) && !heading) {
        const Qt::Alignment where = GridModel::pictureAlignment(cell.pictureAlignment);
        QRect picture = QStyle::alignedRect(
            Qt::LeftToRight, where | Qt::AlignVCenter, QSize(layout.pictureSize, layout.pictureSize), inner);
        painter.drawPixmap(picture, images->pixmap(cell.picture));
        // A picture on the left takes its room from the text, and the narrower rectangle also
        // shortens the width used for eliding below.
        if (where == Qt::AlignLeft)
            inner.setLeft(picture.right() + layout.padding);
    }
    if (cell.text.empty())
        return;
    painter.setPen(cell.foreColour && !heading ? GridModel::colour(*cell.foreColour) : QColor(Qt::black));
    // Uses the metrics of the painter's current font, so the caller must set bold or body before
    // the row is drawn.
    QString text = painter.fontMetrics().elidedText(QString::fromStdString(cell.text), Qt::ElideRight, inner.width());
    painter.drawText(inner, int(GridModel::textAlignment(grid.column(col).alignment, cell.text)), text);
}

int drawRow(QPainter& painter, const Layout& layout, const core::Grid& grid, int row, int y, const ImageList* images,
    bool heading)
{
    int x = 0;
    for (size_t i = 0; i < layout.columns.size(); ++i) {
        drawCell(painter, layout, grid, row, layout.columns[i], QRect(x, y, layout.widths[i], layout.rowHeight), images,
            heading);
        x += layout.widths[i];
    }
    // The bottom of this row is the top of the next, so callers chain the result into their own y.
    return y + layout.rowHeight;
}

// Draws the title, page number and heading, and returns the y at which the first body row starts.
// It leaves the painter in the body font, which the rows that follow depend on.
int drawPageTop(QPainter& painter, const Layout& layout, const core::Grid& grid, const QString& title,
    const QFont& body, const QFont& titleFont, int page)
{
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    QRect band(0, 0, layout.page.width(), layout.titleHeight);
    painter.drawText(band, Qt::AlignLeft | Qt::AlignTop, title);
    painter.setFont(body);
    painter.drawText(band, Qt::AlignRight | Qt::AlignTop, QStringLiteral("Page %1").arg(page));
    int y = layout.titleHeight;
    if (grid.fixedRows() > 0 && grid.rowCount() > 0) {
        QFont bold = body;
        bold.setBold(true);
        painter.setFont(bold);
        y = drawRow(painter, layout, grid, 0, y, nullptr, true);
        painter.setFont(body);
    }
    return y;
}

}  // namespace

bool PrintDialogChooser::choosePrinter(QPrinter& printer)
{
    // The dialog works directly on the caller's printer, so the settings chosen there are in place
    // once this returns true.
    QPrintDialog dialog(&printer, m_parent);
    return dialog.exec() == QDialog::Accepted;
}

void paintGrid(const core::Grid& grid, const QString& title, QPainter& painter, QSize pageSize, int resolution,
    const std::function<void()>& newPage, const ImageList* images)
{
    QFont body(QStringLiteral("Sans Serif"), BODY_POINTS);
    QFont titleFont(QStringLiteral("Sans Serif"), TITLE_POINTS, QFont::Bold);
    // Computed once for the whole printout, so the columns line up from page to page.
    Layout layout = makeLayout(grid, painter, pageSize, resolution, body, titleFont);

    int page = 1;
    int y = drawPageTop(painter, layout, grid, title, body, titleFont, page);
    for (int row : grid.shownRows()) {
        // Tested before a row is drawn, so no page is started after the last row. With a page
        // height of 1000 and title band, heading and rows of 100 each, rows start at 200 to 900:
        // eight per page. A grid without rows still gets one page with its title.
        if (y + layout.rowHeight > layout.page.height()) {
            newPage();
            y = drawPageTop(painter, layout, grid, title, body, titleFont, ++page);
        }
        y = drawRow(painter, layout, grid, row, y, images, false);
    }
}

bool printGrid(const core::Grid& grid, const QString& title, QPrinter& printer, const ImageList* images)
{
    // Orientation and document name are set before begin(), which starts the print job.
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(title);
    QPainter painter;
    if (!painter.begin(&printer)) {
        qCWarning(lcUikit) << "cannot print" << title << "to" << printer.printerName() << printer.outputFileName();
        return false;
    }
    // Outside full-page mode the painter's origin already lies at the corner of the printable
    // area, so the size of that area is enough.
    QSize page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    const auto newPage = [&] { printer.newPage(); };
    paintGrid(grid, title, painter, page, printer.resolution(), newPage, images);
    return painter.end();
}

bool printGrid(const core::Grid& grid, const QString& title, PrinterChooser& chooser, const ImageList* images)
{
    QPrinter printer(QPrinter::HighResolution);
    // Set before the chooser runs, so that a dialog opens with these values. The overload called
    // below sets both again, so the pages stay landscape even if portrait was picked.
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(title);
    if (!chooser.choosePrinter(printer))
        return false;
    return printGrid(grid, title, printer, images);
}

}  // namespace ostrel::uikit
