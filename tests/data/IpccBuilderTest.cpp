// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/IpccBuilder.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ostrel::data;

namespace {

// Checks the two pure steps that make country records from text: parseGeoip reads
// "low,high,country" lines into ranges and collects the lines it refuses, and ipccRecords turns
// ranges into records that hold only a start address and a country. As a record has no end, it
// holds until the next one starts, so gaps need blank records.
GeoipParse parse(const std::string& text)
{
    std::istringstream in(text);
    return parseGeoip(in);
}

}  // namespace

TEST(IpccBuilder, ReadsRangesAndRejectsMalformedLinesWithTheirNumbers)
{
    const GeoipParse result = parse("# comment\n"
                                    "\n"
                                    "16777216,16777471,AU\r\n"
                                    "16777472,16778239,cn\n"
                                    "15726992,15726999,??\n"
                                    "1,2\n"
                                    "5,4,DE\n"
                                    "x,9,DE\n"
                                    "10,11,DEU\n"
                                    "4294967296,4294967297,US\n");
    ASSERT_EQ(result.ranges.size(), 3u);
    EXPECT_EQ(result.ranges[0].low, 16777216u);
    EXPECT_EQ(result.ranges[0].high, 16777471u);
    EXPECT_EQ(result.ranges[0].country, "AU");
    EXPECT_EQ(result.ranges[1].country, "CN");
    EXPECT_EQ(result.ranges[2].country, "  ");  // the source's "no country"
    EXPECT_EQ(result.rejected,
        (std::vector<std::string>{"line 6: 1,2", "line 7: 5,4,DE", "line 8: x,9,DE", "line 9: 10,11,DEU",
            "line 10: 4294967296,4294967297,US"}));
}

TEST(IpccBuilder, RangeStartsWithABlankRecordAtEveryGap)
{
    // 1.0.0.0-1.0.0.255 AU, 1.0.1.0-1.0.1.255 CN (adjacent), gap, 1.0.4.0-1.0.7.255 JP, gap to the end.
    std::vector<GeoipRange> ranges{
        {0x01000400, 0x010007FF, "JP"},
        {0x01000000, 0x010000FF, "AU"},
        {0x01000100, 0x010001FF, "CN"},
    };
    std::vector<std::string> dropped;
    // CN ends at 0x010001FF, so the blank record starts one higher, at 001000002000; AU touches CN
    // and needs none.
    EXPECT_EQ(ipccRecords(ranges, dropped),
        (std::vector<IpccRecord>{
            {"001000000000", "AU"},
            {"001000001000", "CN"},
            {"001000002000", "  "},
            {"001000004000", "JP"},
            {"001000008000", "  "},
        }));
    EXPECT_TRUE(dropped.empty());
}

TEST(IpccBuilder, RangeReachingTheTopNeedsNoClosingRecordAndOverlapsAreDropped)
{
    std::vector<GeoipRange> ranges{
        {0, 9, "AA"},
        {5, 20, "BB"},  // overlaps the first
        {10, 0xFFFFFFFF, "CC"},
    };
    std::vector<std::string> dropped;
    // BB starts at 5, inside 0 to 9, and is dropped whole. CC then follows AA directly, and no
    // address is left above it.
    EXPECT_EQ(ipccRecords(ranges, dropped),
        (std::vector<IpccRecord>{
            {"000000000000", "AA"},
            {"000000000010", "CC"},
        }));
    EXPECT_EQ(dropped, (std::vector<std::string>{"5,20,BB"}));
}
