// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SharedHelpers.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::core;

TEST(SharedHelpers, ColourToHTMLReadsBlueGreenRed)
{
    struct Case {
        int32_t colour;
        const char* html;
    };
    const Case cases[] = {
        {0x0, ""},
        {0xFF, "#FF0000"},
        {0xFF00, "#00FF00"},
        {0xFF0000, "#0000FF"},
        {0x102030, "#302010"},
        {0x5, "#050000"},
        {0xABC, "#BC0A00"},
        {0xFFFFFF, "#FFFFFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColourToHTML(c.colour), c.html) << std::hex << c.colour;
}

TEST(SharedHelpers, BubbleSortStringArraySortsByByteValue)
{
    struct Case {
        std::vector<std::string> in;
        std::vector<std::string> out;
    };
    const Case cases[] = {
        {{"b", "B", "a"}, {"B", "a", "b"}},
        {{"only"}, {"only"}},
        {{}, {}},
        {{"ex240102.log", "ex240101.log", "EX240103.log", "ex240101.log"},
         {"EX240103.log", "ex240101.log", "ex240101.log", "ex240102.log"}},
        {{"\xC3\xA9", "z", "a"}, {"a", "z", "\xC3\xA9"}},  // bytes above 0x7F sort after ASCII
    };
    for (auto c : cases) {
        BubbleSortStringArray(c.in);
        EXPECT_EQ(c.in, c.out);
    }
}
