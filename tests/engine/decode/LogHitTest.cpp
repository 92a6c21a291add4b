// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/decode/LogHit.h"

#include <gtest/gtest.h>

namespace ostrel::engine {
namespace {

std::string text(std::optional<values::Date> date) { return date ? date->toIsoString() : "none"; }

struct DateCase {
    std::string_view field;
    int16_t type;
    std::string_view expected;
};

TEST(LogHit, DatesReadByLogType)
{
    const DateCase cases[] = {
        {"5/14/03", 1, "2003-05-14 00:00:00"},     // IIS: month, day, two-digit year
        {"05/14/29", 3, "2029-05-14 00:00:00"},    // the window's last year of this century
        {"05/14/30", 1, "1930-05-14 00:00:00"},    // and its first of the last
        {"05/14/2003", 1, "2003-05-14 00:00:00"},  // four digits stand as they are
        {"13/14/03", 1, "none"},                   // month 13
        {"2/30/03", 1, "none"},
        {"2003-05-14", 0, "2003-05-14 00:00:00"},  // W3C, firewall and ISA: year, month, day
        {"2003-13-01", 5, "none"},
        {"2003/05/14", 0, "none"},
        {"", 0, "none"},
        {"x-y-z", 4, "none"},
    };
    for (const DateCase& c : cases)
        EXPECT_EQ(text(readDate(c.field, c.type)), c.expected) << c.field << " type " << c.type;
}

TEST(LogHit, TimesAndNcsaStamps)
{
    EXPECT_EQ(text(readTime("7:55:20")), "1899-12-30 07:55:20");
    EXPECT_EQ(text(readTime("23:59:59.250")), "1899-12-30 23:59:59");
    EXPECT_EQ(text(readTime("24:00:00")), "none");
    EXPECT_EQ(text(readTime("10:02")), "none");
    EXPECT_EQ(text(readNcsaDateTime("[14/May/2003:10:02:03")), "2003-05-14 10:02:03");
    EXPECT_EQ(text(readNcsaDateTime("[14/may/2003:10:02:03")), "2003-05-14 10:02:03");
    EXPECT_EQ(text(readNcsaDateTime("[14/Mai/2003:10:02:03")), "none");
    EXPECT_EQ(text(readNcsaDateTime("[14/May/2003")), "none");
    EXPECT_EQ(text(readNcsaDateTime("14/May/2003:10:02:03")), "none");
    EXPECT_EQ(readNcsaZone("-0500]"), -18000);
    EXPECT_EQ(readNcsaZone("+0530]"), 19800);
    EXPECT_EQ(readNcsaZone("+0000]"), 0);
    EXPECT_EQ(readNcsaZone("0500]"), std::nullopt);
    EXPECT_EQ(readNcsaZone("+05"), std::nullopt);
}

TEST(LogHit, FieldsOfCommaLogsLoseTheirBlanks)
{
    LogScanState scan;
    splitFields("10.0.0.1, -, 5/14/03, , GET, /", ",", scan);
    ASSERT_EQ(scan.fields.size(), 6u);
    EXPECT_EQ(scan.fields[1], "-");
    EXPECT_EQ(scan.fields[3], "");
    EXPECT_EQ(scan.fields[5], "/");
    // Blank-separated logs count every blank, so two in a row make an empty field.
    splitFields("a  b", " ", scan);
    ASSERT_EQ(scan.fields.size(), 3u);
    EXPECT_EQ(scan.fields[1], "");
}

TEST(LogHit, NcsaAgentIsJoinedFromFourFields)
{
    LogScanState scan;
    scan.columns.ColUserAgent = 2;
    std::string buffer;
    splitFields("x y \"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)\"", " ", scan);
    EXPECT_EQ(JoinAgentFields(scan, buffer), "\"Mozilla/4.0 (compatible; MSIE 6.0;");
    // Fewer than three fields after the agent's first: it stays as it was.
    splitFields("x y \"ia_archiver\" z", " ", scan);
    EXPECT_EQ(JoinAgentFields(scan, buffer), "\"ia_archiver\"");
    scan.columns.ColUserAgent = 9;
    EXPECT_EQ(JoinAgentFields(scan, buffer), "");
}

TEST(LogHit, ClearHitEmptiesEveryField)
{
    LogScanState scan;
    scan.hit.Page = "index.htm";
    scan.hit.Status = 404;
    scan.hit.HitTime = values::Date::fromTime(10, 0, 0);
    ClearHit(scan);
    EXPECT_EQ(scan.hit.Page, "");
    EXPECT_EQ(scan.hit.Status, 0);
    EXPECT_TRUE(scan.hit.HitTime.isZero());
}

}  // namespace
}  // namespace ostrel::engine
