// SPDX-License-Identifier: GPL-3.0-or-later
// The headless grid; see Grid.h.
#include "Grid.h"

#include "values/FixedText.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <utility>

namespace ostrel::core {
namespace {

// Keeps a table as a deque of rows, each owning its own array of cells, and tells the observers of
// changes to what is shown. The setters share one path: check the range, in most cases return when
// nothing would change, store, then notify. Changes of layout are bracketed by a reset, changes of
// the row count by an insert or remove pair. Merges, the current row and the cached widest text
// are put right before the closing call, so an observer that reads the grid there finds it
// consistent.
const GridCell EMPTY_CELL{};
const GridColumn EMPTY_COLUMN{};
const std::string EMPTY_TEXT;

}  // namespace

// The component's start: one fixed heading row and no columns until a layout is set.
Grid::Grid() : m_rows(1) {}

// A window's views are Qt children, deleted after the window's own members, the grid among them.
Grid::~Grid()
{
    // Walks a copy, so an observer that unregisters itself during the call does not invalidate the
    // loop.
    for (GridObserver* o : std::vector<GridObserver*>(m_observers))
        o->gridDestroyed();
}

Grid::Row Grid::makeRow() const
{
    Row row;
    // make_unique value-initialises the array, so each new cell starts empty, with no picture and
    // no colours.
    row.cells = std::make_unique<GridCell[]>(m_columns.size());
    return row;
}

void Grid::resizeCells(size_t before, size_t columns)
{
    // The cached column may be cut off or get another heading, so its width is measured afresh
    // next time.
    m_sizedColumn = -1;
    for (Row& row : m_rows) {
        auto cells = std::make_unique<GridCell[]>(columns);
        // From 5 columns to 3 the first three cells move over and two are lost; from 3 to 5 the
        // two added cells stay at their defaults.
        std::move(row.cells.get(), row.cells.get() + std::min(before, columns), cells.get());
        row.cells = std::move(cells);
    }
}

void Grid::beginReset()
{
    notify([](GridObserver& o) { o.gridAboutToReset(); });
}

void Grid::endReset()
{
    notify([](GridObserver& o) { o.gridReset(); });
}

void Grid::setRowCount(int rows)
{
    // A negative count empties the grid. Fixed rows are not protected here; clearRows keeps them
    // by asking for no fewer.
    rows = std::max(rows, 0);
    int old = rowCount();
    if (rows > old) {
        // Growing from 1 row to 4 announces rows 1..3, both bounds included.
        notify([&](GridObserver& o) { o.gridRowsAboutToBeInserted(old, rows - 1); });
        while (rowCount() < rows)
            m_rows.push_back(makeRow());
        notify([&](GridObserver& o) { o.gridRowsInserted(old, rows - 1); });
    } else if (rows < old) {
        notify([&](GridObserver& o) { o.gridRowsAboutToBeRemoved(rows, old - 1); });
        m_rows.resize(size_t(rows));
        // The removed rows are not compared with the cached width one by one; it is simply
        // forgotten.
        m_sizedColumn = -1;
        dropMergesOutside();
        bool currentGone = m_currentRow >= rows;
        // Shrinking from 6 rows to 4 with row 5 current makes row 3 current; if only fixed rows
        // remain, there is no current row.
        if (currentGone)
            m_currentRow = isDataRow(rows - 1) ? rows - 1 : -1;
        notify([&](GridObserver& o) { o.gridRowsRemoved(rows, old - 1); });
        if (currentGone)
            notify([&](GridObserver& o) { o.gridCurrentRowChanged(m_currentRow); });
    }
}

void Grid::setColumnCount(int columns)
{
    columns = std::max(columns, 0);
    if (columns == columnCount())
        return;
    beginReset();
    // Must come before m_columns is resized: the rows do not store their array length, so
    // m_columns.size() is the only record of the old one.
    resizeCells(m_columns.size(), size_t(columns));
    m_columns.resize(size_t(columns));
    dropMergesOutside();
    endReset();
}

void Grid::setFixedRows(int rows)
{
    rows = std::max(rows, 0);
    if (rows == m_fixedRows)
        return;
    beginReset();
    m_fixedRows = rows;
    // A row that has just become fixed can no longer be current; the surrounding reset is the only
    // notice of this.
    if (m_currentRow >= 0 && !isDataRow(m_currentRow))
        m_currentRow = -1;
    endReset();
}

void Grid::setFixedColumns(int columns)
{
    columns = std::max(columns, 0);
    if (columns == m_fixedColumns)
        return;
    beginReset();
    m_fixedColumns = columns;
    endReset();
}

void Grid::setFormatString(std::string_view format)
{
    // Parsed before the reset begins, so observers are not left between the two reset calls if
    // parsing throws.
    std::vector<GridColumnFormat> fields = parseFormatString(format);
    beginReset();
    resizeCells(m_columns.size(), fields.size());
    // Every column starts over from the defaults, so earlier hidden flags and data types are lost;
    // cell texts within the new column count stay.
    m_columns.assign(fields.size(), GridColumn{});
    dropMergesOutside();
    for (size_t c = 0; c < fields.size(); ++c) {
        m_columns[c].alignment = fields[c].alignment;
        m_columns[c].width = fields[c].width;
        if (m_fixedRows > 0 && !m_rows.empty()) {
            m_rows[0].cells[c].text = fields[c].caption;
            // Stored along with the text, as in setText, because autoSizeColumn reads this count
            // and not the text itself.
            m_rows[0].cells[c].characters = characterCount(fields[c].caption);
        }
    }
    endReset();
}

const GridColumn& Grid::column(int col) const
{
    // Out of range reads as a default column, which is why columnHidden answers false there.
    return col >= 0 && col < columnCount() ? m_columns[size_t(col)] : EMPTY_COLUMN;
}

void Grid::columnChanged(int col)
{
    notify([&](GridObserver& o) { o.gridColumnChanged(col); });
}

void Grid::setColumnAlignment(int col, GridAlignment alignment)
{
    if (col < 0 || col >= columnCount() || m_columns[size_t(col)].alignment == alignment)
        return;
    m_columns[size_t(col)].alignment = alignment;
    columnChanged(col);
}

void Grid::setColumnWidth(int col, int width)
{
    // Width 0 is accepted; a negative width is ignored.
    if (col < 0 || col >= columnCount() || width < 0 || m_columns[size_t(col)].width == width)
        return;
    m_columns[size_t(col)].width = width;
    columnChanged(col);
}

void Grid::autoSizeColumn(int col)
{
    if (col < 0 || col >= columnCount())
        return;
    // All rows are read only when the cache does not hold this column. It holds one column at a
    // time, so sizing two columns in turn reads all rows each time.
    if (m_sizedColumn != col) {
        m_sizedWidest = 0;
        for (const Row& row : m_rows)
            m_sizedWidest = std::max(m_sizedWidest, row.cells[size_t(col)].characters);
        m_sizedColumn = col;
    }
    const int widest = m_sizedWidest;
    // One character of room so the longest text is not flush against the next column.
    setColumnWidth(col, widest + 1);
}

void Grid::setColumnDataType(int col, GridDataType type)
{
    if (col < 0 || col >= columnCount() || m_columns[size_t(col)].dataType == type)
        return;
    m_columns[size_t(col)].dataType = type;
    columnChanged(col);
}

void Grid::setColumnHidden(int col, bool hidden)
{
    if (col < 0 || col >= columnCount() || m_columns[size_t(col)].hidden == hidden)
        return;
    m_columns[size_t(col)].hidden = hidden;
    columnChanged(col);
}

int Grid::addRow(std::string_view rowData)
{
    // The count before the row is added is the new row's number. The row starts with empty cells,
    // so the cached widest text stays right.
    int row = rowCount();
    notify([&](GridObserver& o) { o.gridRowsAboutToBeInserted(row, row); });
    m_rows.push_back(makeRow());
    m_rows.back().data = std::string(rowData);
    notify([&](GridObserver& o) { o.gridRowsInserted(row, row); });
    return row;
}

void Grid::removeRow(int row)
{
    if (isDataRow(row))
        removeRun(row, row);
}

void Grid::removeRows(std::vector<int> rows)
{
    // removeRun does not check its bounds, so fixed and missing rows are filtered out first.
    // Sorting and dropping duplicates then lets neighbours be found by comparing numbers.
    std::erase_if(rows, [&](int row) { return !isDataRow(row); });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the bottom up, so the rows not yet removed keep their numbers.
    for (auto end = rows.rbegin(); end != rows.rend();) {
        auto start = end;
        // Walks towards lower numbers while they are consecutive: rows 3, 4, 5 and 7 are removed
        // as 7..7 and then 3..5.
        while (std::next(start) != rows.rend() && *std::next(start) == *start - 1)
            ++start;
        const int first = *start;
        const int last = *end;
        end = std::next(start);
        removeRun(first, last);
    }
}

void Grid::removeRun(int first, int last)
{
    notify([&](GridObserver& o) { o.gridRowsAboutToBeRemoved(first, last); });
    // Has to run before the erase, while the cells can still be measured.
    for (int row = first; row <= last; ++row)
        rowLeavesSizedColumn(m_rows[size_t(row)]);
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    // From the bottom up, because each call shifts the merges below its row; the remaining row
    // numbers then still match the ranges.
    for (int row = last; row >= first; --row)
        rowRemovedFromMerges(row);
    // The selection stays on the same visitor when rows above go, and moves to the row that took
    // the removed rows' place when the current row itself goes.
    const bool currentGone = m_currentRow >= first && m_currentRow <= last;
    // With rows 3..5 removed, current row 8 becomes 5. Its number changes but not the row it
    // names, so no current-row call is made.
    if (m_currentRow > last)
        m_currentRow -= last - first + 1;
    else if (currentGone)
        m_currentRow = isDataRow(first) ? first : (isDataRow(first - 1) ? first - 1 : -1);
    notify([&](GridObserver& o) { o.gridRowsRemoved(first, last); });
    // Sent even if the number is the same as before, as it now names a different row.
    if (currentGone)
        notify([&](GridObserver& o) { o.gridCurrentRowChanged(m_currentRow); });
}

void Grid::rowLeavesSizedColumn(const Row& row)
{
    // Another row may be just as wide, but forgetting the width costs only one more scan, while
    // keeping a wrong one would leave the column too wide.
    if (m_sizedColumn >= 0 && row.cells[size_t(m_sizedColumn)].characters >= m_sizedWidest)
        m_sizedColumn = -1;
}

// There may be more fixed rows than rows; without the minimum this call would then add rows.
void Grid::clearRows() { setRowCount(std::min(m_fixedRows, rowCount())); }

const GridCell& Grid::cell(int row, int col) const
{
    return validCell(row, col) ? m_rows[size_t(row)].cells[size_t(col)] : EMPTY_CELL;
}

GridCell* Grid::mutableCell(int row, int col)
{
    return validCell(row, col) ? &m_rows[size_t(row)].cells[size_t(col)] : nullptr;
}

void Grid::cellsChanged(int row, int firstCol, int lastCol)
{
    notify([&](GridObserver& o) { o.gridCellsChanged(row, firstCol, lastCol); });
}

void Grid::setText(int row, int col, std::string_view text)
{
    GridCell* c = mutableCell(row, col);
    if (!c || c->text == text)
        return;
    const int before = c->characters;
    c->text = std::string(text);
    c->characters = characterCount(c->text);
    // With a widest text of 9, a cell growing to 12 raises the cache to 12. If the cell that held
    // the 9 shrinks to 4, the next widest is unknown, so the cache is dropped. Other narrower
    // texts leave it alone.
    if (col == m_sizedColumn) {
        if (c->characters > m_sizedWidest)
            m_sizedWidest = c->characters;
        else if (before >= m_sizedWidest && c->characters < before)
            m_sizedColumn = -1;
    }
    cellsChanged(row, col, col);
}

void Grid::setPicture(int row, int col, int picture, GridAlignment alignment)
{
    GridCell* c = mutableCell(row, col);
    if (!c)
        return;
    // The cell stores 16 bits, so an index such as 40000 becomes -1, no picture, instead of
    // wrapping round to some other value.
    int16_t value = picture < 0 || picture > INT16_MAX ? int16_t(-1) : int16_t(picture);
    if (c->picture == value && c->pictureAlignment == alignment)
        return;
    c->picture = value;
    c->pictureAlignment = alignment;
    cellsChanged(row, col, col);
}

void Grid::setForeColour(int row, int col, GridColourOption colour)
{
    GridCell* c = mutableCell(row, col);
    if (!c || c->foreColour == colour)
        return;
    c->foreColour = colour;
    cellsChanged(row, col, col);
}

void Grid::setBackColour(int row, int col, GridColourOption colour) { setBackColour(row, col, col, colour); }

void Grid::setCellFlag(int row, int col, CellFlag flag, bool on)
{
    GridCell* c = mutableCell(row, col);
    if (!c)
        return;
    // The flags are bit-fields, which no pointer or non-const reference can bind to, so reading
    // and writing each branch on the flag.
    const bool was = flag == CellFlag::Bold ? c->bold : flag == CellFlag::Italic ? c->italic : c->underline;
    if (was == on)
        return;
    if (flag == CellFlag::Bold)
        c->bold = on;
    else if (flag == CellFlag::Italic)
        c->italic = on;
    else
        c->underline = on;
    cellsChanged(row, col, col);
}

void Grid::setBackColour(int row, int firstCol, int lastCol, GridColourOption colour)
{
    if (!validRow(row))
        return;
    // A span partly outside the grid is clipped, not refused: columns -2..1 colour 0..1.
    firstCol = std::max(firstCol, 0);
    lastCol = std::min(lastCol, columnCount() - 1);
    if (firstCol > lastCol)
        return;
    for (int col = firstCol; col <= lastCol; ++col)
        m_rows[size_t(row)].cells[size_t(col)].backColour = colour;
    // One call covers the whole span, and it is sent even if the colours were the same already.
    cellsChanged(row, firstCol, lastCol);
}

void Grid::mergeCells(GridRange range)
{
    if (!validCell(range.top, range.left) || !validCell(range.bottom, range.right) || range.top > range.bottom ||
        range.left > range.right)
        return;
    const auto overlaps = [&](const GridRange& m) {
        // Bounds are inclusive: columns 1..3 and 3..5 overlap in column 3, while 1..2 and 3..5 do
        // not. Both axes must meet.
        return m.left <= range.right && range.left <= m.right && m.top <= range.bottom && range.top <= m.bottom;
    };
    m_merges.erase(std::remove_if(m_merges.begin(), m_merges.end(), overlaps), m_merges.end());
    m_merges.push_back(range);
    for (int row = range.top; row <= range.bottom; ++row)
        cellsChanged(row, range.left, range.right);
}

void Grid::clearMerges()
{
    // The list is emptied before anyone is told, so an observer that asks mergedRange during the
    // calls already gets single cells.
    const std::vector<GridRange> old = std::exchange(m_merges, {});
    for (const GridRange& range : old)
        for (int row = range.top; row <= range.bottom; ++row)
            cellsChanged(row, range.left, range.right);
}

GridRange Grid::mergedRange(int row, int col) const
{
    // The first hit is the only one, since mergeCells removes whatever overlaps a new range.
    for (const GridRange& range : m_merges)
        if (range.contains(row, col))
            return range;
    return {row, col, row, col};
}

void Grid::rowRemovedFromMerges(int row)
{
    std::vector<GridRange> kept;
    for (GridRange range : m_merges) {
        // The range's own left column is always inside it, so this tests the row alone. For a
        // merge over rows 4..6, removing row 5 drops it and removing row 2 moves it to 3..5.
        if (range.contains(row, range.left))
            continue;
        if (range.top > row) {
            --range.top;
            --range.bottom;
        }
        kept.push_back(range);
    }
    m_merges = std::move(kept);
}

void Grid::dropMergesOutside()
{
    // A range that sticks out is dropped whole, not cut down to the grid.
    const auto outside = [&](const GridRange& m) { return m.bottom >= rowCount() || m.right >= columnCount(); };
    m_merges.erase(std::remove_if(m_merges.begin(), m_merges.end(), outside), m_merges.end());
    if (m_outlineColumn >= columnCount())
        m_outlineColumn = -1;
}

void Grid::setOutlineColumn(int col)
{
    // A column outside the grid turns the outline off.
    col = col >= 0 && col < columnCount() ? col : -1;
    if (col == m_outlineColumn)
        return;
    beginReset();
    m_outlineColumn = col;
    endReset();
}

int Grid::outlineLevel(int row) const { return validRow(row) ? m_rows[size_t(row)].outlineLevel : -1; }

void Grid::setOutlineLevel(int row, int level)
{
    if (!validRow(row))
        return;
    // Levels below -1 are stored as -1, not a node.
    m_rows[size_t(row)].outlineLevel = std::max(level, -1);
    if (m_outlineColumn >= 0)
        cellsChanged(row, m_outlineColumn, m_outlineColumn);
}

const std::string& Grid::rowData(int row) const { return validRow(row) ? m_rows[size_t(row)].data : EMPTY_TEXT; }

void Grid::setRowData(int row, std::string_view data)
{
    // Observers are not told, as row data is not part of any cell.
    if (validRow(row))
        m_rows[size_t(row)].data = std::string(data);
}

int Grid::findRow(std::string_view data, Match match, int startRow) const
{
    // Only a negative start skips the fixed rows; starting at 0 searches the heading's row data
    // too.
    if (startRow < 0)
        startRow = m_fixedRows;
    for (int row = startRow; row < rowCount(); ++row) {
        const std::string& d = m_rows[size_t(row)].data;
        if (match == Match::Exact ? d == data : values::equalsNoCase(d, data))
            return row;
    }
    return -1;
}

bool Grid::rowHidden(int row) const { return validRow(row) && m_rows[size_t(row)].hidden; }

void Grid::setRowHidden(int row, bool hidden)
{
    if (!validRow(row) || m_rows[size_t(row)].hidden == hidden)
        return;
    m_rows[size_t(row)].hidden = hidden;
    notify([&](GridObserver& o) { o.gridRowHiddenChanged(row); });
}

std::vector<int> Grid::shownRows() const
{
    std::vector<int> rows;
    for (int row = m_fixedRows; row < rowCount(); ++row)
        if (!m_rows[size_t(row)].hidden)
            rows.push_back(row);
    return rows;
}

std::vector<int> Grid::shownColumns() const
{
    std::vector<int> columns;
    for (int col = 0; col < columnCount(); ++col)
        if (!m_columns[size_t(col)].hidden)
            columns.push_back(col);
    return columns;
}

void Grid::setCurrentRow(int row)
{
    // A fixed or missing row clears the selection here, whereas selectRow leaves it as it was.
    if (!isDataRow(row))
        row = -1;
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    notify([&](GridObserver& o) { o.gridCurrentRowChanged(row); });
}

void Grid::selectRow(int row)
{
    if (!isDataRow(row))
        return;
    setCurrentRow(row);
    // Called separately because setCurrentRow returns early when the row is already current, and
    // it should still scroll into view.
    showRow(row);
}

void Grid::showRow(int row)
{
    if (isDataRow(row))
        notify([&](GridObserver& o) { o.gridShowRow(row); });
}

void Grid::setRedraw(bool on)
{
    if (on == m_redraw)
        return;
    // Observers hear of the effective state, not the switch. During a hold the switch changes
    // silently, and the last releaseRedraw acts on its value.
    const bool was = redraw();
    m_redraw = on;
    if (redraw() != was)
        notify([&](GridObserver& o) { o.gridRedrawChanged(on); });
}

void Grid::holdRedraw()
{
    // Only the first of nested holds is announced, and only if drawing was on.
    if (m_redrawHolds++ == 0 && m_redraw)
        notify([&](GridObserver& o) { o.gridRedrawChanged(false); });
}

void Grid::releaseRedraw()
{
    assert(m_redrawHolds > 0);
    // A release without a hold stops at the assert in debug builds and is ignored otherwise, so
    // the count never goes below zero.
    if (m_redrawHolds > 0 && --m_redrawHolds == 0 && m_redraw)
        notify([&](GridObserver& o) { o.gridRedrawChanged(true); });
}

void Grid::addObserver(GridObserver* observer)
{
    // Null and repeated observers are ignored. The grid does not own them, and notify walks this
    // list directly, so register and unregister outside the callbacks; gridDestroyed is the
    // exception.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void Grid::removeObserver(GridObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

}  // namespace ostrel::core
