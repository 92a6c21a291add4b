// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/CountryNames.h"

#include <gtest/gtest.h>

using namespace ostrel::core;

// Checks the search for a country's name by its code. The asked code is upper-cased and compared
// with a list owned by the caller; the first match wins and is remembered. CountryNames reads that
// list in place, so the tests change an entry after a hit to tell a remembered answer from a new
// search.
TEST(CountryNames, FindsTheUpperCasedCodeInListOrder)
{
    // FR stands twice, so "fr" must give "France", the earlier entry.
    const std::vector<CountryEntry> list{{"DE", "Germany"}, {"FR", "France"}, {"FR", "France (second)"}};
    CountryNames names(list);
    struct Case {
        const char* code;
        const char* name;
    };
    const Case cases[] = {
        {"DE", "Germany"},
        {"fr", "France"},
        {"De", "Germany"},
        {"XX", ""},
        {"", ""},
        {"GER", ""},
        {"d", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names.CountryName(c.code), c.name) << c.code;
}

TEST(CountryNames, RepeatedCodeIsAnsweredFromTheCacheWithoutSearching)
{
    // The list must outlive names, which reads it again once the cache is cleared.
    std::vector<CountryEntry> list{{"DE", "Germany"}, {"NL", "Netherlands"}};
    CountryNames names(list);
    EXPECT_EQ(names.CountryName("nl"), "Netherlands");
    // Were the list searched again, the changed name would show.
    list[1].name = "Holland";
    EXPECT_EQ(names.CountryName("NL"), "Netherlands");
    EXPECT_EQ(names.CountryName("nl"), "Netherlands");

    names.clearCache();
    EXPECT_EQ(names.CountryName("NL"), "Holland");
}

TEST(CountryNames, AMissKeepsTheEarlierCache)
{
    std::vector<CountryEntry> list{{"DE", "Germany"}};
    CountryNames names(list);
    EXPECT_EQ(names.CountryName("DE"), "Germany");
    // Had either miss emptied or replaced the cache, the last check would find "changed".
    EXPECT_EQ(names.CountryName("ZZ"), "");
    EXPECT_EQ(names.CountryName(""), "");
    list[0].name = "changed";
    EXPECT_EQ(names.CountryName("DE"), "Germany");  // still the cached hit
}

TEST(CountryNames, EmptyListAndLowerCaseEntries)
{
    const std::vector<CountryEntry> none;
    // A code without a match, the empty one included, gives an empty name and no error.
    EXPECT_EQ(CountryNames(none).CountryName("DE"), "");
    EXPECT_EQ(CountryNames(none).CountryName(""), "");
    // Codes are upper-cased on the asking side only: an entry stored in small letters never matches.
    const std::vector<CountryEntry> lower{{"de", "Germany"}};
    EXPECT_EQ(CountryNames(lower).CountryName("de"), "");
}
