// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/LogColumns.h"
#include "engine/scan/LogFormat.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

using namespace ostrel::engine;

namespace {

using Slot = int16_t LogColumns::*;

/// A map with the given slots set and every other slot -1.
LogColumns columnsWith(std::initializer_list<std::pair<Slot, int16_t>> slots)
{
    // The default constructor supplies the -1 in every slot that the list does not name, and the
    // presets and parser are compared against that.
    LogColumns columns;
    for (const auto& [slot, field] : slots)
        columns.*slot = field;
    return columns;
}

/// A map with every slot set to a field number, to see that nothing survives a rebuild.
LogColumns allSet()
{
    LogColumns columns;
    // Any number but -1 would do. A slot that a rebuild fails to clear then keeps its 7 and
    // differs from the expected -1.
    for (Slot slot : LogColumns::slots())
        columns.*slot = 7;
    return columns;
}

using C = LogColumns;

}  // namespace

// Field numbers count from 0. The layouts leave many slots at -1: NCSA, for example, has no
// separate time column.
TEST(LogColumns, PresetsGiveTheFixedLayoutsAndClearEverythingElse)
{
    struct Case {
        const char* name;
        void (*preset)(LogColumns&);
        LogColumns expected;
    };
    const Case cases[] = {
        {"IIS", SetIISColumns,
            columnsWith(
                {{&C::ColDate, 2}, {&C::ColTime, 3}, {&C::ColClientIP, 0}, {&C::ColUriStem, 13}, {&C::ColStatus, 10}})},
        {"NCSA", SetNCSAColumns,
            columnsWith({{&C::ColDate, 3}, {&C::ColClientIP, 0}, {&C::ColUriStem, 6}, {&C::ColStatus, 8},
                {&C::ColBytesSent, 9}, {&C::ColUserAgent, 11}, {&C::ColReferrer, 10}})},
        {"Proxy", SetProxyColumns,
            columnsWith({{&C::ColDate, 4}, {&C::ColTime, 5}, {&C::ColClientIP, 0}, {&C::ColUserName, 1},
                {&C::ColUriStem, 18}, {&C::ColWin32Status, 21}, {&C::ColBytesReceived, 13}, {&C::ColTimeTaken, 12},
                {&C::ColUserAgent, 2}})},
        {"Firewall", SetFirewallColumns,
            columnsWith({{&C::ColDate, 0}, {&C::ColTime, 1}, {&C::ColClientIP, 5}, {&C::ColUriStem, 2},
                {&C::ColWin32Status, 12}, {&C::ColBytesReceived, 8}, {&C::ColUserAgent, 3}})},
    };
    for (const auto& c : cases) {
        LogColumns columns = allSet();  // as after a W3C scan that filled every slot
        c.preset(columns);
        // Whole maps are compared, so a slot set by mistake fails as surely as one left out.
        EXPECT_EQ(columns, c.expected) << c.name;
    }
}

