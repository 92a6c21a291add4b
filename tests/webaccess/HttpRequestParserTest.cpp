// SPDX-License-Identifier: GPL-3.0-or-later
// The request parser: request lines, header lines, posted bodies, "@" lines and the limits.
#include "webaccess/server/HttpRequestParser.h"

#include <gtest/gtest.h>

using namespace ostrel::webaccess;
using Event = HttpRequestParser::Event;

namespace {

/// Feeds the text and returns the first event that is not NeedMore (or NeedMore).
Event feedAll(HttpRequestParser& parser, std::string_view text)
{
    // The parser keeps its state and unread bytes between calls, so a test can feed one request in
    // pieces. Only one event is taken here; further ones already buffered need another next().
    parser.feed(text);
    return parser.next();
}

}  // namespace

TEST(HttpRequestParser, RequestLinesSplitAsBefore)
{
    struct Case {
        const char* line;
        const char* method;
        const char* path;
        const char* query;
        const char* protocol;
    };
    // The method is put in capitals and the query starts at the first "?", so "/a?b?c" gives "/a"
    // and "b?c". With a single blank in the line, the part after it is taken as the protocol and
    // the path stays empty.
    const Case cases[] = {
        {"GET /?SITES HTTP/1.0", "GET", "/", "SITES", "HTTP/1.0"},
        {"get / HTTP/1.0", "GET", "/", "", "HTTP/1.0"},
        {"GET /index.htm", "GET", "", "", "/index.htm"},
        {"GET /a?b?c HTTP/1.1", "GET", "/a", "b?c", "HTTP/1.1"},
    };
    for (const Case& c : cases) {
        HttpRequestParser parser;
        ASSERT_EQ(feedAll(parser, std::string(c.line) + "\r\n\r\n"), Event::Request) << c.line;
        EXPECT_EQ(parser.request().Method, c.method) << c.line;
        EXPECT_EQ(parser.request().Path, c.path) << c.line;
        EXPECT_EQ(parser.request().Query, c.query) << c.line;
        EXPECT_EQ(parser.request().Protocol, c.protocol) << c.line;
    }
}

TEST(HttpRequestParser, LineWithoutBlankIsIgnoredAndBareLineEndsCount)
{
    HttpRequestParser parser;
    EXPECT_EQ(feedAll(parser, "GET\r\n"), Event::NeedMore);
    EXPECT_FALSE(parser.headComplete());
    // The same parser goes on: the dropped line left nothing behind, so this one is read as the
    // request line. A line feed alone ends a line, and two in a row end the head.
    EXPECT_EQ(feedAll(parser, "GET /?SITES HTTP/1.0\nHost: x\n\n"), Event::Request);
    EXPECT_EQ(parser.request().Query, "SITES");
}

TEST(HttpRequestParser, AcceptHeaderNamingWmlMarksWap)
{
    struct Case {
        const char* header;
        bool wap;
    };
    // The header name is matched whole and in any case, so X-Accept does not count, while the
    // value is matched with its case, so the capitals in the fourth row do not.
    const Case cases[] = {
        {"Accept: text/vnd.wap.wml", true},
        {"accept: text/vnd.wap.wml", true},
        {"HTTP_ACCEPT: text/vnd.wap.wml", true},
        {"Accept: TEXT/VND.WAP.WML", false},
        {"X-Accept: text/vnd.wap.wml", false},
    };
    for (const Case& c : cases) {
        HttpRequestParser parser;
        ASSERT_EQ(feedAll(parser, "GET / HTTP/1.0\r\n" + std::string(c.header) + "\r\n\r\n"), Event::Request);
        EXPECT_EQ(parser.request().IsWAP, c.wap) << c.header;
    }
}

TEST(HttpRequestParser, SessionCookieIsTakenByExactName)
{
    HttpRequestParser parser;
    // OstrelSessionX comes first on purpose: a match on the beginning of the name would return
    // "bad". The blank before the semicolon is not part of the value.
    ASSERT_EQ(feedAll(parser, "GET / HTTP/1.0\r\nCookie: x=1; OstrelSessionX=bad; OstrelSession=abc123 ; y=2\r\n\r\n"),
        Event::Request);
    EXPECT_EQ(parser.request().SessionToken, "abc123");
}

TEST(HttpRequestParser, PostedBodyIsExactlyContentLengthBytes)
{
    HttpRequestParser parser;
    // "UserName=" is 9 of the 10 announced bytes, so the request is still open.
    EXPECT_EQ(feedAll(parser, "POST / HTTP/1.0\r\nContent-Length: 10\r\n\r\nUserName="), Event::NeedMore);
    // Only the "a" is missing; "b" and the line end lie beyond the announced length and stay out
    // of the body.
    EXPECT_EQ(feedAll(parser, "ab\r\n"), Event::Request);
    EXPECT_EQ(parser.request().Body, "UserName=a");
    EXPECT_TRUE(parser.finished());
}

