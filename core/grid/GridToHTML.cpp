// SPDX-License-Identifier: GPL-3.0-or-later
// See GridToHTML.h. The mark-up is the one the reports have always had (upper-case tags, a "<P>"
// after every row, the grid's grey heading colours), so mail clients and readers of older reports
// see the same pages.
#include "GridToHTML.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace ostrel::core {

namespace {

// Renders a grid as an HTML table in a file and holds the text helpers this needs. GridToHTMLFile
// writes the page frame and lets writeRows walk the rows; for each cell that opens a merge or
// stands alone, cellLine builds the mark-up from alignmentOf, widthOf and the escaping helpers.
// Text is escaped first and turned into ASCII references last, because the reverse order would
// escape the references themselves. All output goes through one HtmlWriter, whose failure flag
// decides at the end whether the file name or an empty text is returned.
constexpr const char* CRLF = "\r\n";

// The grid's own heading look: grey face, dark border, and a fixed row height.
constexpr const char* HEADING_SHADING = " BGCOLOR=\"#D4D0C8\" BORDERCOLOR=\"#808080\""
                                        " BORDERCOLORLIGHT=\"#808080\" BORDERCOLORDARK=\"#FFFFFF\" HEIGHT=\"25\"";
constexpr const char* TABLE_OPEN =
    "<TABLE BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"3\" VALIGN=\"CENTER\" BGCOLOR=\"#FFFFFF\" "
    "BORDERCOLOR=\"#D4D0C8\" STYLE=\"font-family:   MS Sans Serif, Tahoma; font-size: 8pt; border: 0px solid "
    "#000000; ; border-collapse:collapse\">";
// One outline level's indent; the entity without its semicolon is what the pages have always held.
constexpr const char* OUTLINE_INDENT = "&nbsp&nbsp&nbsp&nbsp";

// The characters of Windows-1252 bytes 0x80..0x9F; U+FFFD where the code page has none.
constexpr char32_t CP1252_HIGH[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Bytes from 0xA0 up have the same number in Windows-1252 and Unicode, so only 0x80 to 0x9F need
// the table: 0x80 gives U+20AC, 0xE9 stays U+00E9.
char32_t fromCp1252(unsigned char byte) { return byte >= 0x80 && byte < 0xA0 ? CP1252_HIGH[byte - 0x80] : byte; }

/// The code point of the UTF-8 sequence at `text[at]` and its length; length 0 when the bytes
/// there are not well-formed UTF-8.
std::pair<char32_t, size_t> decodeUtf8(std::string_view text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
    if (length == 0 || at + length > text.size())
        return {0, 0};
    // The shift leaves the lead byte's payload bits: for length 2 the mask is 0x1F, so C3 A9
    // starts as 3 and the loop makes it (3 << 6) | 0x29 = 0xE9.
    char32_t c = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return {0, 0};
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // Smallest code point that needs each length, indexed by length. It rejects overlong forms: E0
    // 80 80 decodes to 0, below 0x800. The surrogate range is refused as well.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return {0, 0};
    return {c, length};
}

const char* alignmentOf(const Grid& grid, int row, int col)
{
    const GridColumn& column = grid.column(col);
    switch (column.alignment) {
    case GridAlignment::Left:
        return "";
    case GridAlignment::Center:
        return " ALIGN=CENTER";
    case GridAlignment::Right:
        return " ALIGN=RIGHT";
    case GridAlignment::General:
        break;
    }
    switch (column.dataType) {
    case GridDataType::Date:
        return "";
    case GridDataType::Boolean:
        return " ALIGN=CENTER";
    case GridDataType::Text:
        break;
    }
    return IsNumericText(grid.text(row, col)) ? " ALIGN=RIGHT" : "";
}

/// The cell's width as its share of the table, "#" formatted: a share under half a per cent has
/// no digits at all.
std::string widthOf(const Grid& grid, const GridRange& range, int tableWidth)
{
    // Guards the division below; a table without width yields a bare "%".
    if (tableWidth <= 0)
        return "%";
    // A merged cell gets the widths of all the columns it covers: 10 and 20 in a table of 120 give
    // "25%".
    int covered = 0;
    for (int col = range.left; col <= range.right; ++col)
        covered += grid.column(col).width;
    return values::Format(double(covered) / tableWidth * 100.0, "#") + "%";
}

// Writes lines to a file it does not own and remembers the first failure. Callers need not check
// each line, only ok() at the end.
class HtmlWriter {
public:
    explicit HtmlWriter(std::FILE* file) : m_file(file) {}
    void line(std::string_view text)
    {
        // The flag is tested first, so nothing more is written once a write has failed.
        m_ok =
            m_ok && std::fwrite(text.data(), 1, text.size(), m_file) == text.size() && std::fputs(CRLF, m_file) != EOF;
    }
    bool ok() const { return m_ok; }

private:
    std::FILE* m_file;
    bool m_ok = true;
};

std::string cellLine(
    const Grid& grid, int row, int col, const GridRange& range, int tableWidth, const std::string& indent)
{
    const GridCell& cell = grid.cell(row, col);
    const bool heading = row < grid.fixedRows() || col < grid.fixedColumns();
    std::string line = "<TD WIDTH=\"" + widthOf(grid, range, tableWidth) + "\"" + alignmentOf(grid, row, col);
    if (heading)
        line += HEADING_SHADING;
    if (range.right > col)
        line += " COLSPAN=" + std::to_string(range.right - col + 1);
    if (range.bottom > row)
        line += " ROWSPAN=" + std::to_string(range.bottom - row + 1);
    line += '>';

    // Heading rows are bold whatever the cell says; fixed columns get the heading shading but keep
    // their own weight.
    const bool bold = cell.bold || row < grid.fixedRows();
    line += std::string(bold ? "<B>" : "") + (cell.italic ? "<I>" : "") + (cell.underline ? "<U>" : "");

    std::string text = cell.text;
    // Heading rows are left out so that the column's caption survives. A false value becomes empty
    // here and is then shown as "&nbsp;" by HTMLEscape.
    if (grid.column(col).dataType == GridDataType::Boolean && row >= grid.fixedRows())
        text = values::Val(text) != 0 ? "Y" : "";
    // Must come before the link is built, since MakeHTMLLink puts its arguments into the mark-up
    // unchanged.
    text = HTMLEscape(text);
    if (text.starts_with("http://") || text.starts_with("https://"))
        text = MakeHTMLLink(text);
    // Added last: the indent is mark-up that must not be escaped, and in front of the text it
    // would defeat the link test above.
    if (col == grid.outlineColumn())
        text = indent + text;
    line += text;

    line += std::string(bold ? "</B>" : "") + (cell.italic ? "</I>" : "") + (cell.underline ? "</U>" : "");
    return line + "</TD>";
}

void writeRows(HtmlWriter& out, const Grid& grid)
{
    int tableWidth = 0;
    for (int col = 0; col < grid.columnCount(); ++col)
        tableWidth += grid.column(col).width;

    std::string indent;  // of the nearest node row so far
    for (int row = 0; row < grid.rowCount(); ++row) {
        // Runs before the hidden-row test, so a hidden node still sets the indent of the rows
        // after it. Rows with a negative level keep the indent of the last node; level 2 gives two
        // indents.
        if (grid.outlineLevel(row) >= 0) {
            indent.clear();
            for (int level = 0; level < grid.outlineLevel(row); ++level)
                indent += OUTLINE_INDENT;
        }
        if (grid.rowHidden(row))
            continue;
        out.line("<TR>");
        for (int col = 0; col < grid.columnCount(); ++col) {
            if (grid.columnHidden(col) || grid.column(col).width == 0)
                continue;
            const GridRange range = grid.mergedRange(row, col);
            if (range.left < col || range.top < row)
                continue;  // written with the cell that opens the merge
            // Converting the finished line is fine because the tags are ASCII and pass through
            // unchanged.
            out.line(asciiHtml(cellLine(grid, row, col, range, tableWidth, indent)));
        }
        out.line("</TR>");
        out.line("<P>");
    }
}

// Closes the file if an exception leaves GridToHTMLFile; the normal path releases the pointer and
// closes it itself to see the result.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string HTMLEscape(std::string_view text) { return text.empty() ? "&nbsp;" : values::escapeHtml(text); }

// Commas are accepted anywhere and not checked for grouping: "1,234.5" passes, "-5" and "1.2.3" do
// not.
bool IsNumericText(std::string_view text)
{
    int dots = 0;
    for (char c : values::trim(text)) {
        if (c == '.')
            ++dots;
        else if (c != ',' && (c < '0' || c > '9'))
            return false;
    }
    return dots <= 1;
}

std::string MakeHTMLLink(std::string_view target, std::string_view caption)
{
    if (target.empty())
        return {};
    std::string shown = caption.empty() ? std::string(target) : caption == "0" ? "&nbsp;" : std::string(caption);
    return "<a href=\"" + std::string(target) + "\">" + shown + "</a>";
}

// Leaves "<" and "&" alone, so raw text has to be escaped beforehand.
std::string asciiHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            out += char(byte);
            ++at;
            continue;
        }
        auto [c, length] = decodeUtf8(text, at);
        // Only the one byte is taken as Windows-1252, and decoding resumes at the next: a lone
        // 0x80 becomes "&#8364;".
        if (length == 0) {
            c = fromCp1252(byte);
            length = 1;
        }
        out += "&#" + std::to_string(uint32_t(c)) + ";";
        at += length;
    }
    return out;
}

