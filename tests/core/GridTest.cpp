// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/grid/Grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace ostrel::core;

namespace {

/// A grid with a heading and one data row per key; column 0 holds the key as text.
void fill(Grid& grid, const std::vector<std::string>& keys)
{
    // The blanks after each caption widen its column, and ">" right-aligns the second one. This
    // call also makes the three columns, so it has to come before the cells are written.
    grid.setFormatString("Key   |>No |Page    ");
    for (const auto& key : keys) {
        // The key is stored twice: as the row data that findRow searches and as the text of column
        // 0. Row 0 is the heading, so the first key lands in row 1.
        int row = grid.addRow(key);
        grid.setText(row, 0, key);
        // Column 1 keeps the row number from the time of filling. It is plain text and does not
        // change when rows above are removed.
        grid.setText(row, 1, std::to_string(row));
    }
}

std::vector<std::string> column0(const Grid& grid)
{
    std::vector<std::string> out;
    // Starting at fixedRows() skips the heading, so the result holds data rows only and is empty
    // when just the heading is left.
    for (int row = grid.fixedRows(); row < grid.rowCount(); ++row)
        out.push_back(grid.text(row, 0));
    return out;
}

// Writes each notice of the grid down as one string, so a test can compare the whole sequence,
// order included. The insert and remove notices also read the row count at the moment of the call,
// which shows whether the grid has already changed. They go through the grid pointer, so it must
// be set before the recorder is added as an observer. The recorder does not own the grid.
struct Recorder : GridObserver {
    std::vector<std::string> calls;
    const Grid* grid = nullptr;
    void gridAboutToReset() override { calls.push_back("aboutToReset"); }
    void gridReset() override { calls.push_back("reset"); }
    void gridRowsAboutToBeInserted(int f, int l) override
    {
        calls.push_back("aboutToInsert " + std::to_string(f) + "-" + std::to_string(l) +
            " rows=" + std::to_string(grid->rowCount()));
    }
    void gridRowsInserted(int f, int l) override
    {
        calls.push_back(
            "inserted " + std::to_string(f) + "-" + std::to_string(l) + " rows=" + std::to_string(grid->rowCount()));
    }
    void gridRowsAboutToBeRemoved(int f, int l) override
    {
        calls.push_back("aboutToRemove " + std::to_string(f) + "-" + std::to_string(l) +
            " rows=" + std::to_string(grid->rowCount()));
    }
    void gridRowsRemoved(int f, int l) override
    {
        calls.push_back(
            "removed " + std::to_string(f) + "-" + std::to_string(l) + " rows=" + std::to_string(grid->rowCount()));
    }
    void gridCellsChanged(int r, int f, int l) override
    {
        calls.push_back("cells " + std::to_string(r) + ":" + std::to_string(f) + "-" + std::to_string(l));
    }
    void gridRowHiddenChanged(int r) override { calls.push_back("hidden " + std::to_string(r)); }
    void gridColumnChanged(int c) override { calls.push_back("column " + std::to_string(c)); }
    void gridCurrentRowChanged(int r) override { calls.push_back("current " + std::to_string(r)); }
    void gridShowRow(int r) override { calls.push_back("show " + std::to_string(r)); }
    void gridRedrawChanged(bool on) override { calls.push_back(on ? "redraw on" : "redraw off"); }
};

}  // namespace

TEST(Grid, FormatStringFillsTheHeadingRow)
{
    Grid grid;
    grid.setFormatString("<Name |>Count");
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.text(0, 0), "Name");
    EXPECT_EQ(grid.text(0, 1), "Count");
    // The stored caption is "Name", without its marker and its trailing blank. The width is still
    // 6, more than the 5 that autoSizeColumn gives a text of four characters, because the blank
    // counts here.
    EXPECT_EQ(grid.column(0).width, 6);
    EXPECT_EQ(grid.column(1).alignment, GridAlignment::Right);
}

