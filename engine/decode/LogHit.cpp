// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogHit.h"

#include "values/FixedText.h"

#include <array>
#include <charconv>

namespace ostrel::engine {

namespace {

/// Reads a run of ASCII digits that is the whole text; nullopt for anything else.
std::optional<int64_t> digits(std::string_view text, size_t maxDigits)
{
    // The length cap also bounds the result, so value cannot overflow: the callers pass 2 or 4,
    // giving at most 99 or 9999. Signs and blanks fail the digit test below.
    if (text.empty() || text.size() > maxDigits)
        return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

/// The three parts of a text cut at `separator`; nullopt unless there are exactly three.
std::optional<std::array<std::string_view, 3>> threeParts(std::string_view text, char separator)
{
    std::array<std::string_view, 3> parts;
    for (size_t i = 0; i < 2; ++i) {
        const size_t at = text.find(separator);
        if (at == std::string_view::npos)
            return std::nullopt;
        parts[i] = text.substr(0, at);
        text.remove_prefix(at + 1);
    }
    // With two cuts made, another separator in the rest means a fourth part: "1/2/3/4" leaves
    // "3/4" here and is refused.
    if (text.find(separator) != std::string_view::npos)
        return std::nullopt;
    parts[2] = text;
    return parts;
}

// The order matters: readNcsaDateTime takes the index plus one as the month number.
constexpr std::array<std::string_view, 12> MONTHS{
    "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};

}  // namespace

// Only the hit is reset. The scan's columns, fields and time offset stay as they are.
void ClearHit(LogScanState& scan)
{
    // In place: the texts keep their buffers, since every line of a scan empties the hit.
    LogHit& hit = scan.hit;
    hit.HitDate = {};
    hit.HitTime = {};
    for (std::string* text : {&hit.ClientIP, &hit.UserName, &hit.SiteName, &hit.ComputerName, &hit.ServerIP,
             &hit.Method, &hit.Page, &hit.Query, &hit.Version, &hit.UserAgent, &hit.Cookie, &hit.Referrer})
        text->clear();
    for (int32_t* number :
        {&hit.Status, &hit.Win32Status, &hit.BytesSent, &hit.BytesReceived, &hit.TimeTaken, &hit.ServerPort})
        *number = 0;
}

// The fields point into the line's own characters, so the line must outlive every use of
// scan.fields.
void splitFields(std::string_view line, std::string_view separator, LogScanState& scan)
{
    scan.fields.clear();
    const bool trimFields = separator == ",";
    // An empty separator is found at every position without moving begin forward, so the loop
    // below would never end; the whole line becomes one field instead.
    if (separator.empty()) {
        scan.fields.push_back(line);
        return;
    }
    size_t begin = 0;
    while (true) {
        const size_t at = line.find(separator, begin);
        // A separator at the end of the line still yields a last, empty field: "a," gives "a" and
        // "". Column numbers therefore hold even when values are blank.
        const std::string_view field = line.substr(begin, at == std::string_view::npos ? line.npos : at - begin);
        scan.fields.push_back(trimFields ? values::trim(field) : field);
        if (at == std::string_view::npos)
            break;
        begin = at + separator.size();
    }
}

// The returned view points either into the line or into joined, so both must stay unchanged while
// it is in use.
std::string_view JoinAgentFields(const LogScanState& scan, std::string& joined)
{
    const int16_t column = scan.columns.ColUserAgent;
    if (column < 0 || size_t(column) >= scan.fields.size())
        return {};
    const size_t first = size_t(column);
    // The column was checked above, so the subtraction cannot wrap. With the agent in column 9, 13
    // fields leave 3 after it and are joined; 12 leave 2 and the field is returned alone.
    if (scan.fields.size() - first - 1 < 3)
        return scan.fields[first];
    joined.assign(scan.fields[first]);
    for (size_t i = first + 1; i <= first + 3; ++i) {
        joined += ' ';
        joined.append(scan.fields[i]);
    }
    return joined;
}

std::optional<values::Date> readDate(std::string_view field, int16_t type)
{
    const bool monthFirst = type == 1 || type == 3;
    const auto parts = threeParts(values::trim(field), monthFirst ? '/' : '-');
    if (!parts)
        return std::nullopt;
    std::optional<int64_t> year, month, day;
    if (monthFirst) {
        month = digits((*parts)[0], 2);
        day = digits((*parts)[1], 2);
        // The window goes by the length of the text, not its value: "05" becomes 2005 and "30"
        // becomes 1930, but "0005" stays year 5.
        year = digits((*parts)[2], 4);
        // The two-digit year window of the machines these logs come from.
        if (year && (*parts)[2].size() <= 2)
            *year += *year < 30 ? 2000 : 1900;
    } else {
        year = digits((*parts)[0], 4);
        month = digits((*parts)[1], 2);
        day = digits((*parts)[2], 2);
    }
    if (!year || !month || !day)
        return std::nullopt;
    // The digit counts alone would let month 13 through; fromParts decides whether the parts name
    // a date.
    return values::Date::fromParts(int(*year), int(*month), int(*day));
}

std::optional<values::Date> readTime(std::string_view field)
{
    const auto parts = threeParts(values::trim(field), ':');
    if (!parts)
        return std::nullopt;
    const auto hour = digits((*parts)[0], 2);
    const auto minute = digits((*parts)[1], 2);
    // Some servers write fractions of a second: they are not part of the hit's time.
    std::string_view secondText = (*parts)[2];
    // Without a dot, find gives npos and substr keeps the whole text; "07.250" becomes "07".
    secondText = secondText.substr(0, secondText.find('.'));
    const auto second = digits(secondText, 2);
    // A leap second (60) and hour 24 are refused as well.
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    return values::Date::fromTime(int(*hour), int(*minute), int(*second));
}

std::optional<values::Date> readNcsaDateTime(std::string_view field)
{
    // Common Log Format: [dd/Mon/yyyy:hh:mm:ss zone]
    if (field.size() < 13 || field[0] != '[')
        return std::nullopt;
    // At least 12 characters remain after the bracket, so reading index 11 and cutting at 12 stay
    // in range.
    field.remove_prefix(1);
    // The date has a fixed width of 11 characters, so a one-digit day is refused: its colon falls
    // at index 10, not 11.
    const auto parts = threeParts(field.substr(0, 11), '/');
    if (!parts || field[11] != ':')
        return std::nullopt;
    const auto day = digits((*parts)[0], 2);
    const auto year = digits((*parts)[2], 4);
    int month = 0;
    for (size_t i = 0; i < MONTHS.size(); ++i)
        if (values::equalsNoCase((*parts)[1], MONTHS[i]))
            month = int(i) + 1;
    const auto time = readTime(field.substr(12));
    if (!day || !year || month == 0 || !time)
        return std::nullopt;
    const auto date = values::Date::fromParts(int(*year), month, int(*day));
    if (!date)
        return std::nullopt;
    return date->addSeconds(time->seconds());
}

// Only the first five characters count; whatever follows them, such as the bracket, is not
// checked.
std::optional<int64_t> readNcsaZone(std::string_view field)
{
    if (field.size() < 5 || (field[0] != '+' && field[0] != '-'))
        return std::nullopt;
    const auto hours = digits(field.substr(1, 2), 2);
    const auto minutes = digits(field.substr(3, 2), 2);
    if (!hours || !minutes || *hours > 23 || *minutes > 59)
        return std::nullopt;
    // For "-0430" this is 4 * 3600 + 30 * 60 = 16200, returned as -16200. readFields subtracts the
    // result to get from local time to UTC.
    const int64_t seconds = *hours * 3600 + *minutes * 60;
    return field[0] == '-' ? -seconds : seconds;
}

std::optional<int32_t> readNumber(std::string_view field)
{
    field = values::trim(field);
    int32_t value = 0;
    // Parsing stops at the first character that is no digit, so end must reach the field's end:
    // "200x" is refused. A lone "-" or a number beyond 32 bits gives an error, while "-5" is read
    // as a negative number.
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size() || field.empty())
        return std::nullopt;
    return value;
}

}  // namespace ostrel::engine
