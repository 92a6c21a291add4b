// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/grid/MainGrids.h"
#include "uikit/GridView.h"
#include "uikit/ImageList.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QItemSelectionModel>

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace ostrel;
using core::Grid;
using uikit::GridModel;
using uikit::GridView;

namespace {

// Compares grids of the core with the Qt view laid over them. Most changes go in through the
// grid's own methods, and the tests then check that the view's model, hidden flags, current row
// and painting follow; one test goes the other way, from a selection in the view to the grid.
// expectInStep is the shared check of the whole state. Grid rows count the fixed heading row and
// model rows do not, so with one heading row, grid row 1 is model row 0.
class GridViewTest : public ::testing::Test {
protected:
    /// Every model cell, picture, colour and hidden flag against the grid.
    void expectInStep(const Grid& grid, GridView& view)
    {
        GridModel& model = view.gridModel();
        // The sizes are asserted first because the loops below index by them. A failure here
        // returns from this helper only; the calling test goes on.
        ASSERT_EQ(model.rowCount(), grid.rowCount() - grid.fixedRows());
        ASSERT_EQ(model.columnCount(), grid.columnCount());
        for (int col = 0; col < grid.columnCount(); ++col) {
            EXPECT_EQ(model.headerData(col, Qt::Horizontal).toString().toStdString(), grid.text(0, col));
            EXPECT_EQ(view.isColumnHidden(col), grid.columnHidden(col)) << "column " << col;
        }
        for (int r = 0; r < model.rowCount(); ++r) {
            int row = model.gridRow(r);
            EXPECT_EQ(view.isRowHidden(r), grid.rowHidden(row)) << "row " << row;
            for (int col = 0; col < grid.columnCount(); ++col) {
                QModelIndex index = model.index(r, col);
                EXPECT_EQ(index.data().toString().toStdString(), grid.text(row, col));
                EXPECT_EQ(index.data(GridModel::PictureRole).toInt(), grid.cell(row, col).picture);
            }
        }
        // A view without a current index counts as -1, and the grid must then report -1 as well.
        int current = view.currentIndex().isValid() ? model.gridRow(view.currentIndex().row()) : -1;
        EXPECT_EQ(current, grid.currentRow());
    }

    uikit::ImageList images = uikit::ImageList::builtIn();
};

}  // namespace

TEST_F(GridViewTest, ShowsTheVisitorsLayout)
{
    core::MainGrids grids;
    GridView view(grids.VsGrid, images);
    EXPECT_EQ(view.gridModel().columnCount(), 11);
    // The heading is a fixed row of the grid, so it reaches the model as header data and not as a
    // row.
    EXPECT_EQ(view.gridModel().rowCount(), 0);
    EXPECT_EQ(view.gridModel().headerData(4, Qt::Horizontal).toString(), "DNS");
    EXPECT_TRUE(view.isColumnHidden(0));
    EXPECT_FALSE(view.isColumnHidden(1));
    // Wider format fields give wider columns.
    EXPECT_GT(view.columnWidth(10), view.columnWidth(4));
    EXPECT_GT(view.columnWidth(4), view.columnWidth(9));
    EXPECT_FALSE(view.horizontalHeader()->isHidden());

    GridView trace(grids.TraceGrid, images);
    EXPECT_TRUE(trace.horizontalHeader()->isHidden()) << "the trace has no heading";
    EXPECT_EQ(trace.gridModel().columnCount(), 3);
}

