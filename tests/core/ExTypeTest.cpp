// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/ExType.h"

#include <gtest/gtest.h>

using namespace ostrel::core;
using ostrel::values::Variant;

// Checks the built-in table of exception types and how AddExType changes it. FindExceptionType
// gives a position counted from 1, or 0 for an unknown number, so 1 is taken off before the vector
// is indexed. AddExType goes by the number: a known one is rewritten in place, an unknown one is
// appended.
TEST(ExType, BuiltInTableHas47TypesFrom110To902)
{
    std::vector<ExType> types;
    AddDefaultExTypes(types);
    ASSERT_EQ(types.size(), 47u);
    EXPECT_EQ(types.front().Number, 110);
    EXPECT_EQ(types.back().Number, 902);
    for (int16_t missing : {402, 501, 901})
        EXPECT_EQ(FindExceptionType(types, missing), 0);

    const ExType& t160 = types[size_t(FindExceptionType(types, 160) - 1)];
    EXPECT_EQ(t160.Description, "The requested path [path] contains  ../");
    EXPECT_EQ(t160.Value, Variant(std::string()));
    EXPECT_EQ(
        types[size_t(FindExceptionType(types, 414) - 1)].Description, "HTTP Request URI too log. Page: [lastpage]");
    const ExType& t133 = types[size_t(FindExceptionType(types, 133) - 1)];
    EXPECT_FALSE(t133.Raise);
    EXPECT_EQ(t133.Value, Variant(100.0));
    EXPECT_EQ(t133.EventLevel, 4);
    for (int16_t n = 406; n <= 417; ++n) {
        const int32_t i = FindExceptionType(types, n);
        // Must stop the test on 0: the index would become -1, a huge value as size_t.
        ASSERT_GT(i, 0) << n;
        EXPECT_TRUE(types[size_t(i - 1)].Description.ends_with("[lastpage]")) << n;
    }
}

TEST(ExType, AddExTypeReplacesInPlaceResettingActionsButKeepingEventLog)
{
    std::vector<ExType> types;
    AddDefaultExTypes(types);
    const int32_t at = FindExceptionType(types, 404);
    ExType& t = types[size_t(at - 1)];
    // All four fields are set to something other than what is expected after the replacement, so
    // each reset shows; EventLog is the one that must survive.
    t.EventLog = true;
    t.SMS = true;
    t.Run = "/bin/true";
    t.EventLevel = 1;

    AddExType(types, 404, "Missing page", false, false, Variant("7"));
    ASSERT_EQ(types.size(), 47u);
    EXPECT_EQ(FindExceptionType(types, 404), at);
    const ExType& r = types[size_t(at - 1)];
    EXPECT_EQ(r.Description, "Missing page");
    EXPECT_TRUE(r.EventLog);
    EXPECT_FALSE(r.SMS);
    EXPECT_EQ(r.Run, "");
    EXPECT_EQ(r.EventLevel, 4);
    // The text "7" is turned into the number 7, while "abc" below is no number and stays text.
    EXPECT_EQ(r.Value, Variant(7.0));

    AddExType(types, 999, "Text value", true, true, Variant("abc"));
    EXPECT_EQ(types.back().Value, Variant("abc"));
    EXPECT_FALSE(types.back().EventLog);
}
