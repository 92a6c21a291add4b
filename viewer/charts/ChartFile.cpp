// SPDX-License-Identifier: GPL-3.0-or-later
// The chart file and the CSV of the data table; see ChartFile.h for the format.
#include "ChartFile.h"

#include "platform/AtomicFile.h"
#include "values/VbConversions.h"

#include <array>
#include <charconv>

namespace ostrel::viewer {

namespace {

// Turns a chart with its choice and table rows into lines of text and back, and makes a table's
// CSV and a file name from a caption. Saving runs from a filled contents struct through the
// writer, which escapes text so that a separator or line break inside a label cannot be taken for
// structure. Loading cuts the text into lines, checks the format line first, then hands each later
// line to a reader that adds to one growing contents struct. Line order matters there, since a
// point joins the series read last. The first line that cannot be read ends the load with its
// number.
constexpr std::string_view MAGIC = "OstrelChart";
constexpr int VERSION = 1;

// These names are the spelling stored in files, used for both writing and reading, so renaming one
// makes existing files with that name unreadable. A new kind needs an entry here.
constexpr std::array<std::pair<SeriesKind, std::string_view>, 4> KIND_NAMES{{
    {SeriesKind::Bar, "Bar"},
    {SeriesKind::HorizontalBar, "HorizontalBar"},
    {SeriesKind::Pie, "Pie"},
    {SeriesKind::Line, "Line"},
}};
constexpr std::array<std::pair<MarksStyle, std::string_view>, 3> MARKS_NAMES{{
    {MarksStyle::Value, "Value"},
    {MarksStyle::LabelPercent, "LabelPercent"},
    {MarksStyle::Percent, "Percent"},
}};

template <class Enum, size_t N>
std::string_view nameOf(const std::array<std::pair<Enum, std::string_view>, N>& names, Enum value)
{
    // A linear search suits tables of three or four entries. A value without an entry is written
    // under the first name, so the line still loads, but as that first kind.
    for (const auto& [e, name] : names) {
        if (e == value)
            return name;
    }
    return names.front().second;
}
// The inverse of nameOf, but strict: the match is case-sensitive and an unknown name gives
// nullopt, which readLine turns into an error for the line.
template <class Enum, size_t N>
std::optional<Enum> valueOf(const std::array<std::pair<Enum, std::string_view>, N>& names, std::string_view text)
{
    for (const auto& [e, name] : names) {
        if (name == text)
            return e;
    }
    return std::nullopt;
}

std::string escape(std::string_view text)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // The unsigned copy matters where char is signed: UTF-8 bytes from 0x80 up would be
        // negative there, pass the "< 0x20" test and be escaped needlessly.
        const auto byte = static_cast<unsigned char>(c);
        // "%" must be escaped as well as "|", or a literal "%41" in a label would come back as
        // "A". For example "50%|a" becomes "50%25%7Ca". "=" needs no escape, because the parser
        // splits a line at its first "=" only.
        if (c == '%' || c == '|' || byte < 0x20 || byte == 0x7F) {
            out += '%';
            out += HEX[byte >> 4];
            out += HEX[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> unescape(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        unsigned value = 0;
        // Both digits must lie inside the text: for "%4" the size is 2 and i + 2 is 2, so it is
        // refused before from_chars could read past the end.
        if (i + 2 >= text.size())
            return std::nullopt;
        const auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        // Checking the end as well as the error code refuses "%4G", where from_chars succeeds but
        // stops after the "4".
        if (ec != std::errc() || end != text.data() + i + 3)
            return std::nullopt;
        out += char(value);
        // Skips the two digits; the loop's own increment passes the "%".
        i += 2;
    }
    return out;
}

// Splits at raw bars and keeps empty fields: "a||b" gives three parts, and an empty value gives
// one empty part. The parts are views into the caller's text and are still escaped.
std::vector<std::string_view> fields(std::string_view value)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t bar = value.find('|'); bar != std::string_view::npos; bar = value.find('|', start)) {
        parts.push_back(value.substr(start, bar - start));
        start = bar + 1;
    }
    parts.push_back(value.substr(start));
    return parts;
}

// Escapes the cells itself, so callers pass plain text; escaping beforehand would leave visible
// "%25" sequences after a load.
std::string joined(const std::vector<std::string>& cells)
{
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += '|';
        line += escape(cells[i]);
    }
    return line;
}

