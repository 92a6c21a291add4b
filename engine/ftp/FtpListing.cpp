// SPDX-License-Identifier: GPL-3.0-or-later
// LIST lines and listing times; see FtpListing.h.
#include "FtpListing.h"

#include "core/SharedHelpers.h"

#include <array>
#include <cctype>
#include <vector>

namespace ostrel::engine {

namespace {

struct Token {
    std::string_view text;
    size_t end = 0;  ///< offset just after the token in the line
};

std::vector<Token> tokens(std::string_view line, size_t limit)
{
    std::vector<Token> result;
    size_t i = 0;
    while (i < line.size() && result.size() < limit) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            result.push_back({line.substr(start, i - start), i});
    }
    return result;
}

bool allDigits(std::string_view text)
{
    if (text.empty() || text.size() > 18)
        return false;
    for (char c : text) {
        if (!std::isdigit(uint8_t(c)))
            return false;
    }
    return true;
}

int64_t number(std::string_view digits)
{
    int64_t value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

/// 1..12 for an English month abbreviation in any case, 0 otherwise.
int monthNumber(std::string_view text)
{
    static constexpr std::array<std::string_view, 12> NAMES = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (text.size() < 3)
        return 0;
    for (size_t m = 0; m < NAMES.size(); ++m) {
        bool same = true;
        for (size_t i = 0; i < 3; ++i)
            same = same && std::tolower(uint8_t(text[i])) == NAMES[m][i];
        if (same)
            return int(m) + 1;
    }
    return 0;
}

/// The text after the token that ends at `end`, one blank skipped: names may hold blanks.
std::string_view nameAfter(std::string_view line, size_t end)
{
    if (end < line.size())
        ++end;
    return line.substr(std::min(end, line.size()));
}

// 12-17-26  04:51PM  <DIR>  name   or   12-17-2026  16:51  1234  name
std::optional<FtpListEntry> parseDos(std::string_view line)
{
    const auto t = tokens(line, 3);
    if (t.size() < 3 || t[0].text.size() < 8 || t[0].text[2] != '-' || t[0].text[5] != '-' ||
        t[1].text.find(':') == std::string_view::npos)
        return std::nullopt;
    FtpListEntry entry;
    if (t[2].text == "<DIR>")
        entry.isFolder = true;
    else if (allDigits(t[2].text))
        entry.size = number(t[2].text);
    else
        return std::nullopt;
    std::string_view name = nameAfter(line, t[2].end);
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    if (name.empty())
        return std::nullopt;
    entry.name = name;
    entry.timeText = std::string(t[0].text) + "  " + std::string(t[1].text);
    return entry;
}

// -rw-r--r--  1 owner group  1234 Dec 17 16:51 name   (owner or group may be missing)
std::optional<FtpListEntry> parseUnix(std::string_view line)
{
    if (line.size() < 10 || std::string_view("-dlbcps").find(line[0]) == std::string_view::npos)
        return std::nullopt;
    const auto t = tokens(line, 9);
    for (size_t i = 2; i + 2 < t.size(); ++i) {
        if (!monthNumber(t[i].text) || t[i].text.size() != 3 || !allDigits(t[i - 1].text) ||
            !allDigits(t[i + 1].text) || t[i + 1].text.size() > 2)
            continue;
        const std::string_view when = t[i + 2].text;
        if (!allDigits(when) && !(when.size() == 5 && when[2] == ':'))
            continue;
        std::string_view name = nameAfter(line, t[i + 2].end);
        if (line[0] == 'l') {
            if (const size_t arrow = name.find(" -> "); arrow != std::string_view::npos)
                name = name.substr(0, arrow);
        }
        if (name.empty())
            return std::nullopt;
        FtpListEntry entry;
        entry.name = name;
        entry.isFolder = line[0] == 'd';
        entry.size = number(t[i - 1].text);
        entry.timeText = std::string(t[i].text) + " " + std::string(t[i + 1].text) + " " + std::string(when);
        return entry;
    }
    return std::nullopt;
}

/// Year, month and day as a calendar date, an out-of-range month or day carried over.
std::optional<values::Date> dateSerial(int64_t year, int64_t month, int64_t day)
{
    const int64_t months = year * 12 + month - 1;
    const int64_t y = months >= 0 ? months / 12 : (months - 11) / 12;
    const auto first = values::Date::fromParts(int(y), int(months - y * 12 + 1), 1);
    if (!first || day < -100000 || day > 100000)
        return std::nullopt;
    return first->addDays(day - 1);
}

int64_t leadingNumber(std::string_view text)
{
    size_t n = 0;
    while (n < text.size() && n < 9 && std::isdigit(uint8_t(text[n])))
        ++n;
    return number(text.substr(0, n));
}

}  // namespace

std::optional<FtpListEntry> parseListLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    if (!line.empty() && std::isdigit(uint8_t(line[0])))
        return parseDos(line);
    return parseUnix(line);
}

values::Date listingTime(std::string_view timeText, values::Date today)
{
    std::optional<values::Date> date;
    if (timeText.find('-') != std::string_view::npos) {
        // month-day-year; the year is read whole, so a four-digit year is not cut to its century.
        const auto part = [&](size_t at) { return at < timeText.size() ? leadingNumber(timeText.substr(at)) : 0; };
        int64_t year = part(6);
        if (year == 0)
            year = today.year();
        else if (year < 30)
            year += 2000;
        else if (year < 100)
            year += 1900;
        date = dateSerial(year, part(0), part(3));
    } else {
        const auto t = tokens(timeText, 3);
        if (t.size() >= 2 && monthNumber(t[0].text) && allDigits(t[1].text)) {
            const bool hasYear = t.size() == 3 && allDigits(t[2].text) && t[2].text.size() == 4;
            date = dateSerial(hasYear ? number(t[2].text) : today.year(), monthNumber(t[0].text), number(t[1].text));
            // A Unix listing leaves the year out for the last half year: a date that would lie
            // ahead is last year's, or a December file read in January would win for a year.
            if (date && !hasYear && date->dateOnly() > today.dateOnly().addDays(1))
                date = dateSerial(today.year() - 1, monthNumber(t[0].text), number(t[1].text));
        }
    }
    if (!date)
        return values::Date();
    return date->dateOnly().addSeconds(core::TimeFromString(timeText).timeSeconds());
}

bool safeRemoteName(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos)
        return false;
    for (char c : name) {
        if (uint8_t(c) < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

}  // namespace ostrel::engine
