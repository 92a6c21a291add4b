// SPDX-License-Identifier: GPL-3.0-or-later
// GridView: the table widget that shows a headless core::Grid: its heading, widths, hidden rows
// and columns, pictures and colours, the current row and the drawing switch. The grid stays the
// one source of truth; a click in the view makes the clicked row the grid's current row.
#pragma once

#include "GridModel.h"

#include "core/grid/Grid.h"

#include <QTableView>

namespace ostrel::uikit {

class ImageList;
class PrinterChooser;

/**
 * A thin view over one grid. GUI thread only; the grid and the image list must outlive it.
 * Signal currentGridRowChanged: the user (or the grid) made another row current; the argument is
 * the grid's row number, -1 for none.
 */
class GridView final : public QTableView, private core::GridObserver {
    Q_OBJECT
public:
    GridView(core::Grid& grid, const ImageList& images, QWidget* parent = nullptr);
    ~GridView() override;

    core::Grid& grid() { return m_grid; }
    GridModel& gridModel() { return *m_model; }

    /// Pixels of a column `characters` wide in the view's font.
    int pixelsFor(int characters) const;

    /// Asks the chooser for a printer, then prints the shown rows with the title, in landscape.
    /// False when the user cancelled or the printer could not be used.
    bool print(const QString& title, PrinterChooser& chooser);

signals:
    void currentGridRowChanged(int row);

private:
    // core::GridObserver
    void gridAboutToReset() override { m_syncing = true; }
    void gridReset() override;
    void gridRowsAboutToBeInserted(int, int) override { m_syncing = true; }
    void gridRowsInserted(int first, int last) override;
    void gridRowsAboutToBeRemoved(int, int) override { m_syncing = true; }
    void gridRowsRemoved(int first, int last) override;
    void gridRowHiddenChanged(int row) override;
    void gridColumnChanged(int col) override;
    void gridCurrentRowChanged(int row) override;
    void gridShowRow(int row) override;
    void gridRedrawChanged(bool on) override;
    void gridDestroyed() override { m_gridAlive = false; }

    void applyLayout();
    void applyColumn(int col);
    /// Selects the grid's current row in the view without writing it back.
    void followCurrentRow();
    void onCurrentChanged(const QModelIndex& current);

    core::Grid& m_grid;
    const ImageList& m_images;
    GridModel* m_model;
    bool m_syncing = false;  ///< the view is following the grid; do not write back
    bool m_gridAlive = true;
};

}  // namespace ostrel::uikit
