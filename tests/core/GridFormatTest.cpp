// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/grid/GridFormat.h"
#include "core/grid/MainGrids.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace ostrel::core;

namespace {

// Checks how a format string becomes grid columns and how the main window's grids are laid out
// from such strings. parseFormatString splits the text at each bar; a leading mark sets the
// alignment, the rest gives the caption, and the length of the field gives the width. The two
// helpers pull out one property of all columns, so a whole layout is compared at once. The
// MainGrids tests then look at the finished grids: headings, fixed and hidden columns, and the
// return to that state by setLayouts.
std::vector<int> widths(const std::vector<GridColumnFormat>& columns)
{
    std::vector<int> out;
    for (const auto& c : columns)
        out.push_back(c.width);
    return out;
}

std::vector<std::string> captions(const std::vector<GridColumnFormat>& columns)
{
    std::vector<std::string> out;
    for (const auto& c : columns)
        out.push_back(c.caption);
    return out;
}

}  // namespace

TEST(GridFormat, MarksAlignAndBlanksSetTheWidth)
{
    // Blanks after a caption only widen the column and are cut from the text, while a leading
    // blank stays, as in " Lead".
    auto columns = parseFormatString("<Left  |>Right|^Mid |Plain   | Lead");
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(captions(columns), (std::vector<std::string>{"Left", "Right", "Mid", "Plain", " Lead"}));
    // The mark counts towards the width: "<Left  " has one mark, four letters and two blanks,
    // which makes 7.
    EXPECT_EQ(widths(columns), (std::vector<int>{7, 6, 5, 8, 5}));
    EXPECT_EQ(columns[0].alignment, GridAlignment::Left);
    EXPECT_EQ(columns[1].alignment, GridAlignment::Right);
    EXPECT_EQ(columns[2].alignment, GridAlignment::Center);
    EXPECT_EQ(columns[3].alignment, GridAlignment::General);
}

