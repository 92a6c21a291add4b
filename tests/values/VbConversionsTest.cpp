// SPDX-License-Identifier: GPL-3.0-or-later
#include "values/VbConversions.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ostrel::values;

// Pins down the conversions between text, numbers, truth values and dates. Val reads as much as it
// can and falls back to 0, while CInt, CLng and CBool return a value or an error code and
// IsNumeric only answers whether text is a number. Str, CStr, Format and GeneralDate go the other
// way, to text. The tests are mostly tables of input and expected output and share no state.
TEST(VbConversions, ValReadsTheLeadingNumber)
{
    struct Case {
        const char* text;
        double value;
    };
    // Blanks are skipped even between digits, so "  12 34 " is 1234, and reading stops at the
    // first character that cannot continue the number. D marks an exponent just as E does. &HFFFF
    // is read as a signed 16-bit value, -1, while the five digits of &HFFFFF give 1048575.
    const Case cases[] = {
        {"123", 123},
        {"  12 34 ", 1234},
        {"1.5e2", 150},
        {"2D3", 2000},
        {"-7.25abc", -7.25},
        {"abc", 0},
        {"", 0},
        {"&H1F", 31},
        {"&HFFFF", -1},
        {"&HFFFFF", 1048575},
        {"&O17", 15},
        {"+5", 5},
        {".5", 0.5},
        {"5.", 5},
        {"1,000", 1},
        {"\t42\n", 42},
        {"1e", 1},
        {"--1", 0},
        {"12:30", 12},
        {"$5", 0},
        {"000000012", 12},
        {"999999999", 999999999},
        {"12345678901", 12345678901},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Val(c.text), c.value) << c.text;
}

TEST(VbConversions, CIntRoundsHalfToEvenAndChecksRange)
{
    struct Case {
        double in;
        int out;  // 99999: Overflow
    };
    // Rounding comes before the range check: 32767.5 goes to the even 32768 and overflows, while
    // -32768.5 goes to -32768 and still fits.
    const Case cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {2.4999, 2},
        {32767, 32767},
        {32767.5, 99999},
        {-32768, -32768},
        {-32768.5, -32768},
        {-32769, 99999},
        {NAN, 99999},
    };
    for (const auto& c : cases) {
        auto r = CInt(c.in);
        if (c.out == 99999) {
            // The ASSERT forms end the test here, so neither the error nor the value is read from
            // a result that lacks it.
            ASSERT_FALSE(r) << c.in;
            EXPECT_EQ(r.error().code, ERR_OVERFLOW);
        } else {
            ASSERT_TRUE(r) << c.in;
            EXPECT_EQ(*r, c.out) << c.in;
        }
    }
    EXPECT_EQ(*CLng(2147483647.0), 2147483647);
    EXPECT_FALSE(CLng(2147483648.0));
}

TEST(VbConversions, TextConversionsRaiseTypeMismatch)
{
    EXPECT_EQ(*CInt(" 42 "), 42);
    // 3.5 rounds to the even 4, the same rule as for numbers.
    EXPECT_EQ(*CLng("3.5"), 4);
    // The whole text must be a number apart from blanks around it; Val would read 4 here.
    EXPECT_EQ(CInt("4x").error().code, ERR_TYPE_MISMATCH);
    EXPECT_EQ(CLng("").error().code, ERR_TYPE_MISMATCH);
    // Text that is a number but does not fit is an overflow, not a type mismatch.
    EXPECT_EQ(CInt("40000").error().code, ERR_OVERFLOW);
}

TEST(VbConversions, CBoolAcceptsWordsAndNumbers)
{
    struct Case {
        const char* text;
        int out;  // -1: Type mismatch
    };
    // Any number other than 0 is true, fractions included; of words, just True and False count, in
    // any letter case.
    const Case cases[] = {
        {"True", 1},
        {"true", 1},
        {" FALSE ", 0},
        {"-1", 1},
        {"0", 0},
        {"2.5", 1},
        {"Yes", -1},
        {"", -1},
        {"T", -1},
        {"1x", -1},
    };
    for (const auto& c : cases) {
        auto r = CBool(c.text);
        // valueOr gets the opposite of the expected value, so a conversion that failed cannot pass
        // as a match.
        if (c.out < 0)
            EXPECT_FALSE(r) << c.text;
        else
            EXPECT_EQ(r.valueOr(!c.out), bool(c.out)) << c.text;
    }
}

