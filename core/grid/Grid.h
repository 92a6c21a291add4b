// SPDX-License-Identifier: GPL-3.0-or-later
// Grid: the headless table behind every list of the monitor (visitors, alerts, spiders,
// exceptions, pages, trace). The engine fills it, the web pages and reports read it, and a Qt view
// (uikit) shows it; nothing here draws or knows of Qt.
#pragma once

#include "GridFormat.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::core {

/// A colour as the system stores it: the Windows colour value 0x00BBGGRR.
using GridColour = uint32_t;

/// What a column holds, where the kind decides how it is shown or exported (general alignment,
/// boolean cells written as "Y").
enum class GridDataType : uint8_t { Text, Date, Boolean };

/// Cells top..bottom, left..right, bounds included.
struct GridRange {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    bool contains(int row, int col) const { return row >= top && row <= bottom && col >= left && col <= right; }
    bool operator==(const GridRange&) const = default;
};

/// A colour or none, used as std::optional<GridColour> is, in four bytes: a day's grids hold
/// millions of cells. No colour of the system has all 32 bits set.
class GridColourOption {
public:
    constexpr GridColourOption() = default;
    constexpr GridColourOption(std::nullopt_t) {}
    constexpr GridColourOption(GridColour colour) : m_value(colour) {}
    constexpr GridColourOption(std::optional<GridColour> colour) : m_value(colour.value_or(NONE)) {}
    constexpr bool has_value() const { return m_value != NONE; }
    constexpr explicit operator bool() const { return has_value(); }
    constexpr GridColour operator*() const { return m_value; }
    constexpr GridColour value_or(GridColour fallback) const { return has_value() ? m_value : fallback; }
    friend constexpr bool operator==(GridColourOption, GridColourOption) = default;

private:
    static constexpr GridColour NONE = 0xFFFFFFFFu;
    GridColour m_value = NONE;
};

/// One cell; 48 bytes, as the exceptions grid alone keeps a row per exception of the day.
struct GridCell {
    std::string text;
    int32_t characters = 0;  ///< the text's width in characters, kept with it for autoSizeColumn
    int16_t picture = -1;    ///< index into the window's image list; -1 for none
    GridAlignment pictureAlignment = GridAlignment::Left;
    bool bold : 1 = false;
    bool italic : 1 = false;
    bool underline : 1 = false;
    GridColourOption foreColour;  ///< unset: the grid's own colour
    GridColourOption backColour;
};

struct GridColumn {
    GridAlignment alignment = GridAlignment::General;
    int width = 10;  ///< in characters of the grid's font
    bool hidden = false;
    GridDataType dataType = GridDataType::Text;
};

/**
 * Told of every change of a Grid, as it happens, on the thread that changes the grid. "About
 * to" calls come before the rows change and the others after, so an observer that reads the grid
 * (a Qt item model) can bracket the change. Drawing off does not hold notifications back: it is
 * passed on so that a view stops painting until it is switched on again.
 */
class GridObserver {
public:
    virtual ~GridObserver() = default;
    /// Columns, fixed rows or fixed columns changed: everything is to be read again.
    virtual void gridAboutToReset() {}
    virtual void gridReset() {}
    virtual void gridRowsAboutToBeInserted(int /*first*/, int /*last*/) {}
    virtual void gridRowsInserted(int /*first*/, int /*last*/) {}
    virtual void gridRowsAboutToBeRemoved(int /*first*/, int /*last*/) {}
    virtual void gridRowsRemoved(int /*first*/, int /*last*/) {}
    /// Text, picture or colours of cells firstCol..lastCol of one row changed (row 0 may be the
    /// heading).
    virtual void gridCellsChanged(int /*row*/, int /*firstCol*/, int /*lastCol*/) {}
    virtual void gridRowHiddenChanged(int /*row*/) {}
    /// Width, alignment or hidden flag of a column changed.
    virtual void gridColumnChanged(int /*col*/) {}
    virtual void gridCurrentRowChanged(int /*row*/) {}
    /// The row is to be scrolled into view.
    virtual void gridShowRow(int /*row*/) {}
    virtual void gridRedrawChanged(bool /*on*/) {}
    /// The grid is being destroyed: it is neither read nor unregistered from afterwards.
    virtual void gridDestroyed() {}
};