TEST(GridFormat, EmptyFieldsAndStrings)
{
    EXPECT_TRUE(parseFormatString("").empty());
    // Two bars make three fields. The outer ones are empty with width 0; the middle one has a mark
    // but no caption, so its width is 1.
    auto columns = parseFormatString("|>|");
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(widths(columns), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(columns[1].alignment, GridAlignment::Right);
    EXPECT_EQ(columns[1].caption, "");
    // Widths count characters, not bytes.
    EXPECT_EQ(parseFormatString("Caf\xC3\xA9 ")[0].width, 5);
}

TEST(GridFormat, MainWindowLayoutsHaveTheirColumnsAndWidths)
{
    // The three lists run in step, one entry for each column of the format.
    struct Case {
        std::string_view format;
        std::vector<int> widths;
        std::vector<std::string> captions;
        std::vector<GridAlignment> alignments;
    };
    using A = GridAlignment;
    // clang-format off
    const Case cases[] = {
        {VISITORS_FORMAT,
         {25, 5, 7, 8, 38, 34, 12, 12, 7, 3, 155},
         {"Site", " Key", "No", "Visit", "DNS", "On Page", "Start Time", "Last Time", "Browser", "Loc", "Referrer"},
         {A::General, A::Center, A::Right, A::Right, A::Left, A::Left, A::Center, A::Center, A::General, A::General,
          A::General}},
        {ALERTS_FORMAT,
         {2, 30, 7, 6, 8, 43, 31, 28, 13, 3, 158},
         {"SN", "Site", "No", "Alert", "Visit", "DNS", "Date/Time", "Page", "Mins On Site", "Loc", "Referrer"},
         {A::General, A::General, A::Right, A::Right, A::Right, A::Left, A::Center, A::General, A::Right, A::General,
          A::General}},
        {SPIDERS_FORMAT,
         {2, 30, 7, 8, 38, 24, 31, 28, 3, 154},
         {"SN", "Site", "No", "Visit", "Spider DNS", "Search Engine", "Date/Time", "Page", "Loc", "Referrer"},
         {A::General, A::General, A::Right, A::Right, A::Left, A::General, A::Center, A::General, A::General,
          A::General}},
        {EXCEPTIONS_FORMAT,
         {2, 30, 7, 7, 35, 199},
         {"SN", "Site", "No", "Number", "Date/Time", " Details"},
         {A::General, A::General, A::Right, A::Right, A::Center, A::General}},
        {PAGES_FORMAT, {5, 31, 15}, {"No", "Page", "Time"}, {A::Right, A::General, A::Center}},
    };
    // clang-format on
    for (const auto& c : cases) {
        auto columns = parseFormatString(c.format);
        EXPECT_EQ(widths(columns), c.widths) << c.format;
        EXPECT_EQ(captions(columns), c.captions) << c.format;
        // The loop below indexes the expected alignments by column, so the test stops here if the
        // counts differ.
        ASSERT_EQ(columns.size(), c.alignments.size());
        for (size_t i = 0; i < columns.size(); ++i)
            EXPECT_EQ(columns[i].alignment, c.alignments[i]) << c.format << " column " << i;
        // The whole string is the fields and their separators, nothing more.
        int total = std::accumulate(c.widths.begin(), c.widths.end(), 0) + int(c.widths.size()) - 1;
        // For PAGES_FORMAT the fields take 5 + 31 + 15 = 51 characters and the two bars make it
        // 53. Comparing with size() works because these strings have one byte for each character.
        EXPECT_EQ(int(c.format.size()), total);
    }
}

TEST(MainGrids, LoadLayoutGivesHeadingsFixedAndHiddenColumns)
{
    MainGrids grids;
    struct Case {
        // A reference, so the checks look at the grids of the object above, which must outlive the
        // table.
        const Grid& grid;
        int columns;
        int fixedColumns;
        std::vector<int> hidden;
    };
    // The visitors grid hides its first column, Site. The next three have SN in front of Site and
    // hide both; the page grid hides none but keeps its first column fixed.
    const Case cases[] = {
        {grids.VsGrid, 11, 0, {0}},
        {grids.logGrid, 11, 0, {0, 1}},
        {grids.spiderGrid, 10, 0, {0, 1}},
        {grids.exGrid, 6, 0, {0, 1}},
        {grids.pageGrid, 3, 1, {}},
    };
    for (const auto& c : cases) {
        // A grid without data still has one row, the headings, and that row is fixed. Code that
        // walks the data must therefore start at fixedRows().
        EXPECT_EQ(c.grid.rowCount(), 1);
        EXPECT_EQ(c.grid.fixedRows(), 1);
        EXPECT_EQ(c.grid.columnCount(), c.columns);
        EXPECT_EQ(c.grid.fixedColumns(), c.fixedColumns);
        std::vector<int> hidden;
        for (int col = 0; col < c.grid.columnCount(); ++col)
            if (c.grid.columnHidden(col))
                hidden.push_back(col);
        EXPECT_EQ(hidden, c.hidden);
    }
    EXPECT_EQ(grids.VsGrid.text(0, 4), "DNS");
    EXPECT_EQ(grids.VsGrid.column(10).width, 155);
    EXPECT_EQ(grids.exGrid.text(0, 5), " Details");
    EXPECT_EQ(grids.pageGrid.column(0).alignment, GridAlignment::Right);

    // The trace grid has no heading row, so it starts with no rows at all, and its first two
    // columns are fixed.
    EXPECT_EQ(grids.TraceGrid.rowCount(), 0);
    EXPECT_EQ(grids.TraceGrid.fixedRows(), 0);
    EXPECT_EQ(grids.TraceGrid.columnCount(), 3);
    EXPECT_EQ(grids.TraceGrid.fixedColumns(), 2);
    EXPECT_EQ(grids.TraceGrid.column(0).width, TRACE_FIXED_COLUMN_WIDTH);
}

TEST(MainGrids, LayingOutAgainEmptiesTheGrids)
{
    MainGrids grids;
    // Each change departs from the fresh layout in its own way: a data row, a hidden column made
    // visible and a row in the grid without headings.
    grids.VsGrid.addRow("1:10.0.0.1");
    grids.VsGrid.setColumnHidden(0, false);
    grids.TraceGrid.addRow();
    grids.setLayouts();
    // The row that is left is the heading; the visitor added above is gone.
    EXPECT_EQ(grids.VsGrid.rowCount(), 1);
    EXPECT_TRUE(grids.VsGrid.columnHidden(0));
    EXPECT_EQ(grids.TraceGrid.rowCount(), 0);
}
