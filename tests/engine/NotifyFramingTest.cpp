// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/notify/NotifyFraming.h"
#include "engine/notify/SmtpTraceMask.h"

#include <gtest/gtest.h>

using namespace ostrel::engine;
using ostrel::values::Date;

namespace {
// Pins down the exact bytes the notification code produces and accepts: recipient lists, SMS
// commands, poll file lines, network datagrams and SOH-separated replies. It also checks that the
// mail trace hides login data. The functions are pure and take the time as an argument, so this
// fixed date gives the same text on each run. The reply splitter and the trace mask keep state
// between calls, so the order of the calls in their tests matters.
const Date NOW = *Date::fromParts(2025, 7, 1, 9, 5, 3);
}

// Commas become semicolons and a final semicolon is added only if missing; each semicolon then
// closes one item. "a,,b" turns into "a;;b;" and gives "a", "" and "b", so blank items are kept,
// and even an empty list gives one.
TEST(NotifyFraming, ListsAreNormalisedAndSplitBeforeEachSemicolon)
{
    struct Case {
        std::string list;
        std::string normalised;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"111,222", "111;222;", {"111", "222"}},
        {"111", "111;", {"111"}},
        {"111;", "111;", {"111"}},
        {"", ";", {""}},
        {";,", ";;", {"", ""}},
        {"a,,b", "a;;b;", {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        const NotifyList list = splitNotifyList(c.list);
        EXPECT_EQ(list.normalised, c.normalised) << c.list;
        EXPECT_EQ(list.items, c.items) << c.list;
    }
}

TEST(NotifyFraming, CommandsAndLinesHaveTheGatewaysFields)
{
    EXPECT_EQ(smsCommand("+4479", "Site down", NOW), "SEND +4479\tSite down\t2025-07-01\t09:05:03");
    EXPECT_EQ(pollFileLine("+4479", "Site down", NOW), "+4479\tSite down\t2025-07-01\t09:05:03\r\n");
    EXPECT_EQ(identifyLine("2.0.001"), "IDRCU.2.0.001\x01");
    EXPECT_EQ(netMessageDatagram("hello"), std::string("DISPLAY hello\x1B"));
}

// The literal is split after \x1B because a hex escape takes as many hex digits as follow, and the
// "d" would become part of it.
TEST(NotifyFraming, ControlCharactersFromOutsideCannotAddAFieldLineOrCommand)
{
    // 2025-07-01 #8: visitor text with TAB, CR, LF, SOH and ESC.
    // clang-format off
    const std::string hostile = "a\tb\r\nc\x01SEND 999\x1B" "d";
    // clang-format on
    const std::string command = smsCommand("1\t2", hostile, NOW);
    // The three tabs are the separators between number, text, date and time; those in the number
    // and the text have been replaced.
    EXPECT_EQ(std::count(command.begin(), command.end(), '\t'), 3);
    EXPECT_EQ(command.find_first_of("\r\n\x01\x1B"), std::string::npos);
    const std::string line = pollFileLine("1", hostile, NOW);
    // The first line break found is the CR of the closing CRLF, so none is left inside the line.
    EXPECT_EQ(line.find_first_of("\r\n"), line.size() - 2);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3);
    const std::string datagram = netMessageDatagram(hostile);
    EXPECT_EQ(datagram.find('\x1B'), datagram.size() - 1);
    EXPECT_EQ(datagram.find_first_of("\r\n\x01\t"), std::string::npos);
}

TEST(NotifyFraming, RepliesAreSplitAtSohAndBounded)
{
    SohLineSplitter split(8);
    EXPECT_TRUE(split.feed("O").empty());
    // "OK" joins the "O" from the previous call, while "SE" is held until its SOH arrives in the
    // next one.
    EXPECT_EQ(split.feed("K\x01SE"), (std::vector<std::string>{"OK"}));
    EXPECT_EQ(split.feed("NT\x01\x01"), (std::vector<std::string>{"SENT", ""}));
    // Text beyond the limit of 8 is cut off, but the line is still delivered at its SOH.
    EXPECT_EQ(split.feed(std::string(100, 'x') + "\x01"), (std::vector<std::string>{std::string(8, 'x')}));
}

TEST(SmtpTraceMask, LoginNeverReachesTheTrace)
{
    SmtpTraceMask mask;
    EXPECT_EQ(mask.line("EHLO host\r\n", true), "EHLO host");
    EXPECT_EQ(mask.line("AUTH PLAIN AHVzZXIAc2VjcmV0\r\n", true), "AUTH PLAIN ****");
    EXPECT_EQ(mask.line("235 ok", false), "235 ok");
    // The mechanism name is not secret, but it starts an exchange in which what the client sends
    // is masked. Server prompts stay readable, and after the 535 reply client lines are shown in
    // full again.
    EXPECT_EQ(mask.line("AUTH LOGIN", true), "AUTH LOGIN");
    EXPECT_EQ(mask.line("334 VXNlcm5hbWU6", false), "334 VXNlcm5hbWU6");
    EXPECT_EQ(mask.line("dXNlcg==", true), "****");
    EXPECT_EQ(mask.line("334 UGFzc3dvcmQ6", false), "334 UGFzc3dvcmQ6");
    EXPECT_EQ(mask.line("c2VjcmV0", true), "****");
    EXPECT_EQ(mask.line("535 refused", false), "535 refused");
    EXPECT_EQ(mask.line("MAIL FROM:<a@b>", true), "MAIL FROM:<a@b>");
}