TEST_F(GridViewTest, CellsCarryTextPicturesAlignmentAndColours)
{
    core::MainGrids grids;
    Grid& grid = grids.VsGrid;
    GridView view(grid, images);
    int row = grid.addRow("1:10.0.0.1");
    grid.setText(row, 2, "12");
    grid.setText(row, 4, "host.example.com");
    grid.setPicture(row, 1, 17, core::GridAlignment::Center);
    grid.setPicture(row, 8, 7);
    grid.setBackColour(row, 0, 10, 0x0000FF);  // red in the system's BGR order
    grid.setForeColour(row, 4, 0xFF0000);      // blue

    GridModel& model = view.gridModel();
    QModelIndex picture = model.index(0, 1);
    EXPECT_FALSE(picture.data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(picture.data(GridModel::PictureAlignmentRole).toInt(), int(core::GridAlignment::Center));
    EXPECT_TRUE(model.index(0, 4).data(Qt::DecorationRole).isNull());
    // Column 4 lies within the 0 to 10 given to setBackColour. The low byte is red, so 0x0000FF
    // must read back as (255, 0, 0).
    EXPECT_EQ(model.index(0, 4).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    EXPECT_EQ(model.index(0, 4).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 0, 255));
    // The mask drops the vertical part of the flags, so only left or right is compared.
    EXPECT_EQ(model.index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
        Qt::AlignRight);
    EXPECT_EQ(
        model.index(0, 4).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    expectInStep(grid, view);
}

TEST_F(GridViewTest, FollowsRemovalsHidingAndClear)
{
    core::MainGrids grids;
    Grid& grid = grids.VsGrid;
    GridView view(grid, images);
    for (const char* key : {"1:a", "1:b", "2:c", "2:d"}) {
        int row = grid.addRow(key);
        // The key is also written as text, so a row can be told by its cell after the rows have
        // moved.
        grid.setText(row, 0, key);
    }
    grid.setRowHidden(3, true);
    grid.setColumnHidden(0, false);
    grid.selectRow(4);
    expectInStep(grid, view);

    // Taking out "1:a" moves the others up by one. "2:c" goes from grid row 3 to 2, which is model
    // row 1, and keeps its hidden flag; "2:d", the current row, goes from 4 to 3.
    grid.removeRow(1);
    expectInStep(grid, view);
    EXPECT_EQ(view.gridModel().index(0, 0).data().toString(), "1:b");
    EXPECT_TRUE(view.isRowHidden(1));
    EXPECT_EQ(grid.currentRow(), 3);

    // Which row is current afterwards is left open here: view and grid only have to agree on it.
    grid.removeRow(3);  // the current row itself
    expectInStep(grid, view);

    grid.clearRows();
    expectInStep(grid, view);
    EXPECT_EQ(view.gridModel().headerData(0, Qt::Horizontal).toString(), "Site");
}

TEST_F(GridViewTest, AClickMakesTheRowCurrentInTheGrid)
{
    core::MainGrids grids;
    Grid& grid = grids.VsGrid;
    GridView view(grid, images);
    grid.addRow("1:a");
    grid.addRow("1:b");
    // Starts as neither a row nor the -1 for no row, so a signal that never came is noticed.
    int told = -2;
    QObject::connect(&view, &GridView::currentGridRowChanged, [&](int row) { told = row; });
    // Goes through the selection model, so the test needs no mouse event and no shown window.
    // Model row 1 is grid row 2.
    view.selectionModel()->setCurrentIndex(
        view.gridModel().index(1, 3), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(grid.currentRow(), 2);
    EXPECT_EQ(told, 2);
    EXPECT_EQ(grid.rowData(grid.currentRow()), "1:b");
}

TEST_F(GridViewTest, DrawingSwitchStopsAndResumesPainting)
{
    core::MainGrids grids;
    GridView view(grids.VsGrid, images);
    grids.VsGrid.setRedraw(false);
    EXPECT_FALSE(view.updatesEnabled());
    grids.VsGrid.addRow("1:a");
    EXPECT_EQ(view.gridModel().rowCount(), 1) << "changes still reach the model while drawing is off";
    grids.VsGrid.setRedraw(true);
    EXPECT_TRUE(view.updatesEnabled());
}

TEST_F(GridViewTest, StaysInStepThroughARandomRunOfChanges)
{
    // Static because a message handler is a plain function pointer: its lambda can capture
    // nothing, but it can use a static. Cleared because a repeated run in the same process would
    // find the old entries.
    static QStringList failures;
    failures.clear();
    // Installed before the view is made, so warnings from its construction count too. Every Qt
    // message above debug and info fails the test, not just those of the model tester.
    QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                failures << text;
        });
    core::MainGrids grids;
    Grid& grid = grids.logGrid;
    GridView view(grid, images);
    // In Warning mode the tester reports through Qt's message log instead of ending the program,
    // and that is how its findings reach the handler above.
    QAbstractItemModelTester tester(&view.gridModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    // The fixed seed repeats the same steps on each run of a build, so a failure can be
    // reproduced.
    std::mt19937 random(7);
    // n must be above 0, since a remainder by 0 is undefined. That is why the cases that pick a
    // data row first ask for rows > 1: with only the heading left they would call pick(0).
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    for (int step = 0; step < 600; ++step) {
        int rows = grid.rowCount();
        switch (pick(9)) {
        case 0:
        case 1: {
            int row = grid.addRow("k" + std::to_string(step));
            grid.setText(row, pick(grid.columnCount()), std::to_string(step));
            break;
        }
        case 2:
            if (rows > 1)
                grid.removeRow(1 + pick(rows - 1));
            break;
        case 3:
            if (rows > 1)
                grid.setRowHidden(1 + pick(rows - 1), pick(2));
            break;
        case 4:
            grid.setColumnHidden(pick(grid.columnCount()), pick(2));
            break;
        case 5:
            if (rows > 1)
                grid.selectRow(1 + pick(rows - 1));
            break;
        case 6:
            if (rows > 1)
                grid.setPicture(1 + pick(rows - 1), pick(grid.columnCount()), pick(23), core::GridAlignment::Center);
            break;
        case 7:
            grid.setRedraw(pick(2));
            break;
        case 8:
            // Clears in about one step of 180, some three times in the run, so that the grid has
            // time to fill up in between.
            if (pick(20) == 0)
                grid.clearRows();
            break;
        }
    }
    // Case 7 may have left drawing off.
    grid.setRedraw(true);
    expectInStep(grid, view);
    // The handler is global to the process, so it is put back for the tests that follow. A failed
    // ASSERT in expectInStep returns only from there, so this line is still reached.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

// Regression (2026-12-18, issue 33): a window whose grid is its own member deleted the view over
// it, a Qt child, after the grid, and the view unregistered from the freed grid.
TEST_F(GridViewTest, AViewOutlivingItsGridLeavesItAlone)
{
    QWidget window;
    // Held by pointer so that the grids can be destroyed while the window and its child view still
    // live.
    auto grid = std::make_unique<core::MainGrids>();
    auto* view = new GridView(grid->VsGrid, images, &window);
    grid->VsGrid.setText(grid->VsGrid.addRow("1:a"), 0, "1:a");
    expectInStep(grid->VsGrid, *view);
    grid.reset();
    // Deleting a child takes it off its parent's list, so the window does not delete it a second
    // time.
    delete view;
}