TEST(Grid, RemovingARowMovesTheLaterRowsUp)
{
    Grid grid;
    fill(grid, {"a", "b", "c", "d"});
    // Row 2 is "b". Afterwards "c" is row 2 and "d" is row 3, and the row data has moved together
    // with the cell texts.
    grid.removeRow(2);
    EXPECT_EQ(column0(grid), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(grid.rowData(2), "c");
    EXPECT_EQ(grid.findRow("d"), 3);
    // The heading and rows out of range are never removed.
    grid.removeRow(0);
    grid.removeRow(9);
    EXPECT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.text(0, 0), "Key");
}

TEST(Grid, RemovingSeveralRowsEndsAsRemovingThemOneByOne)
{
    // One input for both ways of removing: the rows to remove, passed to removeRows as they stand,
    // and the row that is current beforehand.
    struct Case {
        std::vector<int> rows;
        int current;
    };
    // Runs of neighbours, scattered rows, duplicates, any order, the heading and rows out of
    // range; the current row above, inside, below and at the end of a run.
    const Case cases[] = {
        {{2, 3, 4}, 1},
        {{2, 3, 4}, 3},
        {{2, 3, 4}, 6},
        {{5, 6}, 6},
        {{1, 2, 3, 4, 5, 6}, 2},
        {{6, 1, 4, 4, 0, 9, -1}, 4},
        {{}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.rows) + " current " + std::to_string(c.current));
        Grid one;
        Grid all;
        for (Grid* grid : {&one, &all}) {
            fill(*grid, {"a", "b", "c", "d", "e", "f"});
            grid->setCurrentRow(c.current);
            // The range is first row, first column, last row, last column. This merge covers rows
            // "e" and "f", so the cases move it up, cut into it or remove it whole.
            grid->mergeCells({5, 0, 6, 1});
        }
        // The single removals must go from the bottom up, since each one shifts the rows below it.
        // {6, 1, 4, 4, 0, 9, -1} becomes 9, 6, 4, 1, 0, -1.
        std::vector<int> descending = c.rows;
        std::sort(descending.rbegin(), descending.rend());
        // std::unique only drops equal neighbours, so it relies on the sort above. With 4 left in
        // twice, the second removal would take the row that had just moved up into place 4.
        descending.erase(std::unique(descending.begin(), descending.end()), descending.end());
        for (int row : descending)
            one.removeRow(row);
        all.removeRows(c.rows);
        EXPECT_EQ(column0(all), column0(one));
        EXPECT_EQ(all.currentRow(), one.currentRow());
        // The last row is where the merge ends if it survived. With rows 2 to 4 gone, rows 5 and 6
        // have become 2 and 3, and the merge must be found from row 3.
        EXPECT_EQ(all.mergedRange(all.rowCount() - 1, 0), one.mergedRange(one.rowCount() - 1, 0));
    }
}

TEST(Grid, RemovingSeveralRowsTellsEachRunOnce)
{
    Grid grid;
    fill(grid, {"a", "b", "c", "d", "e", "f"});
    // Set before the recorder is added, so this change of the current row is not among the
    // recorded calls.
    grid.setCurrentRow(2);
    Recorder recorder;
    recorder.grid = &grid;
    grid.addObserver(&recorder);
    // The unsorted list holds two runs, 1-3 and 6. The lower run is removed first, so the numbers
    // of the upper run still hold when its turn comes.
    grid.removeRows({6, 2, 3, 1});
    grid.removeObserver(&recorder);
    // Seven rows are the heading and six keys. The current row is reported once, after both runs:
    // it was 2, inside the removed run, and is now 1, which holds "d".
    EXPECT_EQ(recorder.calls,
        (std::vector<std::string>{"aboutToRemove 6-6 rows=7", "removed 6-6 rows=6", "aboutToRemove 1-3 rows=6",
            "removed 1-3 rows=3", "current 1"}));
    EXPECT_EQ(column0(grid), (std::vector<std::string>{"d", "e"}));
}