// to_chars without a precision writes the shortest text that reads back as the same double, with a
// "." whatever the locale. That text fits in 32 characters.
std::string number(double value)
{
    std::array<char, 32> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return ec == std::errc() ? std::string(buffer.data(), end) : "0";
}

// Accepts only a number that fills the whole text and fits T: empty text, "12x", a leading space,
// or 40000 for an int16_t all fail. On failure out may already be changed, as "12x" stores 12
// first, so callers drop it.
template <class T>
bool parseNumber(std::string_view text, T& out)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

values::Error badLine(int line, std::string_view why)
{
    return {values::ERR_BAD_CALL, "Not a chart file: line " + std::to_string(line) + ": " + std::string(why)};
}

/// Reads one "name=value" line into the contents; the reason when it cannot.
std::optional<std::string> readLine(std::string_view name, std::string_view raw, ChartFileContents& c)
{
    // These names hold several fields, so the value is split before it is unescaped. The other way
    // round, a "%7C" inside a label would become a bar and be split there.
    if (name == "Series" || name == "Point" || name == "Row") {
        std::vector<std::string> parts;
        for (std::string_view part : fields(raw)) {
            std::optional<std::string> text = unescape(part);
            if (!text)
                return "bad escape";
            parts.push_back(std::move(*text));
        }
        if (name == "Row") {
            c.rows.push_back(std::move(parts));
            return std::nullopt;
        }
        if (name == "Point") {
            ChartPoint point;
            // A point needs a series before it and exactly three fields; the colour field is
            // present even when it is empty.
            if (c.chart.series.empty() || parts.size() != 3 || !parseNumber(parts[0], point.value))
                return "bad point";
            point.label = parts[1];
            // An empty field leaves the colour unset, which is not the same as 0, a stored black.
            if (!parts[2].empty()) {
                ChartColour colour = 0;
                if (!parseNumber(parts[2], colour))
                    return "bad colour";
                point.colour = colour;
            }
            c.chart.series.back().points.push_back(std::move(point));
            return std::nullopt;
        }
        ChartSeries series;
        if (parts.size() != 7)
            return "bad series";
        const std::optional<SeriesKind> kind = valueOf(KIND_NAMES, parts[1]);
        const std::optional<MarksStyle> marks = valueOf(MARKS_NAMES, parts[6]);
        if (!kind || !marks || !parseNumber(parts[2], series.colour) || !parseNumber(parts[4], series.firstPoint))
            return "bad series";
        series.name = parts[0];
        series.kind = *kind;
        series.title = parts[3];
        series.marksVisible = parts[5] == "True";
        series.marks = *marks;
        // From here on the Point lines go to this series, until the next Series line.
        c.chart.series.push_back(std::move(series));
        return std::nullopt;
    }

    std::optional<std::string> value = unescape(raw);
    if (!value)
        return "bad escape";
    // Keeps the day alone, matching the writer, which stores no time of day.
    auto date = [&](values::Date& out) -> std::optional<std::string> {
        const std::optional<values::Date> parsed = values::Date::parseIso(*value);
        if (!parsed)
            return "bad date";
        out = parsed->dateOnly();
        return std::nullopt;
    };
    auto small = [&](int16_t& out) -> std::optional<std::string> {
        if (!parseNumber(*value, out))
            return "bad number";
        return std::nullopt;
    };
    // Single values overwrite what an earlier line of the same name set, while Header lines add up
    // in file order.
    if (name == "Site")
        c.site = *value;
    else if (name == "Caption")
        c.choice.ChartCaption = *value;
    else if (name == "ChartType")
        return small(c.choice.ChartType);
    else if (name == "AlertNo")
        return small(c.choice.ChartAlertNo);
    else if (name == "ExNumber")
        return small(c.choice.ChartExNumber);
    else if (name == "From")
        return date(c.choice.FromDate);
    else if (name == "To")
        return date(c.choice.ToDate);
    else if (name == "GroupBy")
        return small(c.choice.GroupBy);
    else if (name == "ExcludeWeekend")
        c.choice.ExcludeWeekend = *value == "True";
    else if (name == "Header")
        c.chart.header.push_back(*value);
    else if (name == "Footer")
        c.chart.footer = *value;
    else if (name == "PointsPerPage") {
        if (!parseNumber(*value, c.chart.pointsPerPage))
            return "bad number";
    } else if (name == "Columns")
        c.columns = *value;
    // Reached by stored values and by unknown names alike, which is how unknown lines are skipped.
    // Their escapes have still been checked above.
    return std::nullopt;
}

}  // namespace

