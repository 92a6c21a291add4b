// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/visits/VisitTables.h"

#include <gtest/gtest.h>

using namespace ostrel::core;

TEST(VisitTables, KeyPartsAreCutAndPaddedToTheirFieldWidths)
{
    EXPECT_EQ(VisitTables::ipKey("10.1.2.3"), "10.1.2.3" + std::string(37, ' '));
    // The longest textual IPv6 address, with an IPv4 tail, fits whole.
    EXPECT_EQ(VisitTables::ipKey("ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255"),
        "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255");
    EXPECT_EQ(VisitTables::siteKey("A site with a long name"), "A site with a long n");
    EXPECT_EQ(VisitTables::siteKey(""), std::string(20, ' '));
    EXPECT_EQ(VisitTables::referrerKey("http://example.com").size(), 50u);
}

// Padding each octet to three digits makes text order the same as numeric order: 0xC0A8FF0A splits
// into 192, 168, 255 and 10, and the last is written 010.
TEST(VisitTables, CountryKeyIsFourOctetsOfThreeDigits)
{
    EXPECT_EQ(VisitTables::ipccKey(0), "000000000000");
    EXPECT_EQ(VisitTables::ipccKey(0x01020304), "001002003004");
    EXPECT_EQ(VisitTables::ipccKey(0xC0A8FF0A), "192168255010");
    EXPECT_EQ(VisitTables::ipccKey(0xFFFFFFFF), "255255255255");
}

TEST(VisitTables, OnlyDottedFourPartAddressesParse)
{
    struct Case {
        const char* text;
        std::optional<uint32_t> address;
    };
    // A part is one to three decimal digits with a value up to 255. Leading zeros do not mean
    // octal, so 010 is ten, but 0001 is refused for its length.
    const Case cases[] = {
        {"1.2.3.4", 0x01020304},
        {"255.255.255.255", 0xFFFFFFFF},
        {"0.0.0.0", 0},
        {"010.001.000.009", 0x0A010009},
        {" 10.0.0.1   ", 0x0A000001},  // as it stands padded in a key field
        {"1.2.3", std::nullopt},
        {"1.2.3.", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"a.b.c.d", std::nullopt},
        {"1234.1.1.1", std::nullopt},
        {"0001.1.1.1", std::nullopt},
        {"256.1.1.1", std::nullopt},
        {"1.2.3.-4", std::nullopt},
        {"1..3.4", std::nullopt},
        {"2001:db8::1", std::nullopt},
        {"::ffff:1.2.3.4", std::nullopt},
        {"crawl.example.com", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisitTables::parseIPv4(c.text), c.address) << '"' << c.text << '"';
}

TEST(VisitTables, SevenCreatedTablesInCreationOrderAllNumberTheirRecords)
{
    std::vector<std::string_view> names;
    for (const VisitTableDef* table : VisitTables::created()) {
        names.push_back(table->TableName);
        EXPECT_TRUE(table->ContainsRecordNoField) << table->TableName;
        EXPECT_EQ(table->Fields.front(), "RecordNo|C|9") << table->TableName;
        EXPECT_TRUE(table->Keys.front().starts_with("key0|")) << table->TableName;
    }
    EXPECT_EQ(names,
        (std::vector<std::string_view>{
            "Visits", "Visitor", "Referrers", "Exceptions", "Pages", "Downloads", "DaySum"}));
    // IPCC stands outside the seven and its records carry no number.
    EXPECT_FALSE(VisitTables::IPCC.ContainsRecordNoField);
}