TEST(Grid, FindRowByRowData)
{
    Grid grid;
    // The keys become rows 1 to 4. Rows 1 and 4 have the same row data, so a search can meet a
    // duplicate.
    fill(grid, {"1:10.0.0.5", "2:10.0.0.5", "1:Host", "1:10.0.0.5"});
    EXPECT_EQ(grid.findRow("2:10.0.0.5"), 2);
    EXPECT_EQ(grid.findRow("1:10.0.0.5"), 1);
    // The third argument is the row where the search begins. Starting at 2 passes over the match
    // in row 1 and finds the one in row 4.
    EXPECT_EQ(grid.findRow("1:10.0.0.5", Grid::Match::Exact, 2), 4);
    EXPECT_EQ(grid.findRow("1:10.0.0"), -1) << "whole match only";
    EXPECT_EQ(grid.findRow("1:host"), -1);
    EXPECT_EQ(grid.findRow("1:host", Grid::Match::NoCase), 3);
    // The heading's (empty) row data is never a match.
    EXPECT_EQ(grid.findRow(""), -1);
}

TEST(Grid, ClearKeepsTheHeading)
{
    Grid grid;
    fill(grid, {"a", "b"});
    grid.setCurrentRow(2);
    grid.clearRows();
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.text(0, 0), "Key");
    EXPECT_EQ(grid.text(0, 2), "Page");
    // With the data rows gone there is nothing left to be current, and -1 stands for no current
    // row.
    EXPECT_EQ(grid.currentRow(), -1);
    EXPECT_EQ(grid.addRow("c"), 1);
}