/**
 * A grid of rows and columns with one text per cell, a picture and colours per cell, one text of
 * row data per row, hidden rows and columns, a current row and a drawing switch. Row 0 up to
 * fixedRows()-1 are fixed (the heading, filled from the format string); data rows follow and are
 * addressed by their number, so removing a row moves the later ones up. Calls with a row or
 * column out of range do nothing and read as empty, as a list a window fills step by step must
 * not stop at one bad step.
 *
 * Owned by the window state (or a test); used on one thread only.
 */
class Grid {
public:
    Grid();
    ~Grid();
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    // --- layout ---
    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return int(m_columns.size()); }
    int fixedRows() const { return m_fixedRows; }
    int fixedColumns() const { return m_fixedColumns; }
    void setRowCount(int rows);
    void setColumnCount(int columns);
    void setFixedRows(int rows);
    void setFixedColumns(int columns);
    /// Sets the column count to the number of fields and each column's alignment, width and
    /// heading caption (row 0, when the grid has a fixed row).
    void setFormatString(std::string_view format);

    // --- columns ---
    const GridColumn& column(int col) const;
    void setColumnAlignment(int col, GridAlignment alignment);
    void setColumnWidth(int col, int width);
    /// Widens or narrows the column to its longest text, heading included.
    void autoSizeColumn(int col);
    void setColumnDataType(int col, GridDataType type);
    bool columnHidden(int col) const { return column(col).hidden; }
    void setColumnHidden(int col, bool hidden);

    // --- rows ---
    /// Adds a row at the end and returns its number.
    int addRow(std::string_view rowData = {});
    void removeRow(int row);
    /// Removes the data rows among `rows` (any order; duplicates and others ignored) as removeRow
    /// would one after the other, each run of neighbouring rows in one step.
    void removeRows(std::vector<int> rows);
    /// Removes every row but the fixed ones.
    void clearRows();

    // --- cells ---
    const GridCell& cell(int row, int col) const;
    const std::string& text(int row, int col) const { return cell(row, col).text; }
    void setText(int row, int col, std::string_view text);
    void setPicture(int row, int col, int picture, GridAlignment alignment = GridAlignment::Left);
    void clearPicture(int row, int col) { setPicture(row, col, -1); }
    void setForeColour(int row, int col, GridColourOption colour);
    void setBackColour(int row, int col, GridColourOption colour);
    void setBold(int row, int col, bool bold) { setCellFlag(row, col, CellFlag::Bold, bold); }
    void setItalic(int row, int col, bool italic) { setCellFlag(row, col, CellFlag::Italic, italic); }
    void setUnderline(int row, int col, bool underline) { setCellFlag(row, col, CellFlag::Underline, underline); }
    /// The same back colour for cells firstCol..lastCol of one row.
    void setBackColour(int row, int firstCol, int lastCol, GridColourOption colour);

    // --- merged cells ---
    /// Joins the cells of `range` into one, shown with the text of its top left cell. A range
    /// that overlaps an earlier one replaces it; one that leaves the grid is not taken. Merges
    /// move with their rows and go with them when a row they cover is removed.
    void mergeCells(GridRange range);
    void clearMerges();
    /// The merged range that holds the cell, or the cell alone.
    GridRange mergedRange(int row, int col) const;

    // --- outline ---
    /// The column that shows the outline tree; -1 (the default) shows no outline.
    int outlineColumn() const { return m_outlineColumn; }
    void setOutlineColumn(int col);
    /// A node row's level in the outline (0 the top); -1 for a row that is not a node.
    int outlineLevel(int row) const;
    void setOutlineLevel(int row, int level);

    // --- row data ---
    const std::string& rowData(int row) const;
    void setRowData(int row, std::string_view data);
    enum class Match { Exact, NoCase };
    /// The first row from `startRow` (default: the first data row) whose row data equals `data`
    /// whole; -1 when none.
    int findRow(std::string_view data, Match match = Match::Exact, int startRow = -1) const;

    // --- hiding ---
    bool rowHidden(int row) const;
    void setRowHidden(int row, bool hidden);
    /// Data rows and columns that are not hidden, in order: what printing and exports show.
    std::vector<int> shownRows() const;
    std::vector<int> shownColumns() const;

    // --- selection ---
    /// The current data row, -1 for none.
    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);
    /// Makes the row current, selected across all its columns, and scrolls it into view.
    void selectRow(int row);
    void showRow(int row);

    // --- drawing ---
    bool redraw() const { return m_redraw && m_redrawHolds == 0; }
    void setRedraw(bool on);
    /// Keeps drawing off until as many releases: a pass that adds many rows through code which
    /// switches drawing off and on around each row shows them in one update at the last release.
    void holdRedraw();
    void releaseRedraw();

    void addObserver(GridObserver* observer);
    void removeObserver(GridObserver* observer);

