// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SyslogEventLog.h"

#include "tests/support/SyslogSink.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace ostrel::platform;

using ostrel::test::SyslogSink;

TEST(SyslogEventLog, SendsOneDatagramPerEntryWithTheLevelsSeverity)
{
    ostrel::test::TempDir dir;
    const std::string path = (dir / "log").string();
    // The sink has to exist before the first write, because an entry sent while nobody listens is
    // dropped.
    SyslogSink sink(path);
    SyslogEventLog log("ostrel20", path);

    struct Case {
        EventLevel level;
        int priority;  // LOG_DAEMON (24) + severity
    };
    // The severities are 3 for an error, 4 for a warning and 6 for information, so 24 + 3 = 27, 24
    // + 4 = 28 and 24 + 6 = 30.
    const Case cases[] = {{EventLevel::Error, 27}, {EventLevel::Warning, 28}, {EventLevel::Information, 30}};
    for (const auto& c : cases) {
        log.write("Site www.example.com: log file not found", c.level);
        const std::string got = sink.receive();
        // "<PRI>Mmm dd hh:mm:ss ident[pid]: text"
        char month[4] = {};
        int day = 0, hour = -1, minute = -1, second = -1, used = 0;
        const std::string head = "<" + std::to_string(c.priority) + ">";
        ASSERT_EQ(got.substr(0, head.size()), head) << got;
        // Six pointers are passed but 5 is expected: %n stores how many characters were read so
        // far and is not counted as a conversion. That count gives the place where the ident
        // starts.
        ASSERT_EQ(std::sscanf(got.c_str() + head.size(), "%3[A-Za-z] %2d %2d:%2d:%2d %n", month, &day, &hour, &minute,
                      &second, &used),
            5)
            << got;
        // Three letters of the month and a space put the day at offset 4. It is two characters
        // wide, with a space in front of a single digit.
        EXPECT_EQ(got.substr(head.size() + 4, 2).find_first_not_of(" 0123456789"), std::string::npos) << got;
        EXPECT_TRUE(day >= 1 && day <= 31 && hour <= 23 && minute <= 59 && second <= 60) << got;
        EXPECT_EQ(got.substr(head.size() + size_t(used)),
            "ostrel20[" + std::to_string(::getpid()) + "]: Site www.example.com: log file not found");
    }
}

TEST(SyslogEventLog, ControlCharactersCannotAddLines)
{
    SyslogEventLog log("ostrel20", "/nonexistent/socket");
    struct tm t {};
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    // Building the packet from a fixed time lets the whole text be compared without a socket. Each
    // control character becomes one space, so "\r\n" turns into two, and month 2 is March because
    // tm_mon counts from 0.
    const std::string packet = log.datagram("GET /a\r\n<13>forged\tentry\x1b", EventLevel::Warning, t);
    EXPECT_EQ(packet, "<28>Mar  5 07:08:09 ostrel20[" + std::to_string(::getpid()) + "]: GET /a  <13>forged entry ");
}

TEST(SyslogEventLog, LongTextIsCutOnACharacterBoundary)
{
    SyslogEventLog log("x", "/nonexistent/socket");
    struct tm t {};
    // One byte is left below the limit, but the next character needs two. Keeping half of it would
    // give broken UTF-8, so the cut falls before it and the result is one byte short of the
    // maximum.
    std::string text(SyslogEventLog::MAX_TEXT_BYTES - 1, 'a');
    text += "\xC3\xA9tail";  // a two-byte character straddling the limit
    const std::string packet = log.datagram(text, EventLevel::Information, t);
    // The first colon followed by a space ends the header, since the colons in the time have
    // digits after them.
    EXPECT_EQ(packet.substr(packet.find(": ") + 2), std::string(SyslogEventLog::MAX_TEXT_BYTES - 1, 'a'));
}

TEST(SyslogEventLog, MissingSocketDropsTheEntryQuietly)
{
    ostrel::test::TempDir dir;
    SyslogEventLog log("ostrel20", (dir / "absent").string());
    log.write("nobody listens", EventLevel::Error);

    // A daemon that starts later gets the next entry.
    SyslogSink sink((dir / "absent").string());
    // The same log object is used again, so one failed send must not switch it off for good.
    log.write("now someone does", EventLevel::Error);
    EXPECT_NE(sink.receive().find("now someone does"), std::string::npos);
}