TEST(Grid, HiddenRowsAndColumnsAreLeftOutOfWhatIsShown)
{
    Grid grid;
    fill(grid, {"a", "b", "c"});
    grid.setRowHidden(2, true);
    grid.setColumnHidden(1, true);
    // Both lists give the grid's own indexes, not positions on screen, so hidden ones leave gaps.
    // The heading row 0 is not listed among the rows.
    EXPECT_EQ(grid.shownRows(), (std::vector<int>{1, 3}));
    EXPECT_EQ(grid.shownColumns(), (std::vector<int>{0, 2}));
    // Hidden rows stay in the grid and come back.
    EXPECT_EQ(grid.text(2, 0), "b");
    grid.setRowHidden(2, false);
    grid.setColumnHidden(1, false);
    EXPECT_EQ(grid.shownRows(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(grid.shownColumns(), (std::vector<int>{0, 1, 2}));
    // A hidden row keeps its flag while rows above it go.
    grid.setRowHidden(3, true);
    // "c" moves from row 3 to row 2, and its hidden flag has to move with it instead of staying at
    // index 3.
    grid.removeRow(1);
    EXPECT_TRUE(grid.rowHidden(2));
    EXPECT_EQ(grid.rowData(2), "c");
}

TEST(Grid, CellsHoldPicturesAndColours)
{
    Grid grid;
    fill(grid, {"a"});
    grid.setPicture(1, 1, 17, GridAlignment::Center);
    grid.setForeColour(1, 2, 255);
    // The arguments are row, first column, last column and colour, with the last column included:
    // this one call colours columns 0 to 2.
    grid.setBackColour(1, 0, 2, 0x00FFEE);
    EXPECT_EQ(grid.cell(1, 1).picture, 17);
    EXPECT_EQ(grid.cell(1, 1).pictureAlignment, GridAlignment::Center);
    EXPECT_EQ(grid.cell(1, 2).foreColour, GridColour(255));
    for (int col = 0; col < 3; ++col)
        EXPECT_EQ(grid.cell(1, col).backColour, GridColour(0x00FFEE));
    // A colour is optional, and an empty one means that none was set. Setting the background must
    // not fill in the text colour.
    EXPECT_FALSE(grid.cell(1, 0).foreColour.has_value());
    grid.clearPicture(1, 1);
    EXPECT_EQ(grid.cell(1, 1).picture, -1);
    // The form without a last column changes a single cell, and std::nullopt takes the colour away
    // again.
    grid.setBackColour(1, 1, std::nullopt);
    EXPECT_FALSE(grid.cell(1, 1).backColour.has_value());
}

TEST(Grid, OutOfRangeCallsDoNothingAndReadEmpty)
{
    Grid grid;
    fill(grid, {"a"});
    // The grid has rows 0 and 1 and columns 0 to 2, so each setter below names a row or column
    // that does not exist. None of them may grow the grid.
    grid.setText(5, 0, "x");
    grid.setText(1, 9, "x");
    grid.setPicture(-1, 0, 3);
    grid.setRowHidden(7, true);
    grid.setColumnHidden(7, true);
    grid.setCurrentRow(8);
    EXPECT_EQ(grid.text(5, 0), "");
    // Reading outside the grid gives a default cell, in which picture -1 means no picture.
    EXPECT_EQ(grid.cell(1, 9).picture, -1);
    EXPECT_EQ(grid.rowData(-3), "");
    EXPECT_FALSE(grid.rowHidden(7));
    EXPECT_EQ(grid.currentRow(), -1);
    EXPECT_EQ(grid.rowCount(), 2);
}

TEST(Grid, CurrentRowFollowsRemovals)
{
    Grid grid;
    fill(grid, {"a", "b", "c", "d"});
    // Row 3 is "c". The steps below remove "a", "d", "c" and "b" in turn, and the current row goes
    // 2, 2, 1 and then -1, when only the heading is left.
    grid.setCurrentRow(3);
    grid.removeRow(1);  // above: the same row, one place up
    EXPECT_EQ(grid.currentRow(), 2);
    EXPECT_EQ(grid.rowData(grid.currentRow()), "c");
    grid.removeRow(3);  // below: unchanged
    EXPECT_EQ(grid.currentRow(), 2);
    grid.removeRow(2);  // itself, the last row: the one before it
    EXPECT_EQ(grid.currentRow(), 1);
    grid.removeRow(1);
    EXPECT_EQ(grid.currentRow(), -1);
    // The heading is never the current row.
    grid.setCurrentRow(0);
    EXPECT_EQ(grid.currentRow(), -1);
}

TEST(Grid, AutoSizeFitsTheLongestText)
{
    Grid grid;
    fill(grid, {"a"});
    grid.setText(1, 2, "/a/rather/long/page.html");
    grid.autoSizeColumn(2);
    // The text has 24 characters, and the width is one more than the longest text in the column.
    EXPECT_EQ(grid.column(2).width, 25);
    grid.setText(1, 2, "/");
    grid.autoSizeColumn(2);
    EXPECT_EQ(grid.column(2).width, 5) << "narrowed to the heading";
}

TEST(Grid, AutoSizeFollowsEveryChangeOfTheColumn)
{
    // Page column (heading "Page", 4 characters) of rows a..d: "/x", "/longest/page", "/mid/page", "/y".
    struct Case {
        const char* what;
        // Applied between two calls of autoSizeColumn. The expected width below belongs to the
        // second call.
        std::function<void(Grid&)> change;
        int width;
    };
    // Each width is the longest remaining text plus one. "/longest/page" has 13 characters and
    // gives 14. Without it "/mid/page" gives 10, and the longer text of the added row has 17 and
    // gives 18. With the rows cut to heading and "/x", the caption "Page" decides and gives 5.
    const Case cases[] = {
        {"a row added and filled wider", [](Grid& g) { g.setText(g.addRow("e"), 2, "/even/longer/page"); }, 18},
        {"the widest row removed", [](Grid& g) { g.removeRow(2); }, 10},
        {"the widest among several removed",
            [](Grid& g) {
                g.removeRows({1, 2});
            },
            10},
        {"another row removed", [](Grid& g) { g.removeRow(3); }, 14},
        {"the widest text narrowed", [](Grid& g) { g.setText(2, 2, "/"); }, 10},
        {"another text narrowed", [](Grid& g) { g.setText(3, 2, "/"); }, 14},
        {"the rows cut", [](Grid& g) { g.setRowCount(2); }, 5},
        {"another column's text", [](Grid& g) { g.setText(1, 1, "/a/very/long/text/elsewhere"); }, 14},
        {"a new layout", [](Grid& g) { g.setFormatString("Key|No|Page|Referrer"); }, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grid grid;
        fill(grid, {"a", "b", "c", "d"});
        const char* pages[] = {"/x", "/longest/page", "/mid/page", "/y"};
        for (int row = 1; row <= 4; ++row)
            grid.setText(row, 2, pages[row - 1]);
        // Sizing once before the change matters: whatever the grid may remember from this call
        // must not survive a change that makes it wrong.
        grid.autoSizeColumn(2);
        EXPECT_EQ(grid.column(2).width, 14);
        c.change(grid);
        grid.autoSizeColumn(2);
        EXPECT_EQ(grid.column(2).width, c.width);
    }
}

TEST(Grid, ObserversAreToldBeforeAndAfterEachChange)
{
    Grid grid;
    // Done before the recorder is added, so the list of calls begins with the redraw switch.
    grid.setFormatString("A|B");
    Recorder rec;
    rec.grid = &grid;
    grid.addObserver(&rec);
    // Switching redraw off does not silence the other notices. The changes made until it is
    // switched on again are still reported one by one.
    grid.setRedraw(false);
    int row = grid.addRow("k");
    grid.setText(row, 1, "x");
    grid.setText(row, 1, "x");  // unchanged: no call
    grid.setRowHidden(row, true);
    grid.setColumnWidth(0, 4);
    // Selecting does two things, in this order: it makes the row current and then asks the
    // observers to show it.
    grid.selectRow(row);
    // The selected row is the only data row. Observers hear of the removal first and of the
    // current row becoming -1 after it.
    grid.removeRow(row);
    grid.setRedraw(true);
    // Changing the fixed columns is reported as a reset of the whole grid, not as a change of
    // single columns.
    grid.setFixedColumns(1);
    EXPECT_EQ(rec.calls,
        (std::vector<std::string>{
            "redraw off",
            "aboutToInsert 1-1 rows=1",
            "inserted 1-1 rows=2",
            "cells 1:1-1",
            "hidden 1",
            "column 0",
            "current 1",
            "show 1",
            "aboutToRemove 1-1 rows=2",
            "removed 1-1 rows=1",
            "current -1",
            "redraw on",
            "aboutToReset",
            "reset",
        }));
    grid.removeObserver(&rec);
    grid.addRow();
    // The fourteen calls compared above are still all there is, so the row added after
    // removeObserver was not reported.
    EXPECT_EQ(rec.calls.size(), 14u);
}

TEST(Grid, AHeldGridDrawsOnlyAtTheLastRelease)
{
    Grid grid;
    grid.setFormatString("A");
    Recorder rec;
    rec.grid = &grid;
    grid.addObserver(&rec);
    // Holds are counted: two of them need two releases before drawing comes back.
    grid.holdRedraw();
    grid.holdRedraw();
    for (int i = 0; i < 3; ++i) {
        // The guard ends with each pass of the loop. While the grid is held, that end must neither
        // switch drawing on nor send a notice.
        DrawingOff off(grid);  // as every row's writer does
        grid.addRow();
    }
    EXPECT_FALSE(grid.redraw());
    grid.releaseRedraw();
    EXPECT_FALSE(grid.redraw());
    grid.releaseRedraw();
    EXPECT_TRUE(grid.redraw());
    // The three added rows were reported too. Only the redraw notices matter here, so the others
    // are dropped before comparing.
    std::erase_if(rec.calls, [](const std::string& call) { return !call.starts_with("redraw"); });
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"redraw off", "redraw on"}));

    // Switched off by its owner meanwhile, it stays off after the release.
    grid.holdRedraw();
    grid.setRedraw(false);
    grid.releaseRedraw();
    EXPECT_FALSE(grid.redraw());
    grid.setRedraw(true);
    EXPECT_EQ(rec.calls.back(), "redraw on");
    // This second round adds two notices: off at the hold and on at setRedraw(true). Switching off
    // while held and the release after it change nothing visible and send none.
    EXPECT_EQ(rec.calls.size(), 4u);
    // The recorder goes first: the grid must not tell it of its end (ASan, 2026-12-18 issue 33).
    grid.removeObserver(&rec);
}

