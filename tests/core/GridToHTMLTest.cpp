// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/grid/GridToHTML.h"
#include "core/grid/MainGrids.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace ostrel;
using namespace ostrel::core;
using namespace ostrel::test;

namespace {

// The attributes a shaded heading cell carries after its WIDTH. The leading blank lets the string
// follow directly on the closing quote of the width.
constexpr const char* SHADING = " BGCOLOR=\"#D4D0C8\" BORDERCOLOR=\"#808080\" BORDERCOLORLIGHT=\"#808080\" "
                                "BORDERCOLORDARK=\"#FFFFFF\" HEIGHT=\"25\"";

/// A grid of `columns` columns of width 10 with one heading row and the given data rows.
void fill(Grid& grid, std::initializer_list<const char*> heading, std::vector<std::vector<std::string>> rows)
{
    grid.setColumnCount(int(heading.size()));
    int col = 0;
    for (const char* caption : heading) {
        // Equal widths keep the expected shares simple: two columns have 50% each and three have
        // 33%. Tests that need other shares set the widths again after filling.
        grid.setColumnWidth(col, 10);
        // Left columns are written without an ALIGN attribute. In a General column a text such as
        // "3" would get ALIGN=RIGHT, so tests of alignment change this afterwards.
        grid.setColumnAlignment(col, GridAlignment::Left);
        grid.setText(0, col++, caption);
    }
    for (const auto& cells : rows) {
        const int row = grid.addRow();
        for (size_t c = 0; c < cells.size(); ++c)
            grid.setText(row, int(c), cells[c]);
    }
}

/// The lines of the first table's rows: everything between the table's opening line and "</TABLE>".
std::vector<std::string> tableLines(const std::string& file)
{
    std::vector<std::string> lines;
    const size_t open = file.find("<TABLE");
    // The opening tag of the table is followed by an empty line, and the four characters skipped
    // are its two line ends. The function relies on the text holding a table written this way.
    const size_t start = file.find("\r\n\r\n", open) + 4;
    const size_t end = file.find("</TABLE>", start);
    for (size_t at = start; at < end;) {
        const size_t eol = file.find("\r\n", at);
        lines.push_back(file.substr(at, eol - at));
        // Steps over the two characters of the line end, so the returned lines carry none. The
        // loop stops at "</TABLE>", which itself starts a line.
        at = eol + 2;
    }
    return lines;
}

// Exports the grid to a file in the given folder and returns the file's content. Calls with the
// same name write the same file, and since they do not append, each one replaces the result before
// it. Loops over cases depend on that.
std::string exportOf(const Grid& grid, const TempDir& dir, const std::string& name = "grid.htm")
{
    const std::string file = (dir / name).string();
    // A successful export returns the file name it was given. The check is an EXPECT because the
    // ASSERT macros return without a value and cannot be used in a function that returns one.
    EXPECT_EQ(GridToHTMLFile(grid, file, "Title", "Sub", false, false, "Ostrel"), file);
    return TempDir::read(file);
}

}  // namespace

TEST(GridToHTML, SmallGridIsWrittenWholeWithHeadHeadingAndEnd)
{
    TempDir dir;
    Grid grid;
    fill(grid, {"Name", "Count"}, {{"www", "3"}, {"shop", "12"}});
    const std::string file = exportOf(grid, dir);
    // SHADING is a pointer, not a literal, so it cannot be joined by writing it next to one.
    // Starting with a std::string makes the additions work.
    const std::string heading = std::string("<TD WIDTH=\"50%\"") + SHADING + "><B>";
    // The file is compared byte for byte, with line ends and blank lines. "Title" and "Sub" go
    // above the table, while "Ostrel" appears in the head as generator and as page title. Both
    // columns are 10 of 20 wide, hence 50%.
    const std::string expected =
        "<HTML>\r\n<HEAD>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;charset=windows-1252\">\r\n"
        "<META NAME=\"Generator\" CONTENT=\"Ostrel\">\r\n<TITLE>Ostrel</TITLE>\r\n</HEAD>\r\n<BODY>\r\n\r\n\r\n"
        "<p><font face=\"Arial\"><b>Title</b><br>\r\n\r\nSub</font><br>\r\n\r\n"
        "<TABLE BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"3\" VALIGN=\"CENTER\" BGCOLOR=\"#FFFFFF\" "
        "BORDERCOLOR=\"#D4D0C8\" STYLE=\"font-family:   MS Sans Serif, Tahoma; font-size: 8pt; border: 0px solid "
        "#000000; ; border-collapse:collapse\">\r\n\r\n"
        "<TR>\r\n" +
        heading + "Name</B></TD>\r\n" + heading +
        "Count</B></TD>\r\n"
        "</TR>\r\n<P>\r\n"
        "<TR>\r\n<TD WIDTH=\"50%\">www</TD>\r\n<TD WIDTH=\"50%\">3</TD>\r\n</TR>\r\n<P>\r\n"
        "<TR>\r\n<TD WIDTH=\"50%\">shop</TD>\r\n<TD WIDTH=\"50%\">12</TD>\r\n</TR>\r\n<P>\r\n"
        "</TABLE>\r\n\r\n\r\n</BODY>\r\n\r\n</HTML>\r\n\r\n";
    EXPECT_EQ(file, expected);
}