TEST(HttpRequestParser, ControllerConnectionYieldsEachAtLine)
{
    HttpRequestParser parser;
    ASSERT_EQ(feedAll(parser, "@HELLO\r\nnoise\r\n@STATUS x\r\n@PA"), Event::ControllerLine);
    EXPECT_TRUE(parser.isController());
    EXPECT_EQ(parser.controllerLine(), "@HELLO");
    // Each call yields one line. "noise" does not start with "@" and is passed over without an
    // event.
    ASSERT_EQ(parser.next(), Event::ControllerLine);
    EXPECT_EQ(parser.controllerLine(), "@STATUS x");
    EXPECT_EQ(parser.next(), Event::NeedMore);
    // "@PA" has no line end yet, so it is held and completed to "@PAUSE" by the next feed.
    EXPECT_TRUE(parser.partial());
    EXPECT_EQ(feedAll(parser, "USE\r\n"), Event::ControllerLine);
    EXPECT_EQ(parser.controllerLine(), "@PAUSE");
}

TEST(HttpRequestParser, LimitsRefuseAtOnceWithTheirStatus)
{
    struct Case {
        const char* what;
        std::string input;
        int status;
    };
    const std::string longLine(HttpRequestParser::MAX_LINE + 1, 'a');
    std::string manyHeaders = "GET / HTTP/1.0\r\n";
    // Together with the request line this makes MAX_HEAD_LINES + 1 lines.
    for (int i = 0; i < HttpRequestParser::MAX_HEAD_LINES; ++i)
        manyHeaders += "X-" + std::to_string(i) + ": y\r\n";
    std::string bigHead = "GET / HTTP/1.0\r\n";
    // Each line is 5,005 bytes with its name and line end, so the eight add up to 40,040.
    for (int i = 0; i < 8; ++i)
        bigHead += "X: " + std::string(5000, 'b') + "\r\n";
    // The status tells which rule was broken: 414 for the request line, 431 for the headers, 411
    // for a body without a usable length, 413 for one too large and 400 for a length that is
    // malformed or given twice. The 23-digit length does not fit in 64 bits and must still count
    // as too large, not wrap round to a small number.
    const Case cases[] = {
        {"request line without end", "GET /" + longLine, 414},
        {"header line without end", "GET / HTTP/1.0\r\nX: " + longLine, 431},
        {"too many header lines", manyHeaders, 431},
        {"head too large", bigHead, 431},
        {"post without length", "POST / HTTP/1.0\r\n\r\n", 411},
        {"chunked post", "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n", 411},
        {"body over the limit", "POST / HTTP/1.0\r\nContent-Length: 4097\r\n\r\n", 413},
        {"a gigabyte", "POST / HTTP/1.0\r\nContent-Length: 1000000000\r\n\r\n", 413},
        {"a length beyond counting", "POST / HTTP/1.0\r\nContent-Length: 99999999999999999999999\r\n\r\n", 413},
        {"a length that is no number", "POST / HTTP/1.0\r\nContent-Length: -1\r\n\r\n", 400},
        {"two lengths", "POST / HTTP/1.0\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
    };
    for (const Case& c : cases) {
        // A new parser for each case, because a refusal is final.
        HttpRequestParser parser;
        EXPECT_EQ(feedAll(parser, c.input), Event::Refused) << c.what;
        EXPECT_EQ(parser.refusedStatus(), c.status) << c.what;
        parser.feed("more");
        // The refusal is reported once; bytes that arrive later are ignored and raise no second
        // event.
        EXPECT_EQ(parser.next(), Event::NeedMore) << c.what;
    }
}

TEST(HttpRequestParser, TenMegabyteLineIsRefusedWithoutHoldingIt)
{
    HttpRequestParser parser;
    parser.feed("GET / HTTP/1.0\r\nX: ");
    const std::string chunk(16 * 1024, 'x');
    Event event = Event::NeedMore;
    size_t fed = 0;
    // The 10 MB bound only ends the loop if the parser never refuses, in which case the check on
    // the event fails.
    while (event == Event::NeedMore && fed < 10 * 1024 * 1024) {
        parser.feed(chunk);
        fed += chunk.size();
        event = parser.next();
    }
    EXPECT_EQ(event, Event::Refused);
    // The refusal must come no later than the chunk that takes the line past MAX_LINE. If the
    // limit were 8,192, the first chunk of 16,384 bytes would already do it.
    EXPECT_LE(fed, HttpRequestParser::MAX_LINE + chunk.size());
}