// Compares the same fields of the choice that the file stores. A field added to the format belongs
// here too, as well as in writeChartFile and readLine.
bool ChartFileContents::operator==(const ChartFileContents& other) const
{
    const ChartChoice& a = choice;
    const ChartChoice& b = other.choice;
    return site == other.site && a.FromDate == b.FromDate && a.ToDate == b.ToDate && a.GroupBy == b.GroupBy &&
        a.ExcludeWeekend == b.ExcludeWeekend && a.ChartType == b.ChartType && a.ChartCaption == b.ChartCaption &&
        a.ChartAlertNo == b.ChartAlertNo && a.ChartExNumber == b.ChartExNumber && chart == other.chart &&
        columns == other.columns && rows == other.rows;
}

ChartFileContents chartContents(
    std::string_view site, const ChartChoice& choice, const ChartData& chart, const core::Grid& grid)
{
    ChartFileContents c;
    c.site = std::string(site);
    c.choice = choice;
    c.chart = chart;
    for (int col = 0; col < grid.columnCount(); ++col) {
        if (col > 0)
            c.columns += '|';
        const core::GridAlignment alignment = grid.column(col).alignment;
        // The mark goes before the heading and left alignment has none: a left "Day" and a right
        // "Count" give "Day|>Count".
        c.columns += alignment == core::GridAlignment::Right ? ">"
            : alignment == core::GridAlignment::Center       ? "^"
                                                             : "";
        // Row 0 holds headings only when the grid has fixed rows; otherwise the column contributes
        // its alignment mark alone.
        c.columns += grid.rowCount() > 0 && grid.fixedRows() > 0 ? grid.text(0, col) : std::string();
    }
    for (int row : grid.shownRows()) {
        std::vector<std::string> cells;
        for (int col = 0; col < grid.columnCount(); ++col)
            cells.push_back(grid.text(row, col));
        c.rows.push_back(std::move(cells));
    }
    return c;
}

std::string writeChartFile(const ChartFileContents& c)
{
    std::string out;
    // Writes the value as it is, so free text must go through escape or joined first; a raw line
    // break would start a new line of the file.
    auto line = [&](std::string_view name, std::string_view value) {
        out.append(name).append("=").append(value).append("\n");
    };
    line(MAGIC, std::to_string(VERSION));
    line("Site", escape(c.site));
    line("Caption", escape(c.choice.ChartCaption));
    line("ChartType", std::to_string(c.choice.ChartType));
    line("AlertNo", std::to_string(c.choice.ChartAlertNo));
    line("ExNumber", std::to_string(c.choice.ChartExNumber));
    line("From", values::Format(c.choice.FromDate, "yyyy-mm-dd"));
    line("To", values::Format(c.choice.ToDate, "yyyy-mm-dd"));
    line("GroupBy", std::to_string(c.choice.GroupBy));
    line("ExcludeWeekend", c.choice.ExcludeWeekend ? "True" : "False");
    for (const std::string& header : c.chart.header)
        line("Header", escape(header));
    line("Footer", escape(c.chart.footer));
    line("PointsPerPage", std::to_string(c.chart.pointsPerPage));
    for (const ChartSeries& s : c.chart.series) {
        line("Series",
            joined({s.name, std::string(nameOf(KIND_NAMES, s.kind)), std::to_string(s.colour), s.title,
                std::to_string(s.firstPoint), s.marksVisible ? "True" : "False",
                std::string(nameOf(MARKS_NAMES, s.marks))}));
        // A point of 2.5 labelled "A|B" with no colour becomes "Point=2.5|A%7CB|". The closing bar
        // keeps the third field that readLine asks for.
        for (const ChartPoint& p : s.points)
            line("Point", joined({number(p.value), p.label, p.colour ? std::to_string(*p.colour) : std::string()}));
    }
    // The bars between columns are escaped too, so the format string travels as one value and is
    // restored by a single unescape.
    line("Columns", escape(c.columns));
    for (const std::vector<std::string>& row : c.rows)
        line("Row", joined(row));
    return out;
}