TEST(GridToHTML, CellsFromOutsideNeverBecomeMarkUp)
{
    struct Case {
        // The cell's content as stored in the grid, and below it what must stand between the TD
        // tags.
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"A&B<C>", "A&amp;B&lt;C&gt;"},
        {"say \"hi\" it's", "say &quot;hi&quot; it&#39;s"},
        {"", "&nbsp;"},
        {"http://x.example/a?b=1&c=2", "<a href=\"http://x.example/a?b=1&amp;c=2\">http://x.example/a?b=1&amp;c=2</a>"},
        {"https://x.example/\"onmouseover=\"alert(1)",
            "<a href=\"https://x.example/&quot;onmouseover=&quot;alert(1)\">https://x.example/&quot;onmouseover=&quot;"
            "alert(1)</a>"},
        {"javascript:alert(1)", "javascript:alert(1)"},
        {"HTTP://upper.example/", "HTTP://upper.example/"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        Grid grid;
        fill(grid, {"Page"}, {{c.text}});
        const auto lines = tableLines(exportOf(grid, dir));
        ASSERT_EQ(lines.size(), 8u) << c.text;
        EXPECT_EQ(lines[5], std::string("<TD WIDTH=\"100%\">") + c.written + "</TD>") << c.text;
    }
    // Title, subtitle and program title are escaped as well: a site name is no mark-up either.
    Grid grid;
    fill(grid, {"Page"}, {});
    const std::string file = (dir / "t.htm").string();
    ASSERT_EQ(GridToHTMLFile(grid, file, "<b>", "R&D \"x\"", false, true, "<i>"), file);
    const std::string text = TempDir::read(file);
    EXPECT_NE(text.find("<TITLE>&lt;i&gt;</TITLE>"), std::string::npos);
    EXPECT_NE(text.find("<b>&lt;b&gt;</b><br>\r\n\r\nR&amp;D &quot;x&quot;</font><br>"), std::string::npos);
}

TEST(GridToHTML, MergedCellsAreWrittenOnceWithTheirSpans)
{
    TempDir dir;
    Grid grid;
    fill(grid, {"Visit", "", "Time"}, {{"a", "b", "c"}, {"d", "e", "f"}});
    // The heading merge swallows the empty second caption. The second merge is two rows by two
    // columns and takes in "b", "c", "e" and "f".
    grid.mergeCells({0, 0, 0, 1});
    grid.mergeCells({1, 1, 2, 2});
    const auto lines = tableLines(exportOf(grid, dir));
    // A merge is written at its top left cell, with that cell's text and the sum of its column
    // widths: 20 of 30 rounds to 67%. The cells it covers are left out, so the last row has only
    // "d", and "c", "e" and "f" do not appear.
    const std::vector<std::string> expected = {
        "<TR>",
        std::string("<TD WIDTH=\"67%\"") + SHADING + " COLSPAN=2><B>Visit</B></TD>",
        std::string("<TD WIDTH=\"33%\"") + SHADING + "><B>Time</B></TD>",
        "</TR>",
        "<P>",
        "<TR>",
        "<TD WIDTH=\"33%\">a</TD>",
        "<TD WIDTH=\"67%\" COLSPAN=2 ROWSPAN=2>b</TD>",
        "</TR>",
        "<P>",
        "<TR>",
        "<TD WIDTH=\"33%\">d</TD>",
        "</TR>",
        "<P>",
    };
    EXPECT_EQ(lines, expected);
}