TEST(VbConversions, IsNumeric)
{
    for (const char* yes : {"1", " 12 ", "-3.5", "+.5", "5.", "1e3", "1E-3", "&HFF", "2d2"})
        EXPECT_TRUE(IsNumeric(yes)) << yes;
    // Val finds a number in some of these, such as 12 in "1 2" and 1 in "1e", but here the text
    // must be complete.
    for (const char* no : {"", " ", "-", ".", "1x", "1 2", "e5", "&H", "&HZ", "1e", "--1"})
        EXPECT_FALSE(IsNumeric(no)) << no;
}

TEST(VbConversions, StrAndCStrOfNumbers)
{
    struct Case {
        double in;
        const char* cstr;
        const char* str;
    };
    // Str keeps a place for the sign, a blank for numbers that are not negative, and drops the
    // zero before the point; CStr does neither. The sum 0.1 + 0.2 is slightly above 0.3 in binary,
    // and the surplus must not show.
    const Case cases[] = {
        {0, "0", " 0"},
        {42, "42", " 42"},
        {-42, "-42", "-42"},
        {0.5, "0.5", " .5"},
        {-0.5, "-0.5", "-.5"},
        {3.25, "3.25", " 3.25"},
        {1e15, "1E+15", " 1E+15"},
        {0.1 + 0.2, "0.3", " .3"},
        {123456789012, "123456789012", " 123456789012"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CStr(c.in), c.cstr) << c.in;
        EXPECT_EQ(Str(c.in), c.str) << c.in;
    }
}

TEST(VbConversions, FormatNumberPatterns)
{
    struct Case {
        double in;
        const char* pattern;
        const char* out;
    };
    // Halves round away from zero here, unlike in CInt: 2.5 gives 3 and -2.5 gives -3. 1.005 gives
    // 1.01 although its binary value lies just below, so rounding follows the decimal digits. A #
    // prints no digit for a zero, so 0 with "###" is empty, and a pattern shorter than the number
    // does not cut it. A value that rounds to zero loses its minus sign.
    const Case cases[] = {
        {42, "00000", "00042"},
        {123456, "0000", "123456"},
        {7, "000000000", "000000007"},
        {5, "###", "5"},
        {0, "###", ""},
        {1234, "###", "1234"},
        {5.25, "###.0", "5.3"},
        {0.5, "###.0", ".5"},
        {12.345, "###.00", "12.35"},
        {0.125, "0.00", "0.13"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {-0.001, "0.00", "0.00"},
        {99.96, "###.0", "100.0"},
        {1.005, "0.00", "1.01"},
        {3, "00", "03"},
        {66.666, "###.0", "66.7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.in, c.pattern), c.out) << c.in << " " << c.pattern;
}

TEST(VbConversions, FormatDatePatterns)
{
    // A month, day, minute and second of one digit make d differ from dd and m from mm.
    const Date d = *Date::fromParts(2026, 3, 7, 14, 5, 9);
    struct Case {
        const char* pattern;
        const char* out;
    };
    // After an hour, m means minutes, as in "hh:mm"; elsewhere it is the month, and n stands for
    // minutes.
    const Case cases[] = {
        {"yyyymmdd", "20260307"},
        {"hh:mm:ss", "14:05:09"},
        {"hh:mm", "14:05"},
        {"ddd dd mmmm yyyy", "Sat 07 March 2026"},
        {"ddd dd mmm yyyy", "Sat 07 Mar 2026"},
        {"dddd d mmmm yyyy", "Saturday 7 March 2026"},
        {"Short Date", "2026-03-07"},
        {"General Date", "2026-03-07 14:05:09"},
        {"ddd", "Sat"},
        {"yy-m-d h:n:s", "26-3-7 14:5:9"},
        {"mm/dd/yyyy", "03/07/2026"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(d, c.pattern), c.out) << c.pattern;
}

TEST(VbConversions, GeneralDateDropsTheMissingHalf)
{
    EXPECT_EQ(GeneralDate(*Date::fromParts(2026, 3, 7)), "2026-03-07");
    // A time alone sits on day 0, and that day is left out of the text.
    EXPECT_EQ(GeneralDate(Date::fromTime(8, 30, 0)), "08:30:00");
    // With both halves zero the time is shown, so the text is not empty.
    EXPECT_EQ(GeneralDate(Date()), "00:00:00");
}
