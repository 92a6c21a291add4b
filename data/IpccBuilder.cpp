// SPDX-License-Identifier: GPL-3.0-or-later
// See IpccBuilder.h.
#include "IpccBuilder.h"

#include "core/VisitTables.h"
#include "core/values/FixedText.h"

#include <algorithm>
#include <charconv>

namespace ostrel::data {

namespace {

bool parseNumber(std::string_view text, uint32_t& out)
{
    text = values::trim(text);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "low,high,CC"; the country "??" marks addresses the source has no country for.
bool parseRange(std::string_view line, GeoipRange& range)
{
    const size_t first = line.find(',');
    const size_t second = first == std::string_view::npos ? first : line.find(',', first + 1);
    if (second == std::string_view::npos)
        return false;
    if (!parseNumber(line.substr(0, first), range.low) ||
        !parseNumber(line.substr(first + 1, second - first - 1), range.high) || range.low > range.high)
        return false;
    const std::string_view country = values::trim(line.substr(second + 1));
    if (country == "??") {
        range.country = "  ";
        return true;
    }
    if (country.size() != 2 || !isLetter(country[0]) || !isLetter(country[1]))
        return false;
    range.country = values::toUpper(country);
    return true;
}

std::string describe(const GeoipRange& range)
{
    return std::to_string(range.low) + "," + std::to_string(range.high) + "," + range.country;
}

}  // namespace

GeoipParse parseGeoip(std::istream& in)
{
    GeoipParse result;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string_view text = values::trim(line);
        if (text.empty() || text.front() == '#')
            continue;
        GeoipRange range;
        if (parseRange(text, range))
            result.ranges.push_back(std::move(range));
        else
            result.rejected.push_back("line " + std::to_string(number) + ": " + line);
    }
    return result;
}

std::vector<IpccRecord> ipccRecords(std::vector<GeoipRange> ranges, std::vector<std::string>& dropped)
{
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const GeoipRange& a, const GeoipRange& b) { return a.low < b.low; });
    std::vector<IpccRecord> records;
    records.reserve(ranges.size() * 2);
    // The first address not yet covered; 2^32 once a range reached the top of the space.
    uint64_t nextFree = 0;
    bool gapOpen = false;  // the last record written is a range whose end is not yet followed
    for (const GeoipRange& range : ranges) {
        if (range.low < nextFree) {
            dropped.push_back(describe(range));
            continue;
        }
        if (gapOpen && range.low != nextFree)
            records.push_back({core::VisitTables::ipccKey(uint32_t(nextFree)), "  "});
        records.push_back({core::VisitTables::ipccKey(range.low), range.country});
        nextFree = uint64_t(range.high) + 1;
        gapOpen = nextFree <= UINT32_MAX;
    }
    if (gapOpen)
        records.push_back({core::VisitTables::ipccKey(uint32_t(nextFree)), "  "});
    return records;
}

}  // namespace ostrel::data
