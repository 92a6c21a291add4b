// SPDX-License-Identifier: GPL-3.0-or-later
// The command word and value of a page request's query, and posted form fields.
#include "webaccess/server/RequestCommand.h"
#include "webaccess/server/UrlDecode.h"

#include <gtest/gtest.h>

using namespace ostrel::webaccess;

// The word is what stands before the first &, trimmed and upper-cased; the value is all that
// follows the first =, so alertno=2 stays inside the value of ALERTSTABLE. Without an = the query
// serves as both, and a=b, which has no &, gives the word A=B. Values turn _ and %20 into spaces,
// but a broken escape such as %zz stays as written.
TEST(RequestCommand, SplitsWordAndValueAsTheDispatchReadsThem)
{
    struct Case {
        const char* query;
        const char* word;
        const char* value;
    };
    const Case cases[] = {
        {"", "", ""},
        {"SITES", "SITES", "SITES"},
        {"sites", "SITES", "sites"},
        {"SITETABLE&site=my_shop", "SITETABLE", "my shop"},
        {" refer &domain=my_shop", "REFER", "my shop"},
        {"ALERTSTABLE&site=a.com&alertno=2", "ALERTSTABLE", "a.com&alertno=2"},
        {"VISITOR&domain=a.com:1.2.3.4!3", "VISITOR", "a.com:1.2.3.4!3"},
        {"SITE&site=my%20shop", "SITE", "my shop"},
        {"LIST&domain=x", "LIST", "x"},
        {"a=b", "A=B", "b"},
        {"SITE&site=%zz%4", "SITE", "%zz%4"},
    };
    for (const Case& c : cases) {
        RequestCommand command = ParseRequestCommand(c.query);
        EXPECT_EQ(command.Word, c.word) << c.query;
        EXPECT_EQ(command.Value, c.value) << c.query;
    }
}

TEST(FormField, DecodesPlusPercentAndExactNames)
{
    // The leading xUserName must not match UserName, and %26 may become & only after the fields
    // are split, or the password would end at a+b.
    const std::string form = "xUserName=evil&UserName=bob+smith&Password=a%2Bb%26c%25d+e&B1=Submit";
    EXPECT_EQ(FormField(form, "UserName"), "bob smith");
    EXPECT_EQ(FormField(form, "Password"), "a+b&c%d e");
    EXPECT_EQ(FormField(form, "username"), std::nullopt);
    // A field without = counts as present but empty, unlike the nullopt of an absent one.
    EXPECT_EQ(FormField("UserName", "UserName"), "");
    EXPECT_EQ(FormField("Pass%77ord=x", "Password"), "x");
}

// 2026-12-18, issue 38: a browser posts the login form, which names no character set, in
// Windows-1252; the password is compared in UTF-8, as the settings hold it.
TEST(FormField, ValuesArriveInUtf8WhateverTheBrowsersCodePage)
{
    struct Case {
        const char* form;
        const char* value;
    };
    // Bytes that form valid UTF-8 are kept; otherwise the value is read as Windows-1252, so the
    // cut-off sequence E2 82 becomes two characters.
    for (const Case& c : {Case{"Password=a%2Bb+%C3%A9", "a+b \xC3\xA9"}, Case{"Password=a%2Bb+%E9", "a+b \xC3\xA9"},
             Case{"Password=%80%9F%FF", "\xE2\x82\xAC\xC5\xB8\xC3\xBF"},
             Case{"Password=%E2%82", "\xC3\xA2\xE2\x80\x9A"}, Case{"Password=%F0%9F%90%A6", "\xF0\x9F\x90\xA6"}})
        EXPECT_EQ(FormField(c.form, "Password"), c.value) << c.form;
}