// A name's position in the line becomes the field number of its slot, but the format decides which
// names count. Firewall lines put ACTION in the URI stem and PROTOCOL in the user agent. ISA takes
// the stem from CS-URI, so in that case CS-URI-STEM at position 1 does not replace the 0.
TEST(LogColumns, FieldsLinesMapKeywordsByFormat)
{
    // These are the same numbers that findLogFormat takes. The cases also use 6 and -1, which
    // belong to no format and must give an empty map.
    constexpr int16_t W3C = 0, IIS = 1, NCSA = 2, PROXY = 3, FIREWALL = 4, ISA = 5;
    // Shared by three cases to show that a tab separates names like a blank and that lower-case
    // keywords are accepted.
    const LogColumns sixNames = columnsWith({{&C::ColDate, 0}, {&C::ColTime, 1}, {&C::ColClientIP, 2},
        {&C::ColMethod, 3}, {&C::ColUriStem, 4}, {&C::ColStatus, 5}});
    struct Case {
        int16_t format;
        std::string text;
        LogColumns expected;
    };
    const Case cases[] = {
        {W3C, "DATE TIME C-IP CS-METHOD CS-URI-STEM SC-STATUS", sixNames},
        {W3C, "DATE TIME\tC-IP CS-METHOD CS-URI-STEM SC-STATUS", sixNames},
        {W3C, "date time c-ip cs-method cs-uri-stem sc-status", sixNames},
        {W3C, "DATE TIME  C-IP CS-METHOD CS-URI-STEM SC-STATUS",  // two blanks: an empty name at 2
            columnsWith({{&C::ColDate, 0}, {&C::ColTime, 1}, {&C::ColClientIP, 3}, {&C::ColMethod, 4},
                {&C::ColUriStem, 5}, {&C::ColStatus, 6}})},
        {W3C, "DATE DATE X-UNKNOWN DATE", columnsWith({{&C::ColDate, 3}})},  // the later position wins
        {W3C,
            "DATE TIME S-SITENAME S-COMPUTERNAME S-IP CS-METHOD CS-URI-STEM CS-URI-QUERY S-PORT CS-USERNAME C-IP "
            "CS-VERSION CS(USER-AGENT) CS(COOKIE) CS(REFERER) SC-STATUS SC-WIN32-STATUS SC-BYTES CS-BYTES TIME-TAKEN",
            columnsWith({{&C::ColDate, 0}, {&C::ColTime, 1}, {&C::ColSiteName, 2}, {&C::ColComputerName, 3},
                {&C::ColServerIP, 4}, {&C::ColMethod, 5}, {&C::ColUriStem, 6}, {&C::ColUriQuery, 7},
                {&C::ColServerPort, 8}, {&C::ColUserName, 9}, {&C::ColClientIP, 10}, {&C::ColVersion, 11},
                {&C::ColUserAgent, 12}, {&C::ColCookie, 13}, {&C::ColReferrer, 14}, {&C::ColStatus, 15},
                {&C::ColWin32Status, 16}, {&C::ColBytesSent, 17}, {&C::ColBytesReceived, 18}, {&C::ColTimeTaken, 19}})},
        {W3C, "CS-URI C-AGENT DST-IP", LogColumns{}},  // other formats' words mean nothing here
        {ISA, "CS-URI CS-URI-STEM C-AGENT CS(REFERER) R-HOST C-IP",
            columnsWith({{&C::ColUriStem, 0}, {&C::ColUserAgent, 2}, {&C::ColClientIP, 5}})},
        {FIREWALL, "DATE TIME ACTION PROTOCOL SRC-IP DST-IP SRC-PORT DST-PORT SIZE TCPFLAGS TCPSYN TCPACK TCPWIN",
            columnsWith({{&C::ColDate, 0}, {&C::ColTime, 1}, {&C::ColUriStem, 2}, {&C::ColUserAgent, 3},
                {&C::ColClientIP, 5}, {&C::ColServerPort, 7}, {&C::ColBytesSent, 8}, {&C::ColWin32Status, 12}})},
        {IIS, "DATE TIME C-IP", LogColumns{}},
        {NCSA, "DATE TIME C-IP", LogColumns{}},
        {PROXY, "DATE TIME C-IP", LogColumns{}},
        {6, "DATE TIME C-IP", LogColumns{}},
        {-1, "DATE TIME C-IP", LogColumns{}},
        {W3C, "", LogColumns{}},
        {W3C, " \t ", LogColumns{}},
        {W3C, std::string("DATE\0TIME", 9) + " C-IP", columnsWith({{&C::ColClientIP, 1}})},
    };
    for (const auto& c : cases) {
        // Starting from a full map shows that the parser clears it even when it then maps nothing,
        // as for IIS or an empty line.
        LogColumns columns = allSet();
        ParseFieldsLine(columns, c.format, c.text);
        EXPECT_EQ(columns, c.expected) << c.format << " '" << c.text << "'";
    }
}

