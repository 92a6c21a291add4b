// SPDX-License-Identifier: GPL-3.0-or-later
// The table widget over a headless grid; see GridView.h.
#include "GridView.h"

#include "GridPrinter.h"
#include "ImageList.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

namespace ostrel::uikit {
namespace {

/// Draws a cell's picture where the grid puts it: a centred picture alone in its cell (the
/// visitor's kind) sits in the middle, a left one before the text.
class GridDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Qt::Alignment where =
            GridModel::pictureAlignment(core::GridAlignment(index.data(GridModel::PictureAlignmentRole).toInt()));
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        if (!(opt.features & QStyleOptionViewItem::HasDecoration) || where == Qt::AlignLeft) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QIcon icon = opt.icon;
        opt.icon = QIcon();
        opt.features &= ~QStyleOptionViewItem::HasDecoration;
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        QRect room = opt.rect.adjusted(2, 0, -2, 0);
        QRect box = QStyle::alignedRect(opt.direction, where | Qt::AlignVCenter, opt.decorationSize, room);
        icon.paint(painter, box);
    }
};

}  // namespace

GridView::GridView(core::Grid& grid, const ImageList& images, QWidget* parent)
    : QTableView(parent), m_grid(grid), m_images(images), m_model(new GridModel(grid, &images, this))
{
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setShowGrid(true);
    setIconSize(QSize(ImageList::PICTURE_SIZE, ImageList::PICTURE_SIZE));
    verticalHeader()->hide();
    // A dense list, one line per row, as the monitor's lists have always been.
    verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height() + 4, ImageList::PICTURE_SIZE + 2));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) { onCurrentChanged(current); });
    // Registered after the model, so the model has taken in each change when the view hears of it.
    m_grid.addObserver(this);
    applyLayout();
}

GridView::~GridView()
{
    if (m_gridAlive)
        m_grid.removeObserver(this);
}

int GridView::pixelsFor(int characters) const
{
    // Room for the cell's margins on both sides.
    return characters * fontMetrics().averageCharWidth() + 8;
}

void GridView::applyLayout()
{
    horizontalHeader()->setVisible(m_grid.fixedRows() > 0);
    for (int col = 0; col < m_grid.columnCount(); ++col)
        applyColumn(col);
    for (int row = m_grid.fixedRows(); row < m_grid.rowCount(); ++row)
        setRowHidden(m_model->modelRow(row), m_grid.rowHidden(row));
    followCurrentRow();
    setUpdatesEnabled(m_grid.redraw());
}

void GridView::applyColumn(int col)
{
    const core::GridColumn& column = m_grid.column(col);
    setColumnHidden(col, column.hidden);
    if (column.hidden)
        return;
    // The heading is never cut: fonts here are wider than the ones the widths were counted in.
    int heading = 0;
    if (m_grid.fixedRows() > 0)
        heading = horizontalHeader()->fontMetrics().horizontalAdvance(QString::fromStdString(m_grid.text(0, col))) +
            2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 4;
    setColumnWidth(col, std::max(pixelsFor(column.width), heading));
}

void GridView::gridReset()
{
    m_syncing = false;
    applyLayout();
}

void GridView::gridRowsInserted(int first, int last)
{
    m_syncing = false;
    for (int row = first; row <= last; ++row)
        if (m_grid.rowHidden(row) && m_model->modelRow(row) >= 0)
            setRowHidden(m_model->modelRow(row), true);
}

void GridView::gridRowsRemoved(int, int)
{
    // The view's own idea of the current row after a removal is not the grid's: follow the grid.
    m_syncing = false;
    followCurrentRow();
}

void GridView::gridRowHiddenChanged(int row)
{
    int r = m_model->modelRow(row);
    if (r >= 0)
        setRowHidden(r, m_grid.rowHidden(row));
}

void GridView::gridColumnChanged(int col) { applyColumn(col); }

void GridView::gridCurrentRowChanged(int row)
{
    followCurrentRow();
    emit currentGridRowChanged(row);
}

void GridView::followCurrentRow()
{
    m_syncing = true;
    int r = m_model->modelRow(m_grid.currentRow());
    if (r < 0)
        selectionModel()->clear();
    else
        selectionModel()->setCurrentIndex(
            m_model->index(r, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
}

void GridView::gridShowRow(int row)
{
    int r = m_model->modelRow(row);
    if (r < 0)
        return;
    std::vector<int> shown = m_grid.shownColumns();
    scrollTo(m_model->index(r, shown.empty() ? 0 : shown.front()));
}

void GridView::gridRedrawChanged(bool on) { setUpdatesEnabled(on); }

void GridView::onCurrentChanged(const QModelIndex& current)
{
    if (m_syncing)
        return;
    // The grid tells every observer, this view included, which then re-selects the same row.
    m_grid.setCurrentRow(current.isValid() ? m_model->gridRow(current.row()) : -1);
}

bool GridView::print(const QString& title, PrinterChooser& chooser)
{
    return printGrid(m_grid, title, chooser, &m_images);
}

}  // namespace ostrel::uikit
