// SPDX-License-Identifier: GPL-3.0-or-later
#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <gtest/gtest.h>

using namespace ostrel::values;

// Checks the text helpers for fixed-width fields, letter case, control characters, replacing, HTML
// and splitting. Widths are bytes while the text is UTF-8, so accented characters are written as
// hex escapes that show how many bytes they take. The helpers take text and return a result, so
// the tests share nothing and can run in any order.
TEST(FixedText, PadAndCutCountBytesAndKeepCharactersWhole)
{
    // The euro literals are split before the 1 because a hex escape takes in all hex digits after
    // it.
    struct Case {
        std::string text;
        size_t width;
        std::string padded;
    };
    // "é" is two bytes, "€" three.
    // clang-format off
    const Case cases[] = {
        {"abc", 5, "abc  "},
        {"abcdef", 4, "abcd"},
        {"", 3, "   "},
        {"caf\xC3\xA9", 5, "caf\xC3\xA9"},
        {"caf\xC3\xA9", 4, "caf "},
        {"\xE2\x82\xAC" "1", 2, "  "},
        {"\xE2\x82\xAC" "1", 3, "\xE2\x82\xAC"},
        {"a\xE2\x82\xAC", 3, "a  "},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A character that does not fit whole is dropped and its room filled with blanks: at width
        // 4 the two-byte é after "caf" would end at byte 5, so one blank takes its place.
        EXPECT_EQ(padRight(c.text, c.width), c.padded) << c.text << " / " << c.width;
        EXPECT_EQ(padRight(c.text, c.width).size(), c.width);
    }
    // cutBytes does not pad, so the result may be shorter than the limit.
    EXPECT_EQ(cutBytes("caf\xC3\xA9", 4), "caf");
    EXPECT_EQ(padLeft("42", 5), "   42");
    // Text that is too long keeps its left end, even when padding goes on the left.
    EXPECT_EQ(padLeft("123456", 3), "123");
}

TEST(FixedText, TrimRemovesBlanksOnly)
{
    EXPECT_EQ(trim("  a b  "), "a b");
    // A tab is not a blank here and stays.
    EXPECT_EQ(trim("\tx\t"), "\tx\t");
    EXPECT_EQ(trim("    "), "");
}

TEST(FixedText, CaseHelpersTouchAsciiOnly)
{
    // The two bytes of é pass unchanged, and the z after them is still raised.
    EXPECT_EQ(toUpper("abc\xC3\xA9z"), "ABC\xC3\xA9Z");
    EXPECT_EQ(toLower("ABC"), "abc");
    EXPECT_TRUE(equalsNoCase("Visits.DBF", "VISITS.dbf"));
    EXPECT_FALSE(equalsNoCase("a", "ab"));
    EXPECT_TRUE(startsWithNoCase("#Fields: date", "#FIELDS:"));
}

TEST(FixedText, ControlCharactersAreReplaced)
{
    // clang-format off
    EXPECT_EQ(replaceControlChars("a\r\nb\x01" "c\x1B" "d\x7F"), "a  b c d ");
    // clang-format on
    EXPECT_EQ(replaceControlChars("caf\xC3\xA9"), "caf\xC3\xA9");
    // The replacement is a blank unless one is given.
    EXPECT_EQ(replaceControlChars("x\ty", '_'), "x_y");
}

TEST(FixedText, ReplaceAll)
{
    EXPECT_EQ(replaceAll("[APPTITLE] and [APPTITLE]", "[APPTITLE]", "Ostrel"), "Ostrel and Ostrel");
    // Inserted text is not searched again; otherwise this call would never end.
    EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");
    // An empty search text matches nothing.
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
}

TEST(FixedText, EscapeHtmlLeavesNoMarkupOrQuote)
{
    // The ampersands of the new entities must not be escaped a second time, or "&lt;" would become
    // "&amp;lt;".
    EXPECT_EQ(escapeHtml("<b>\"Tom's\" & co</b>"), "&lt;b&gt;&quot;Tom&#39;s&quot; &amp; co&lt;/b&gt;");
    EXPECT_EQ(escapeHtml("caf\xC3\xA9"), "caf\xC3\xA9");
}

TEST(FixedText, SplitKeepsEveryPartBetweenSeparators)
{
    using Parts = std::vector<std::string_view>;
    EXPECT_EQ(split("Site|C|20", "|"), (Parts{"Site", "C", "20"}));
    // The second argument is a set of separator characters, not one string. Four separators give
    // five parts, empty ones included.
    EXPECT_EQ(split("a;b,,c;", ";,"), (Parts{"a", "b", "", "c", ""}));
    EXPECT_EQ(split("", ";"), (Parts{""}));
    EXPECT_EQ(split("no separator", ";"), (Parts{"no separator"}));
}

TEST(FixedText, ZeroPaddedWritesWhatFormatWrites)
{
    // The length of a pattern is the width passed to zeroPadded. Numbers wider than the pattern
    // and negative ones must agree with Format as well.
    const char* const patterns[] = {"0", "00", "0000", "00000"};
    for (const int64_t n : {0L, 7L, 42L, 999L, 12345L, 123456L, -3L, -12345L})
        for (const char* pattern : patterns)
            EXPECT_EQ(zeroPadded(n, std::string_view(pattern).size()), Format(double(n), pattern))
                << n << " " << pattern;
}