// A name past position 32,767 must be dropped, since a 16-bit field number cannot hold it.
TEST(LogColumns, NamesBeyondTheLastFieldNumberAreIgnored)
{
    // Positions are 16-bit: a hostile header of 100,000 names cannot wrap a later name to a low one.
    LogColumns columns;
    // Each leading blank makes one empty name, so DATE lands on 32,767, the largest position that
    // fits. TIME follows at 72,768 and C-IP at 72,769; cut to 16 bits these would become 7,232 and
    // 7,233 and look like valid columns.
    ParseFieldsLine(columns, 0, std::string(32'767, ' ') + "DATE " + std::string(40'000, ' ') + "TIME C-IP");
    EXPECT_EQ(columns, columnsWith({{&C::ColDate, 32'767}}));

    // The limit is on positions, not on length: one name of 100,000 letters takes position 0
    // alone. The map is reused, so DATE must also move from 32,767 to 1.
    ParseFieldsLine(columns, 0, std::string(100'000, 'A') + " DATE");
    EXPECT_EQ(columns, columnsWith({{&C::ColDate, 1}}));
}

// Blanks around the line are dropped and one blank after the colon is skipped. A further blank is
// kept, because it shifts every position by one when the text is parsed.
TEST(LogColumns, FieldsLineTextIsTheHeaderAsLastFieldsKeepsIt)
{
    struct Case {
        const char* line;
        // No value means that the line is not a fields line. That differs from an empty text,
        // which is a fields line without names.
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"#Fields: date time c-ip", "DATE TIME C-IP"},
        {"  #fields: date time  ", "DATE TIME"},
        {"#FIELDS:  date", " DATE"},  // the second blank is an empty first name
        {"#Fields:date time", "DATE TIME"},
        {"#Fields:", ""},
        {"#Software: Microsoft Internet Information Services 6.0", std::nullopt},
        {"#Field: date", std::nullopt},
        {"2024-01-01 10:00:00 1.2.3.4", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldsLineText(c.line), c.text) << c.line;
}

TEST(LogFormat, SixFormatsWithTheirSeparatorsAndColumnSources)
{
    ASSERT_EQ(logFormats().size(), 6u);
    struct Case {
        int16_t type;
        const char* name;
        char separator;
        // True means that the format starts from a fixed layout. W3C and ISA have none and depend
        // on the fields line in the log.
        bool preset;
        LogFormatRow::Outgoing outgoing;
    };
    using O = LogFormatRow::Outgoing;
    const Case cases[] = {
        {0, "W3C Extended", ' ', false, O::Unchanged},
        {1, "IIS Log File Format", ',', true, O::No},
        {2, "NCSA Common/Combined", ' ', true, O::No},
        {3, "MS Proxy Server Log Format", ',', true, O::Yes},
        {4, "WindowsXP Firewall", ' ', true, O::Yes},
        {5, "MS ISA Server", '\t', false, O::Yes},
    };
    for (const auto& c : cases) {
        const LogFormatRow* row = findLogFormat(c.type);
        // This must be an ASSERT: it leaves the test on a null row, before the lines below read
        // through the pointer.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(int(row->format), c.type);
        EXPECT_STREQ(row->name, c.name);
        EXPECT_EQ(row->separator, c.separator);
        // Only the presence of a preset is checked here; the layouts themselves are covered by the
        // preset test above.
        EXPECT_EQ(row->preset != nullptr, c.preset);
        EXPECT_EQ(row->outgoing, c.outgoing);
        // The firewall format is the one that has a preset and still lets a fields line replace
        // it.
        EXPECT_EQ(row->fieldsLinesReplacePreset, c.type == 4);
    }
    // The numbers just outside 0 to 5 give null, so a caller must check the result before using
    // the row.
    EXPECT_EQ(findLogFormat(6), nullptr);
    EXPECT_EQ(findLogFormat(-1), nullptr);
}
