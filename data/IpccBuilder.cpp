// SPDX-License-Identifier: GPL-3.0-or-later
// See IpccBuilder.h.
#include "IpccBuilder.h"

#include "core/visits/VisitTables.h"
#include "tablestore/TBDBF.h"
#include "values/FixedText.h"

#include <algorithm>
#include <charconv>

namespace ostrel::data {

namespace {

// The whole trimmed text must be one unsigned decimal number: a sign, trailing characters or a
// value above 4294967295 fails. On failure out may already have been changed, so callers must look
// at the result first.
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
    // A missing first comma passes npos on, so the single test below covers both commas.
    const size_t second = first == std::string_view::npos ? first : line.find(',', first + 1);
    if (second == std::string_view::npos)
        return false;
    // A range of one address, with low equal to high, is valid.
    if (!parseNumber(line.substr(0, first), range.low) ||
        !parseNumber(line.substr(first + 1, second - first - 1), range.high) || range.low > range.high)
        return false;
    // Takes everything after the second comma, so a line with a fourth column fails the two-letter
    // test below.
    const std::string_view country = values::trim(line.substr(second + 1));
    if (country == "??") {
        // Two blanks fill the Country field and equal what ipccRecords writes for a gap, so both
        // read as no country.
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
    // Counts blank and comment lines too, so the number in a rejected entry is the line's place in
    // the source.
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

// A record holds only where a range starts; it applies up to the next record's start. The end of a
// range must therefore be marked by a blank record unless another range follows directly. Ranges
// 10-19 AA and 30-39 BB give 10 AA, 20 blank, 30 BB and 40 blank.
std::vector<IpccRecord> ipccRecords(std::vector<GeoipRange> ranges, std::vector<std::string>& dropped)
{
    // Stable, so of two ranges with the same start the one given first is kept and the later one
    // is dropped.
    std::stable_sort(
        ranges.begin(), ranges.end(), [](const GeoipRange& a, const GeoipRange& b) { return a.low < b.low; });
    std::vector<IpccRecord> records;
    // At most two records a range: its start and the blank one after its end.
    records.reserve(ranges.size() * 2);
    // The first address not yet covered; 2^32 once a range reached the top of the space.
    uint64_t nextFree = 0;
    bool gapOpen = false;  // the last record written is a range whose end is not yet followed
    for (const GeoipRange& range : ranges) {
        // An overlapping range is dropped whole, also the part beyond the covered addresses: after
        // 10-19, the range 15-25 adds nothing and 20 stays free.
        if (range.low < nextFree) {
            dropped.push_back(describe(range));
            continue;
        }
        if (gapOpen && range.low != nextFree)
            records.push_back({core::VisitTables::ipccKey(uint32_t(nextFree)), "  "});
        records.push_back({core::VisitTables::ipccKey(range.low), range.country});
        // Widened before adding, because 4294967295 + 1 would wrap to 0 in 32 bits and let every
        // later range pass the overlap test.
        nextFree = uint64_t(range.high) + 1;
        gapOpen = nextFree <= UINT32_MAX;
    }
    if (gapOpen)
        records.push_back({core::VisitTables::ipccKey(uint32_t(nextFree)), "  "});
    return records;
}

namespace {

values::Error tableFailure(const std::string& what, int status)
{
    return {status, what + " (status " + std::to_string(status) + ")"};
}

// Gives the number of records, or the first error met. The table is closed before returning, so
// that writeIpcc can then move its file.
values::Result<size_t> fillTable(const std::string& folder, const std::vector<IpccRecord>& records)
{
    tablestore::TBDBF table;
    // Init reports failure with 0, while Create, Insert and Commit below report success with 0.
    if (table.Init() == 0)
        return values::Error{values::ERR_BAD_CALL, "the table engine did not start"};
    table.setDDFPath(folder);
    table.setTableName(core::VisitTables::IPCC.TableName);
    table.ContainsRecordNoField = core::VisitTables::IPCC.ContainsRecordNoField;
    std::vector<std::string> fields = core::VisitTables::IPCC.FieldsList();
    std::vector<std::string> keys = core::VisitTables::IPCC.KeyList();
    values::Result<size_t> result = records.size();
    if (const int created = table.Create(fields, keys, true); created != 0) {
        result = tableFailure("cannot create the table IPCC", created);
    } else {
        for (const IpccRecord& record : records) {
            table.Clear();
            table.setFieldValue("IP", record.IP);
            table.setFieldValue("Country", record.Country);
            if (const int inserted = table.Insert(); inserted != 0) {
                result = tableFailure("cannot add the range starting at " + record.IP, inserted);
                break;
            }
        }
        // The commit runs even after a failed insert, but its status never replaces that earlier
        // error.
        if (const int committed = table.Commit(); result && committed != 0)
            result = tableFailure("cannot write the table IPCC", committed);
    }
    table.CloseRecordSet();
    table.Shutdown();
    return result;
}

}  // namespace

// Builds the table in a folder of its own and moves it in only when complete, so a failed build
// leaves the present table as it was.
values::Result<size_t> writeIpcc(const std::filesystem::path& dataFolder, const std::vector<IpccRecord>& records)
{
    namespace fs = std::filesystem;
    const fs::path building = dataFolder / "IPCC.building";
    const std::string fileName = std::string(core::VisitTables::IPCC.TableName) + ".DBF";
    std::error_code ec;
    // Clears what a failed run left behind, so Create starts in an empty folder.
    fs::remove_all(building, ec);
    // A false result without an error means that the folder exists already, which is fine.
    if (!fs::create_directories(building, ec) && ec)
        return values::Error{values::ERR_PATH_ACCESS, "cannot make " + building.string() + ": " + ec.message()};

    values::Result<size_t> written = fillTable(building.string() + "/", records);
    if (written) {
        // The building folder lies inside the data folder, so this is normally a plain rename that
        // replaces the old file without copying.
        fs::rename(building / fileName, dataFolder / fileName, ec);
        if (ec)
            written = values::Error{values::ERR_PATH_ACCESS, "cannot move the new table in: " + ec.message()};
    }
    // After a failure the folder is kept with its error log until the next run removes it.
    if (written)
        fs::remove_all(building, ec);  // its lock file and error log; the table is in place
    return written;
}

}  // namespace ostrel::data