std::string utf8Text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const size_t length = byte < 0x80 ? 1 : decodeUtf8(text, at).second;
        if (length > 0) {
            out.append(text.substr(at, length));
            at += length;
            continue;
        }
        // ASCII was copied above, so c is at least 0x80, and no table entry exceeds 0xFFFD; two or
        // three bytes are therefore enough. 0xE9 becomes C3 A9, 0x80 becomes E2 82 AC.
        const char32_t c = fromCp1252(byte);
        if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
        }
        out += char(0x80 | (c & 0x3F));
        ++at;
    }
    return out;
}

std::string GridToHTMLFile(const Grid& grid, const std::string& fileName, std::string_view title,
    std::string_view subTitle, bool append, bool finish, std::string_view appTitle)
{
    if (!append) {
        // The error code overload keeps a missing file from throwing; whether the file can be
        // written is settled by fopen.
        std::error_code ignored;
        std::filesystem::remove(fileName, ignored);
    }
    // Binary mode, because the lines already end in CR LF and text mode on Windows would add a
    // second CR.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), append ? "ab" : "wb"));
    if (!file)
        return {};
    HtmlWriter out(file.get());
    const auto text = [](std::string_view raw) { return asciiHtml(values::escapeHtml(raw)); };

    if (!append) {
        for (const char* head :
            {"<HTML>", "<HEAD>", "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;charset=windows-1252\">",
                "<META NAME=\"Generator\" CONTENT=\"Ostrel\">"})
            out.line(head);
        out.line("<TITLE>" + text(appTitle) + "</TITLE>");
        for (const char* head : {"</HEAD>", "<BODY>", "", ""})
            out.line(head);
    }
    out.line("<p><font face=\"Arial\"><b>" + text(title) + "</b><br>");
    out.line("");
    out.line(text(subTitle) + "</font><br>");
    out.line("");
    out.line(TABLE_OPEN);
    out.line("");
    writeRows(out, grid);
    out.line("</TABLE>");
    out.line("");
    out.line("");
    if (!append || finish)
        for (const char* end : {"</BODY>", "", "</HTML>", ""})
            out.line(end);

    // Output is buffered, so a full disk may show only at the flush or the close; both results
    // count.
    const bool written = out.ok() && std::fflush(file.get()) == 0 && !std::ferror(file.get());
    // A separate statement, so the file is closed even after a failed write. release() keeps
    // FileCloser from closing it a second time.
    const bool closed = std::fclose(file.release()) == 0;
    return written && closed ? fileName : std::string();
}

}  // namespace ostrel::core