TEST(Grid, MergesMoveWithTheirRowsAndGoWithThem)
{
    Grid grid;
    grid.setColumnCount(3);
    for (int i = 0; i < 5; ++i)
        grid.addRow();
    // Ranges are first row, first column, last row, last column. This one joins the first two
    // heading cells.
    grid.mergeCells({0, 0, 0, 1});
    grid.mergeCells({3, 1, 4, 2});
    grid.mergeCells({1, 0, 1, 7});  // leaves the grid: not taken
    EXPECT_EQ(grid.mergedRange(0, 1), (GridRange{0, 0, 0, 1}));
    // A cell outside a merge answers with a range of just itself, so callers need no special case.
    // Here it also shows that the merge reaching column 7 was refused whole, not cut to fit.
    EXPECT_EQ(grid.mergedRange(1, 0), (GridRange{1, 0, 1, 0}));
    EXPECT_EQ(grid.mergedRange(4, 2), (GridRange{3, 1, 4, 2}));

    grid.removeRow(2);  // above the second merge: it moves up
    EXPECT_EQ(grid.mergedRange(2, 1), (GridRange{2, 1, 3, 2}));
    grid.removeRow(3);  // inside it: it goes
    EXPECT_EQ(grid.mergedRange(2, 1), (GridRange{2, 1, 2, 1}));

    grid.mergeCells({0, 1, 1, 2});  // overlaps the heading merge, which it replaces
    EXPECT_EQ(grid.mergedRange(0, 0), (GridRange{0, 0, 0, 0}));
    // The merge now ends in column 2, which goes away with this call. It is dropped, not narrowed,
    // and cell (0, 1) stands alone again.
    grid.setColumnCount(2);
    EXPECT_EQ(grid.mergedRange(0, 1), (GridRange{0, 1, 0, 1}));
}