TEST(GridToHTML, AlignmentFollowsTheColumnAndGeneralColumnsTheirContent)
{
    struct Case {
        GridAlignment alignment;
        GridDataType type;
        const char* text;
        // The attributes expected after WIDTH, with a leading blank, or nothing where the cell
        // gets no alignment.
        const char* attributes;
        const char* written;
    };
    // A fixed alignment wins over the content, as "12" in a Left column shows. In a General column
    // of type Text, numeric text goes right, and the empty text counts as numeric while "-3" does
    // not. Boolean cells are centred and written as "Y" for -1 and as a blank for 0.
    const Case cases[] = {
        {GridAlignment::Left, GridDataType::Text, "12", "", "12"},
        {GridAlignment::Center, GridDataType::Text, "x", " ALIGN=CENTER", "x"},
        {GridAlignment::Right, GridDataType::Text, "x", " ALIGN=RIGHT", "x"},
        {GridAlignment::General, GridDataType::Text, "1,234", " ALIGN=RIGHT", "1,234"},
        {GridAlignment::General, GridDataType::Text, "", " ALIGN=RIGHT", "&nbsp;"},
        {GridAlignment::General, GridDataType::Text, "-3", "", "-3"},
        {GridAlignment::General, GridDataType::Text, "www", "", "www"},
        {GridAlignment::General, GridDataType::Date, "12", "", "12"},
        {GridAlignment::General, GridDataType::Boolean, "-1", " ALIGN=CENTER", "Y"},
        {GridAlignment::General, GridDataType::Boolean, "0", " ALIGN=CENTER", "&nbsp;"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        Grid grid;
        fill(grid, {"Col"}, {{c.text}});
        // Has to follow fill(), which sets the columns to Left.
        grid.setColumnAlignment(0, c.alignment);
        grid.setColumnDataType(0, c.type);
        const auto lines = tableLines(exportOf(grid, dir));
        ASSERT_EQ(lines.size(), 8u) << c.text;
        EXPECT_EQ(lines[5], std::string("<TD WIDTH=\"100%\"") + c.attributes + ">" + c.written + "</TD>") << c.text;
    }
}

TEST(GridToHTML, NumericTextIsDigitsCommasAndOneDot)
{
    // No digit is required: the empty text and commas alone pass, and so do blanks around the
    // number.
    for (const char* yes : {"12.5", "1,234", "", "  7  ", ",,"})
        EXPECT_TRUE(IsNumericText(yes)) << yes;
    // Signs, a second dot, an exponent or letters make the text not numeric. This is why "-3" is
    // not right-aligned in a General column.
    for (const char* no : {"-3", "+3", "1.2.3", "1e5", "12 a"})
        EXPECT_FALSE(IsNumericText(no)) << no;
}

TEST(GridToHTML, HiddenRowsAndColumnsAreLeftOutButCountInTheTableWidth)
{
    TempDir dir;
    Grid grid;
    fill(grid, {"SN", "Site", "Details"}, {{"1", "www", "a"}, {"2", "shop", "b"}});
    grid.setColumnWidth(2, 20);
    // The hidden column keeps its share of the width. The total is 10 + 10 + 20 = 40, so the
    // visible columns get 25% and 50% and do not add up to 100%.
    grid.setColumnHidden(0, true);
    grid.setRowHidden(2, true);
    grid.setBold(1, 2, true);
    grid.setItalic(1, 2, true);
    grid.setUnderline(1, 2, true);
    const auto lines = tableLines(exportOf(grid, dir));
    const std::vector<std::string> expected = {
        "<TR>",
        std::string("<TD WIDTH=\"25%\"") + SHADING + "><B>Site</B></TD>",
        std::string("<TD WIDTH=\"50%\"") + SHADING + "><B>Details</B></TD>",
        "</TR>",
        "<P>",
        "<TR>",
        "<TD WIDTH=\"25%\">www</TD>",
        "<TD WIDTH=\"50%\"><B><I><U>a</B></I></U></TD>",
        "</TR>",
        "<P>",
    };
    EXPECT_EQ(lines, expected);
}

TEST(GridToHTML, OutlineRowsAreIndentedByTheirNodesLevel)
{
    TempDir dir;
    Grid grid;
    fill(grid, {"Tree", "n"}, {{"before", "0"}, {"root", "1"}, {"child", "2"}, {"leaf", "3"}});
    grid.setFixedColumns(0);
    grid.setOutlineColumn(0);
    // The arguments are row and level. Rows 2 and 3 ("root" and "child") become nodes of levels 0
    // and 2, while "before" and "leaf" are no nodes.
    grid.setOutlineLevel(2, 0);
    grid.setOutlineLevel(3, 2);
    const auto lines = tableLines(exportOf(grid, dir));
    EXPECT_EQ(lines[6], "<TD WIDTH=\"50%\">before</TD>");
    EXPECT_EQ(lines[11], "<TD WIDTH=\"50%\">root</TD>");
    EXPECT_EQ(lines[16], "<TD WIDTH=\"50%\">&nbsp&nbsp&nbsp&nbsp&nbsp&nbsp&nbsp&nbspchild</TD>");
    EXPECT_EQ(lines[21], "<TD WIDTH=\"50%\">&nbsp&nbsp&nbsp&nbsp&nbsp&nbsp&nbsp&nbspleaf</TD>");
}

TEST(GridToHTML, TextBeyondAsciiIsWrittenAsCharacterReferences)
{
    struct Case {
        std::string text;
        std::string written;
    };
    // Valid UTF-8 gives one decimal reference per character, also beyond 16 bits: the four bytes
    // of the third case become the single 128512. Bytes that are not valid UTF-8 are read one by
    // one as Windows-1252, so 0x80 is the euro sign, 8364. 0x81 has no character there and becomes
    // 65533, the replacement character. A sequence cut short is treated the same way.
    const Case cases[] = {
        {"caf\xC3\xA9 \xE2\x82\xAC 5", "caf&#233; &#8364; 5"}, {"\xE6\x97\xA5\xE6\x9C\xAC", "&#26085;&#26412;"},
        {"\xF0\x9F\x98\x80", "&#128512;"},
        // Not UTF-8: the log's own Windows-1252 bytes.
        {"Gr\xFC\xDF \x80", "Gr&#252;&#223; &#8364;"}, {"\x81", "&#65533;"}, {"cut \xE2\x82", "cut &#226;&#8218;"},
        {"\xED\xA0\x80", "&#237;&#160;&#8364;"},  // an encoded surrogate is no character
    };
    for (const Case& c : cases)
        EXPECT_EQ(asciiHtml(c.text), c.written) << c.text;

    TempDir dir;
    Grid grid;
    // The export has to convert both captions and data cells, so one of each holds a character
    // beyond ASCII.
    fill(grid, {"caf\xC3\xA9"}, {{"\xE2\x82\xAC"}});
    const auto lines = tableLines(exportOf(grid, dir));
    EXPECT_EQ(lines[1], std::string("<TD WIDTH=\"100%\"") + SHADING + "><B>caf&#233;</B></TD>");
    EXPECT_EQ(lines[5], "<TD WIDTH=\"100%\">&#8364;</TD>");
}

TEST(GridToHTML, WidthsRoundToWholePerCentsAndTinySharesHaveNone)
{
    TempDir dir;
    Grid grid;
    fill(grid, {"a", "b", "c"}, {});
    // The widths add up to 1000. The shares are 0.1%, 29.9% and 70%: the first rounds to nothing
    // and is written as a bare "%", the second rounds up to 30%.
    grid.setColumnWidth(0, 1);
    grid.setColumnWidth(1, 299);
    grid.setColumnWidth(2, 700);
    const auto lines = tableLines(exportOf(grid, dir));
    EXPECT_EQ(lines[1], std::string("<TD WIDTH=\"%\"") + SHADING + "><B>a</B></TD>");
    EXPECT_EQ(lines[2], std::string("<TD WIDTH=\"30%\"") + SHADING + "><B>b</B></TD>");
    EXPECT_EQ(lines[3], std::string("<TD WIDTH=\"70%\"") + SHADING + "><B>c</B></TD>");
}

TEST(GridToHTML, ThreeGridsAppendedGiveTheReportFile)
{
    // The alerts, spiders and exceptions grids as the monitor lays them out, with one row each
    // and the site columns hidden, as for a report of one site.
    TempDir dir;
    // Brings the three grids with their columns already laid out. The WIDTH shares in the file
    // come from those column widths, so a change of the layout also changes the expected report.
    MainGrids grids;
    for (Grid* grid : {&grids.logGrid, &grids.spiderGrid, &grids.exGrid}) {
        grid->setColumnHidden(SITE_NUMBER_COL, true);
        grid->setColumnHidden(SITE_NAME_COL, true);
    }
    const int alert = grids.logGrid.addRow();
    // Cells are addressed by column constants, so the order of this list does not matter. The two
    // site columns are filled although they are hidden, and the page and referrer texts hold
    // characters that must be escaped.
    for (auto [col, text] :
        std::initializer_list<std::pair<int, const char*>>{{SITE_NUMBER_COL, "1"}, {SITE_NAME_COL, "www"},
            {ALERT_COL_NO, "1"}, {ALERT_COL_RULE, "2"}, {ALERT_COL_VISIT, "17"}, {ALERT_COL_DNS, "host.example.net"},
            {ALERT_COL_TIME, "2026-12-16 10:02:03"}, {ALERT_COL_PAGE, "/index.htm?q=<script>"}, {ALERT_COL_MINS, "4"},
            {ALERT_COL_LOC, "de"}, {ALERT_COL_REFERRER, "http://search.example/?q=a&b=\"c\""}})
        grids.logGrid.setText(alert, col, text);
    const int spider = grids.spiderGrid.addRow();
    grids.spiderGrid.setText(spider, SPIDER_COL_NO, "1");
    grids.spiderGrid.setText(spider, SPIDER_COL_DNS, "crawl-1.googlebot.com");
    grids.spiderGrid.setText(spider, SPIDER_COL_ENGINE, "Google");
    const int ex = grids.exGrid.addRow();
    grids.exGrid.setText(ex, EXCEPTION_COL_COUNT, "1");
    grids.exGrid.setText(ex, EXCEPTION_COL_NUMBER, "170");
    grids.exGrid.setText(ex, EXCEPTION_COL_TIME, "2026-12-16 11:00:00");
    grids.exGrid.setText(ex, EXCEPTION_COL_DETAILS, "Touch failed 'Couldn't connect to server'");

    const std::string file = (dir / "www Daily Report.htm").string();
    // The first export starts the file, and the next two pass true for appending, so the order of
    // these calls is the order of the tables in the report.
    ASSERT_EQ(GridToHTMLFile(grids.logGrid, file, "Alerts", "Alerts [1]", false, false, "Ostrel"), file);
    ASSERT_EQ(GridToHTMLFile(grids.spiderGrid, file, "Spiders", "Spiders [1]", true, false, "Ostrel"), file);
    ASSERT_EQ(GridToHTMLFile(grids.exGrid, file, "Exceptions", "Exceptions [1]", true, true, "Ostrel"), file);
    const std::string golden = TempDir::read(std::string(OSTREL_FIXTURES) + "/reports/daily-report.htm");
    // Stops the test if the expected report has no content, so that the comparison below is not
    // made against nothing.
    ASSERT_FALSE(golden.empty());
    // Compares byte for byte. The times in the cells are fixed texts, so they are the same on each
    // run.
    EXPECT_EQ(TempDir::read(file), golden);
}

TEST(GridToHTML, AFileThatCannotBeCreatedGivesAnEmptyName)
{
    TempDir dir;
    Grid grid;
    fill(grid, {"a"}, {{"1"}});
    // The folder "missing" is not created, so the file cannot be opened. The export reports this
    // by returning an empty name, both when starting a file and when appending.
    EXPECT_EQ(GridToHTMLFile(grid, (dir / "missing/grid.htm").string(), "T", "S", false, true, "Ostrel"), "");
    EXPECT_EQ(GridToHTMLFile(grid, (dir / "missing/grid.htm").string(), "T", "S", true, true, "Ostrel"), "");
    // Not appending replaces an earlier file whole.
    const std::string file = (dir / "grid.htm").string();
    // The old content is nothing but "x", so a file that begins with "<HTML>" shows that the
    // report was not written after it.
    dir.write("grid.htm", std::string(100000, 'x'));
    ASSERT_EQ(GridToHTMLFile(grid, file, "T", "S", false, true, "Ostrel"), file);
    EXPECT_TRUE(TempDir::read(file).starts_with("<HTML>\r\n"));
}
