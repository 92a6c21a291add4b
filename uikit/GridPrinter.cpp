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
    QRect page;
    std::vector<int> columns;  ///< grid columns shown, in order
    std::vector<int> widths;   ///< their widths
    int rowHeight = 0;
    int titleHeight = 0;
    int pictureSize = 0;
    int padding = 0;
};

Layout makeLayout(const core::Grid& grid, QPrinter& printer, const QFont& body, const QFont& title)
{
    Layout layout;
    layout.page = QRect(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    QFontMetrics metrics(body, &printer);
    QFontMetrics titleMetrics(title, &printer);
    layout.pictureSize = ImageList::PICTURE_SIZE * printer.resolution() / 96;
    layout.padding = std::max(1, metrics.averageCharWidth() / 2);
    layout.rowHeight = std::max(metrics.height(), layout.pictureSize) + layout.padding;
    layout.titleHeight = titleMetrics.height() * 2;
    layout.columns = grid.shownColumns();
    int total = 0;
    for (int col : layout.columns) {
        int width = grid.column(col).width * metrics.averageCharWidth() + 2 * layout.padding;
        layout.widths.push_back(width);
        total += width;
    }
    // Wide grids are narrowed as a whole so every shown column fits across the page.
    if (total > layout.page.width() && total > 0)
        for (int& width : layout.widths)
            width = int(qint64(width) * layout.page.width() / total);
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
    painter.drawRect(box);

    QRect inner = box.adjusted(layout.padding, 0, -layout.padding, 0);
    if (cell.picture >= 0 && images && images->contains(cell.picture) && !heading) {
        Qt::Alignment where = cell.pictureAlignment == core::GridAlignment::Center  ? Qt::AlignHCenter
                              : cell.pictureAlignment == core::GridAlignment::Right ? Qt::AlignRight
                                                                                     : Qt::AlignLeft;
        QRect picture = QStyle::alignedRect(Qt::LeftToRight, where | Qt::AlignVCenter,
                                            QSize(layout.pictureSize, layout.pictureSize), inner);
        painter.drawPixmap(picture, images->pixmap(cell.picture));
        if (where == Qt::AlignLeft)
            inner.setLeft(picture.right() + layout.padding);
    }
    if (cell.text.empty())
        return;
    painter.setPen(cell.foreColour && !heading ? GridModel::colour(*cell.foreColour) : QColor(Qt::black));
    QString text = painter.fontMetrics().elidedText(QString::fromStdString(cell.text), Qt::ElideRight, inner.width());
    painter.drawText(inner, int(GridModel::textAlignment(grid.column(col).alignment, cell.text)), text);
}

int drawRow(QPainter& painter, const Layout& layout, const core::Grid& grid, int row, int y, const ImageList* images,
            bool heading)
{
    int x = 0;
    for (size_t i = 0; i < layout.columns.size(); ++i) {
        drawCell(painter, layout, grid, row, layout.columns[i], QRect(x, y, layout.widths[i], layout.rowHeight),
                 images, heading);
        x += layout.widths[i];
    }
    return y + layout.rowHeight;
}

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
    QPrintDialog dialog(&printer, m_parent);
    return dialog.exec() == QDialog::Accepted;
}

bool printGrid(const core::Grid& grid, const QString& title, QPrinter& printer, const ImageList* images)
{
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(title);
    QPainter painter;
    if (!painter.begin(&printer)) {
        qCWarning(lcUikit) << "cannot print" << title << "to" << printer.printerName() << printer.outputFileName();
        return false;
    }
    QFont body(QStringLiteral("Sans Serif"), BODY_POINTS);
    QFont titleFont(QStringLiteral("Sans Serif"), TITLE_POINTS, QFont::Bold);
    Layout layout = makeLayout(grid, printer, body, titleFont);

    int page = 1;
    int y = drawPageTop(painter, layout, grid, title, body, titleFont, page);
    for (int row : grid.shownRows()) {
        if (y + layout.rowHeight > layout.page.height()) {
            printer.newPage();
            y = drawPageTop(painter, layout, grid, title, body, titleFont, ++page);
        }
        y = drawRow(painter, layout, grid, row, y, images, false);
    }
    return painter.end();
}

bool printGrid(const core::Grid& grid, const QString& title, PrinterChooser& chooser, const ImageList* images)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(title);
    if (!chooser.choosePrinter(printer))
        return false;
    return printGrid(grid, title, printer, images);
}

}  // namespace ostrel::uikit