TEST(Grid, ColumnsAddedOrRemovedKeepTheCellsThatStay)
{
    Grid grid;
    grid.setColumnCount(3);
    const int row = grid.addRow("key");
    for (int col = 0; col < 3; ++col)
        grid.setText(row, col, "cell " + std::to_string(col));
    grid.setForeColour(row, 1, GridColour(0x0000FF));
    grid.setBold(row, 1, true);

    grid.setColumnCount(5);
    EXPECT_EQ(grid.text(row, 2), "cell 2");
    EXPECT_EQ(grid.text(row, 4), "");
    EXPECT_FALSE(grid.cell(row, 4).foreColour);
    // A format string sets the number of columns too: five become two. It rewrites the captions
    // but leaves text, colour and bold of the remaining data cells alone.
    grid.setFormatString("A|B");
    EXPECT_EQ(grid.text(0, 1), "B");
    EXPECT_EQ(grid.text(row, 1), "cell 1");
    EXPECT_EQ(grid.cell(row, 1).foreColour, GridColour(0x0000FF));
    EXPECT_TRUE(grid.cell(row, 1).bold);
    // Column 2 no longer exists, so this reads as empty like other places outside the grid.
    EXPECT_EQ(grid.text(row, 2), "");
    EXPECT_EQ(grid.rowData(row), "key");
}
