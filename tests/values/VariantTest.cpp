// SPDX-License-Identifier: GPL-3.0-or-later
#include "values/Variant.h"

#include <gtest/gtest.h>

using namespace ostrel::values;

// Checks that a Variant turns into text without failing, even when empty or Null, and into
// numbers, truth values and dates through results that hold either a value or an error code.
TEST(Variant, ConvertsToTextAsCStr)
{
    EXPECT_EQ(Variant().toString(), "");
    EXPECT_EQ(Variant::null().toString(), "");
    EXPECT_EQ(Variant(true).toString(), "True");
    EXPECT_EQ(Variant(int16_t(-5)).toString(), "-5");
    EXPECT_EQ(Variant(int32_t(70000)).toString(), "70000");
    EXPECT_EQ(Variant(2.5).toString(), "2.5");
    EXPECT_EQ(Variant(*Date::fromParts(2026, 1, 2, 3, 4, 5)).toString(), "2026-01-02 03:04:05");
}

TEST(Variant, NumericConversions)
{
    // True is -1 as a number, with all bits set.
    EXPECT_EQ(*Variant(true).toInteger(), -1);
    EXPECT_EQ(*Variant().toLong(), 0);
    // Halves round to the even neighbour, so 12.5 gives 12 and not 13.
    EXPECT_EQ(*Variant("12.5").toInteger(), 12);
    EXPECT_EQ(Variant("abc").toDouble().error().code, ERR_TYPE_MISMATCH);
    // Null is an error where an empty Variant counts as 0.
    EXPECT_EQ(Variant::null().toLong().error().code, ERR_TYPE_MISMATCH);
    EXPECT_EQ(Variant(int32_t(40000)).toInteger().error().code, ERR_OVERFLOW);
    EXPECT_TRUE(*Variant("True").toBool());
    EXPECT_FALSE(*Variant(0.0).toBool());
    // A number is read as a day serial, while text is parsed as a date.
    EXPECT_EQ(Variant(2.0).toDate()->seconds(), 2 * Date::SECONDS_PER_DAY);
    EXPECT_EQ(*Variant("2026-01-02").toDate(), *Date::fromParts(2026, 1, 2));
}
