// SPDX-License-Identifier: GPL-3.0-or-later
// IpccBuilder: turns the IPv4 country ranges of Debian's tor-geoipdb (/usr/share/tor/geoip, one
// range a line: "low,high,CC" with the addresses as 32-bit numbers, "#" comments) into the
// supplied country range table IPCC that the monitor searches. The table keeps only range starts,
// and a range runs up to the next record, so every gap between ranges gets a record with a blank
// country of its own. Runs at set-up time on the machine that builds the system; the monitor
// only ever reads the result.
#pragma once

#include "values/Result.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

namespace ostrel::data {

struct GeoipRange {
    uint32_t low = 0;
    uint32_t high = 0;
    std::string country;  // two letters; blank when the source does not know ("??")
};

/// One record of IPCC: the first address of a range as twelve digits, and its country.
struct IpccRecord {
    std::string IP;
    std::string Country;
    bool operator==(const IpccRecord&) const = default;
};

struct GeoipParse {
    std::vector<GeoipRange> ranges;
    /// Lines that are neither comments nor ranges, with their numbers, for the builder's report.
    std::vector<std::string> rejected;
};

/// Reads the ranges of a geoip file. A line that is not "number,number,two letters" with
/// low <= high is rejected with its number; the others go on.
GeoipParse parseGeoip(std::istream& in);

/// The records of the ranges: one per range start, and a blank one at the first address after
/// each range that the next range does not start at once. Ranges are sorted first; a range that
/// overlaps the one before it is dropped and its text added to `dropped`.
std::vector<IpccRecord> ipccRecords(std::vector<GeoipRange> ranges, std::vector<std::string>& dropped);

/// Writes the records as the table IPCC into `dataFolder`, replacing an older one. The table is
/// made in a folder of its own beside it and moved in when complete, so an interrupted build never
/// leaves half a table. Returns the number of records, or the failure (the table store's status
/// and DBERROR.LOG of the building folder tell more).
values::Result<size_t> writeIpcc(const std::filesystem::path& dataFolder, const std::vector<IpccRecord>& records);

}  // namespace ostrel::data
