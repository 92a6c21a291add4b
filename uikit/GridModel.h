// SPDX-License-Identifier: GPL-3.0-or-later
// GridModel: a Qt item model over a headless core::Grid, so a QTableView can show a grid the
// engine fills. It holds no data of its own: every call reads the grid, and every change of the
// grid arrives as it happens. Row 0 of a grid with fixed rows is the horizontal heading; the
// other fixed rows are not shown.
#pragma once

#include "core/grid/Grid.h"

#include <QAbstractTableModel>

namespace ostrel::uikit {

class ImageList;

/**
 * Item model of one grid. Lives on the GUI thread with the grid; the grid must outlive it. Data
 * roles: display text, the cell's picture as decoration, column alignment, the cell's colours;
 * PictureAlignmentRole gives where the picture sits (a core::GridAlignment).
 */
class GridModel final : public QAbstractTableModel, private core::GridObserver {
    Q_OBJECT
public:
    static constexpr int PictureAlignmentRole = Qt::UserRole + 1;
    /// The cell's picture number, -1 for none.
    static constexpr int PictureRole = Qt::UserRole + 2;

    GridModel(core::Grid& grid, const ImageList* images, QObject* parent = nullptr);
    ~GridModel() override;

    core::Grid& grid() { return m_grid; }
    const core::Grid& grid() const { return m_grid; }
    /// Model row of a grid row; -1 for a fixed row or one out of range.
    int modelRow(int gridRow) const;
    int gridRow(int modelRow) const { return modelRow + m_grid.fixedRows(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// Qt alignment of a column for a cell's text (the grid's General: numbers right, text left).
    static Qt::Alignment textAlignment(core::GridAlignment alignment, const std::string& text);
    /// Where a cell's picture sits across the cell: left (before the text), centred or right.
    static Qt::Alignment pictureAlignment(core::GridAlignment alignment);
    static QColor colour(core::GridColour colour);

private:
    // core::GridObserver
    void gridAboutToReset() override;
    void gridReset() override;
    void gridRowsAboutToBeInserted(int first, int last) override;
    void gridRowsInserted(int first, int last) override;
    void gridRowsAboutToBeRemoved(int first, int last) override;
    void gridRowsRemoved(int first, int last) override;
    void gridCellsChanged(int row, int firstCol, int lastCol) override;
    void gridColumnChanged(int col) override;
    void gridDestroyed() override { m_gridAlive = false; }

    /// The model rows of a span of grid rows, or false when none of them is a model row.
    bool modelSpan(int first, int last, int& modelFirst, int& modelLast) const;

    core::Grid& m_grid;
    const ImageList* m_images;
    bool m_changing = false;  ///< a row change was announced to the views and is to be closed
    bool m_gridAlive = true;
};

}  // namespace ostrel::uikit