values::Result<ChartFileContents> parseChartFile(std::string_view text)
{
    ChartFileContents c;
    // A file without a Caption line must load with an empty caption, not with one that a new
    // ChartChoice may start with.
    c.choice.ChartCaption.clear();
    int lineNo = 0;
    bool first = true;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line feed is taken whole, and the emptied text then ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Some editors put a UTF-8 byte order mark at the start; left in place, it would make the
        // format name fail to match.
        if (first && line.starts_with("\xEF\xBB\xBF"))
            line.remove_prefix(3);
        // Blank lines are skipped but already counted, so error messages keep the line numbers an
        // editor shows.
        if (line.empty())
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return badLine(lineNo, "no \"=\"");
        const std::string_view name = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        // The first line that is not blank must be the format line. Nothing is stored before it
        // has passed, and any version other than VERSION is refused.
        if (first) {
            int version = 0;
            if (name != MAGIC || !parseNumber(value, version))
                return badLine(lineNo, "not a chart file");
            if (version != VERSION)
                return badLine(lineNo, "version " + std::string(value) + " is not known");
            first = false;
            continue;
        }
        if (std::optional<std::string> why = readLine(name, value, c))
            return badLine(lineNo, *why);
    }
    if (first)
        return badLine(lineNo, "empty");
    return c;
}

values::Result<void> saveChartFile(const std::filesystem::path& file, const ChartFileContents& contents)
{
    return platform::writeFileAtomically(file, writeChartFile(contents));
}

values::Result<ChartFileContents> loadChartFile(const std::filesystem::path& file)
{
    values::Result<std::optional<std::string>> bytes = platform::readWholeFile(file);
    if (!bytes)
        return bytes.error();
    // A successful read can still hold no text, which is reported here as a missing file. An
    // existing but empty file goes on to the parser and fails there.
    if (!bytes->has_value())
        return values::Error{values::ERR_FILE_NOT_FOUND, "File not found: " + file.string()};
    return parseChartFile(**bytes);
}

std::string tableCsv(const core::Grid& grid)
{
    auto field = [](std::string text) {
        // The numeric test leaves a value such as -5 a number in the spreadsheet, while "=A1"
        // becomes "'=A1".
        if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos &&
            !values::IsNumeric(text))
            text.insert(0, "'");
        // Tested after the apostrophe is added, so that it ends up inside the quotes: "=A1,B1" is
        // written as "'=A1,B1" with its quotes. Quotes within a field are doubled.
        if (text.find_first_of(",\"\r\n") == std::string::npos)
            return text;
        std::string quoted = "\"";
        for (const char c : text) {
            if (c == '"')
                quoted += '"';
            quoted += c;
        }
        return quoted + "\"";
    };
    std::string out;
    auto addRow = [&](int row) {
        for (int col = 0; col < grid.columnCount(); ++col) {
            if (col > 0)
                out += ',';
            out += field(grid.text(row, col));
        }
        out += "\r\n";
    };
    if (grid.fixedRows() > 0 && grid.rowCount() > 0)
        addRow(0);
    for (int row : grid.shownRows())
        addRow(row);
    return out;
}

std::string safeFileName(std::string_view caption)
{
    std::string name;
    for (const char c : caption) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are kept, so UTF-8 letters survive whole.
        const bool refused =
            byte < 0x20 || byte == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
        name += refused ? '_' : c;
    }
    // Spaces are trimmed with the dots, at both ends: ".. a/b. " first becomes ".. a_b. " and then
    // "a_b". A caption of dots and spaces alone leaves nothing and gets the fallback name.
    const size_t firstKept = name.find_first_not_of(". ");
    name = firstKept == std::string::npos ? std::string() : name.substr(firstKept);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        name.pop_back();
    return name.empty() ? "Chart" : name;
}

}  // namespace ostrel::viewer