private:
    enum class CellFlag { Bold, Italic, Underline };
    struct Row {
        std::unique_ptr<GridCell[]> cells;  ///< columnCount() of them; no vector's size beside it
        std::string data;
        int outlineLevel = -1;
        bool hidden = false;
    };
    /// Removes data rows first..last, telling the observers once.
    void removeRun(int first, int last);
    /// Gives every row `columns` cells, keeping the first ones of the `before` it had.
    void resizeCells(size_t before, size_t columns);

    bool validRow(int row) const { return row >= 0 && row < rowCount(); }
    bool validCell(int row, int col) const { return validRow(row) && col >= 0 && col < columnCount(); }
    bool isDataRow(int row) const { return row >= m_fixedRows && row < rowCount(); }
    GridCell* mutableCell(int row, int col);
    void setCellFlag(int row, int col, CellFlag flag, bool on);
    Row makeRow() const;
    void cellsChanged(int row, int firstCol, int lastCol);
    void columnChanged(int col);
    void beginReset();
    void endReset();
    void rowRemovedFromMerges(int row);
    void dropMergesOutside();
    /// Forgets the sized column's widest text when the row's cell may have held it.
    void rowLeavesSizedColumn(const Row& row);
    template <class F>
    void notify(F&& call)
    {
        for (GridObserver* o : m_observers)
            call(*o);
    }

    // A deque: a grid of a day's exceptions grows to hundreds of thousands of rows, and a vector
    // would hold its old and new blocks at once each time it grew.
    std::deque<Row> m_rows;
    std::vector<GridColumn> m_columns;
    std::vector<GridObserver*> m_observers;
    std::vector<GridRange> m_merges;
    int m_outlineColumn = -1;
    // The last auto-sized column's widest text, kept up to date while cells only widen, so that a
    // grid sized after every added row is not read whole each time; -1: not known.
    int m_sizedColumn = -1;
    int m_sizedWidest = 0;
    int m_fixedRows = 1;
    int m_fixedColumns = 0;
    int m_currentRow = -1;
    bool m_redraw = true;
    int m_redrawHolds = 0;
};

/// Switches a grid's drawing off for one pass and on again however the pass ends.
class DrawingOff {
public:
    explicit DrawingOff(Grid& grid) : m_grid(grid) { m_grid.setRedraw(false); }
    ~DrawingOff() { m_grid.setRedraw(true); }
    DrawingOff(const DrawingOff&) = delete;
    DrawingOff& operator=(const DrawingOff&) = delete;

private:
    Grid& m_grid;
};

}  // namespace ostrel::core
