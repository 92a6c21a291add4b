// SPDX-License-Identifier: GPL-3.0-or-later
// Item model over a headless grid; see GridModel.h.
#include "GridModel.h"

#include "ImageList.h"

#include "values/VbConversions.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>

namespace ostrel::uikit {

// Neither the grid nor the image list is owned. The image list may be null, in which case data()
// returns no decoration. Registering as an observer is what keeps the views current, since the
// model stores no cells.
GridModel::GridModel(core::Grid& grid, const ImageList* images, QObject* parent)
    : QAbstractTableModel(parent), m_grid(grid), m_images(images)
{
    m_grid.addObserver(this);
}

// The grid may be destroyed first. gridDestroyed() then clears m_gridAlive, and m_grid must not be
// touched here because the reference would dangle.
GridModel::~GridModel()
{
    if (m_gridAlive)
        m_grid.removeObserver(this);
}

// Inverse of gridRow(), with a range check. With one fixed row and five rows in all, grid row 3
// gives 2, while rows 0 and 5 both give -1.
int GridModel::modelRow(int gridRow) const
{
    int row = gridRow - m_grid.fixedRows();
    return row >= 0 && gridRow < m_grid.rowCount() ? row : -1;
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    // A table has no children, so a valid parent gives 0. The clamp covers a grid that holds fewer
    // rows than its fixed count, for which the difference would be negative.
    return parent.isValid() ? 0 : std::max(0, m_grid.rowCount() - m_grid.fixedRows());
}

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_grid.columnCount(); }

QColor GridModel::colour(core::GridColour colour)
{
    // The lowest byte is red, then green, then blue: 0xFF8000 gives red 0, green 0x80, blue 0xFF.
    // Bits above the lower 24 are ignored.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

Qt::Alignment GridModel::textAlignment(core::GridAlignment alignment, const std::string& text)
{
    switch (alignment) {
    case core::GridAlignment::Left:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case core::GridAlignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case core::GridAlignment::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case core::GridAlignment::General:
        break;
    }
    // General is decided by each cell's text, so one column can hold both left and right aligned
    // cells.
    return (values::IsNumeric(text) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

Qt::Alignment GridModel::pictureAlignment(core::GridAlignment alignment)
{
    switch (alignment) {
    case core::GridAlignment::Center:
        return Qt::AlignHCenter;
    case core::GridAlignment::Right:
        return Qt::AlignRight;
    case core::GridAlignment::Left:
    case core::GridAlignment::General:
        break;
    }
    return Qt::AlignLeft;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Views count from the first row below the fixed ones, so the row must be translated before
    // the grid is read.
    const int row = gridRow(index.row());
    const core::GridCell& cell = m_grid.cell(row, index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cell.text.empty() ? QVariant() : QVariant(QString::fromStdString(cell.text));
    case Qt::DecorationRole:
        // The picture number is checked against the list, so a number with no picture behind it
        // shows nothing. PictureRole still returns that number unchanged.
        if (cell.picture >= 0 && m_images && m_images->contains(cell.picture))
            return m_images->icon(cell.picture);
        return {};
    case PictureRole:
        return int(cell.picture);
    case PictureAlignmentRole:
        return int(cell.pictureAlignment);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(textAlignment(m_grid.column(index.column()).alignment, cell.text));
    case Qt::FontRole:
        if (!cell.bold)
            return {};
        {
            // Bold is the one attribute set here. Qt's styled delegate resolves this font against
            // the view's own, so family and size stay those of the view.
            QFont font;
            font.setBold(true);
            return font;
        }
    case Qt::ForegroundRole:
        return cell.foreColour ? QVariant(QBrush(colour(*cell.foreColour))) : QVariant();
    case Qt::BackgroundRole:
        if (cell.backColour)
            return QBrush(colour(*cell.backColour));
        // Fixed columns look like the heading, as on the component they stand in for.
        if (index.column() < m_grid.fixedColumns())
            return QGuiApplication::palette().button();
        return {};
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The row count is tested as well as the fixed rows, because a grid can have a fixed row
    // configured and still be empty; row 0 must exist before its text is read.
    if (orientation != Qt::Horizontal || m_grid.fixedRows() < 1 || m_grid.rowCount() < 1)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(m_grid.text(0, section));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(textAlignment(m_grid.column(section).alignment, {}));
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Clips a grid span to the rows below the fixed ones. With one fixed row, grid rows 0 to 2 become
// model rows 0 to 1, while row 0 alone becomes 0 to -1 and returns false.
bool GridModel::modelSpan(int first, int last, int& modelFirst, int& modelLast) const
{
    const int fixed = m_grid.fixedRows();
    modelFirst = std::max(first, fixed) - fixed;
    modelLast = last - fixed;
    return modelFirst <= modelLast;
}

// Qt requires begin and end calls to match, so this relies on the grid calling gridAboutToReset()
// and gridReset() in pairs.
void GridModel::gridAboutToReset() { beginResetModel(); }

void GridModel::gridReset() { endResetModel(); }

void GridModel::gridRowsAboutToBeInserted(int first, int last)
{
    int f, l;
    // The answer is kept until gridRowsInserted(), which must call endInsertRows() exactly when
    // beginInsertRows() was called here.
    m_changing = modelSpan(first, last, f, l);
    if (m_changing)
        beginInsertRows({}, f, l);
}

void GridModel::gridRowsInserted(int first, int /*last*/)
{
    if (m_changing)
        endInsertRows();
    m_changing = false;
    // A change that starts among the fixed rows can put different text into row 0, which the row
    // signals do not cover because the heading is not a model row.
    if (first < m_grid.fixedRows())
        emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

void GridModel::gridRowsAboutToBeRemoved(int first, int last)
{
    int f, l;
    m_changing = modelSpan(first, last, f, l);
    if (m_changing)
        beginRemoveRows({}, f, l);
}

void GridModel::gridRowsRemoved(int first, int /*last*/)
{
    if (m_changing)
        endRemoveRows();
    m_changing = false;
    if (first < m_grid.fixedRows())
        emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

void GridModel::gridCellsChanged(int row, int firstCol, int lastCol)
{
    // Row 0 is published through headerData(), so its changes need the header signal. Any further
    // fixed row gets -1 from modelRow() below and is passed over.
    if (row == 0 && m_grid.fixedRows() > 0) {
        emit headerDataChanged(Qt::Horizontal, firstCol, lastCol);
        return;
    }
    int r = modelRow(row);
    if (r >= 0)
        emit dataChanged(index(r, firstCol), index(r, lastCol));
}

void GridModel::gridColumnChanged(int col)
{
    // Alignment is read per cell: the whole column may look different.
    if (rowCount() > 0)
        emit dataChanged(index(0, col), index(rowCount() - 1, col), {Qt::TextAlignmentRole});
    // headerData() takes its alignment from the same column, so the heading must be refreshed even
    // when there are no rows.
    emit headerDataChanged(Qt::Horizontal, col, col);
}

}  // namespace ostrel::uikit
