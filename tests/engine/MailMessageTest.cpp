// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/notify/MailMessage.h"

#include "tests/support/ScopedTimeZone.h"

#include <gtest/gtest.h>

using namespace ostrel::engine;

namespace {

// Checks how settings and report text become a mail: recipient lists are split, headers and bodies
// encoded, dates and ids made, and MailMessage::build joins the pieces. The small functions are
// compared with exact strings, while built messages are compared in full or searched for the parts
// that matter. The tests of build start from sample() and change a few fields. everyLineFits is
// their shared check of line ends and line lengths.
bool everyLineFits(const std::string& message)
{
    size_t start = 0;
    while (start < message.size()) {
        const size_t end = message.find("\r\n", start);
        // RFC 5322 allows 998 characters in a line, not counting its CRLF. A last line without
        // CRLF fails as well.
        if (end == std::string::npos || end - start > 998)
            return false;
        start = end + 2;
    }
    return true;
}

// Date and id are fixed so that the built text can be predicted. The boundary is left unset; tests
// that search for delimiters set their own.
MailMessage sample()
{
    MailMessage m;
    m.from = "Monitor <monitor@example.org>";
    m.to = {"a@example.org", "b@example.org"};
    m.subject = "Message From Ostrel";
    m.text = "Alert";
    m.date = std::chrono::system_clock::from_time_t(1751364000);  // 2025-07-01 10:00:00 UTC
    m.messageId = "abc.1@example.org";
    return m;
}

}  // namespace

TEST(MailMessage, RecipientListsSplitAtSemicolonAndComma)
{
    // Blanks around an entry are trimmed and empty entries dropped, so the trailing ";;" adds no
    // recipient.
    EXPECT_EQ(splitRecipients("a@x; b@y,c@z ;;"), (std::vector<std::string>{"a@x", "b@y", "c@z"}));
    EXPECT_TRUE(splitRecipients(" ; , ").empty());
    // A line break in an address cannot become a second SMTP command.
    EXPECT_EQ(splitRecipients("a@x\r\nRCPT TO:<evil@y>"), (std::vector<std::string>{"a@x  RCPT TO:<evil@y>"}));
    // Separators inside a quoted name or angle brackets belong to the recipient.
    EXPECT_EQ(splitRecipients("Ops Team <ops@x>; \"Boss, The\" <boss@y>,z@z"),
        (std::vector<std::string>{"Ops Team <ops@x>", "\"Boss, The\" <boss@y>", "z@z"}));
    // The envelope takes the bare address, while the headers may keep the display name.
    EXPECT_EQ(envelopeAddress("Monitor <m@example.org>"), "m@example.org");
    EXPECT_EQ(envelopeAddress(" m@example.org "), "m@example.org");
}

TEST(MailMessage, QuotedPrintableKeepsLinesShortAndBytesSafe)
{
    struct Case {
        std::string text;
        std::string encoded;
    };
    // The equals sign introduces an escape, so it is escaped itself. A space at the end of a line
    // could be stripped on the way and becomes =20. CR, LF and CRLF each count as one line break.
    // A dot at the start of a line would be special to SMTP and becomes =2E.
    const Case cases[] = {
        {"plain text", "plain text"},
        {"a=b", "a=3Db"},
        {"caf\xC3\xA9", "caf=C3=A9"},
        {"trailing \nline", "trailing=20\r\nline"},
        {"one\rtwo\r\nthree", "one\r\ntwo\r\nthree"},
        {".\nQUIT", "=2E\r\nQUIT"},
        {"ctl\x01\x1B", "ctl=01=1B"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeQuotedPrintable(c.text), c.encoded) << c.text;

    const std::string longLine(500, 'x');
    // The 500 letters have to be broken by soft line breaks. The run of 200 dots puts a dot at the
    // start of each wrapped line unless the encoder takes care of it.
    const std::string encoded = encodeQuotedPrintable(longLine + "\n" + std::string(200, '.'));
    size_t start = 0;
    while (start < encoded.size()) {
        size_t end = encoded.find("\r\n", start);
        // The last line has no CRLF; taking the end of the text as its end also lets the loop
        // stop.
        if (end == std::string::npos)
            end = encoded.size();
        // Quoted-printable lines may have at most 76 characters, including the "=" of a soft
        // break.
        EXPECT_LE(end - start, 76u);
        EXPECT_NE(encoded[start], '.') << "a line starting with a dot";
        start = end + 2;
    }
}

TEST(MailMessage, Base64MatchesTheRfcVectors)
{
    // RFC 4648 10.
    EXPECT_EQ(encodeBase64(""), "");
    EXPECT_EQ(encodeBase64("f"), "Zg==");
    EXPECT_EQ(encodeBase64("fo"), "Zm8=");
    EXPECT_EQ(encodeBase64("foobar"), "Zm9vYmFy");
    // 120 bytes become 160 characters, enough to need a break, and the first one comes after 76.
    const std::string lines = encodeBase64Lines(std::string(120, 'a'));
    EXPECT_EQ(lines.find("\r\n"), 76u);
}

TEST(MailMessage, HeaderTextIsOneSafeLineOrEncodedWords)
{
    EXPECT_EQ(encodeHeaderText("Message From Ostrel"), "Message From Ostrel");
    // CR and LF become one space each, so the text stays part of the subject and does not start a
    // Bcc header.
    EXPECT_EQ(encodeHeaderText("a\r\nBcc: x@y"), "a  Bcc: x@y");
    EXPECT_EQ(encodeHeaderText("Caf\xC3\xA9"), "=?UTF-8?B?Q2Fmw6k=?=");
    // These 102 bytes need 136 Base64 characters, more than the 75 that one encoded word may have,
    // so a second word has to follow on a folded line.
    const std::string folded = encodeHeaderText(std::string(100, 'e') + "\xC3\xA9");
    EXPECT_NE(folded.find("?=\r\n =?UTF-8?B?"), std::string::npos);
}

TEST(MailMessage, DateFollowsRfc5322InTheMachinesZone)
{
    const auto when = std::chrono::system_clock::from_time_t(1751364000);
    {
        // The block ends this zone before the next one is set, so the two changes do not overlap.
        ostrel::test::ScopedTimeZone zone("UTC");
        EXPECT_EQ(rfc5322Date(when), "Tue, 01 Jul 2025 10:00:00 +0000");
    }
    ostrel::test::ScopedTimeZone zone("Asia/Kolkata");
    // The same moment as above, 5 hours 30 minutes later on the clock.
    EXPECT_EQ(rfc5322Date(when), "Tue, 01 Jul 2025 15:30:00 +0530");
}

TEST(MailMessage, MessageIdsAreUniqueAndUseTheSendersDomain)
{
    const auto now = std::chrono::system_clock::now();
    const std::string a = makeMessageId("Monitor <m@example.org>", now);
    // Same sender and same time: the difference has to come from something other than these two.
    EXPECT_NE(a, makeMessageId("Monitor <m@example.org>", now));
    EXPECT_TRUE(a.ends_with("@example.org")) << a;
    // Without a sender there is no domain to take, and the id must still have something after the
    // "@".
    EXPECT_FALSE(makeMessageId("", now).ends_with("@")) << "a host name stands in";
}

TEST(MailMessage, PlainMessageHasTheHeadersAndAnEncodedBody)
{
    // The Date header is written in the local zone, so the zone is pinned to make the expected
    // text hold on any machine.
    ostrel::test::ScopedTimeZone zone("UTC");
    MailMessage m = sample();
    m.text = "line one\r\n\r\nline two";
    const std::string built = m.build();
    // Covers the order of the headers, the folding between recipients and the line break that is
    // added after the body.
    EXPECT_EQ(built,
        "Date: Tue, 01 Jul 2025 10:00:00 +0000\r\n"
        "From: Monitor <monitor@example.org>\r\n"
        "To: a@example.org,\r\n b@example.org\r\n"
        "Subject: Message From Ostrel\r\n"
        "Message-ID: <abc.1@example.org>\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n"
        "\r\n"
        "line one\r\n\r\nline two\r\n");
}

TEST(MailMessage, AttachmentIsAnInlineHtmlPartAfterTheText)
{
    MailMessage m = sample();
    m.text = "Daily Report For Site:www";
    // The 3,000 letters have no line break of their own, so everyLineFits below fails if the part
    // goes out unencoded. The last field selects "inline"; false gives "attachment".
    m.attachment = MailAttachment{"www Daily Report.htm", "<html>" + std::string(3000, 'r') + "</html>", true};
    m.boundary = "=_b";
    const std::string built = m.build();
    EXPECT_NE(built.find("Content-Type: multipart/mixed; boundary=\"=_b\"\r\n"), std::string::npos);
    EXPECT_NE(built.find("--=_b\r\nContent-Type: text/plain; charset=utf-8"), std::string::npos);
    EXPECT_NE(built.find("Content-Disposition: inline; filename=\"www Daily Report.htm\""), std::string::npos);
    EXPECT_TRUE(built.ends_with("--=_b--\r\n"));
    EXPECT_TRUE(everyLineFits(built));
}

TEST(MailMessage, FileNamesCannotBreakTheParameter)
{
    MailMessage m = sample();
    // The quote would end the parameter and the CRLF the header; each of the three characters
    // becomes an underscore, which gives "a_b__c.bin".
    m.attachment = MailAttachment{"a\"b\r\nc.bin", "x", false};
    m.boundary = "=_b";
    EXPECT_NE(m.build().find("Content-Disposition: attachment; filename=\"a_b__c.bin\"\r\n"), std::string::npos);
    // A name outside ASCII uses the extended filename* form, with each UTF-8 byte as a percent
    // escape.
    m.attachment->fileName = "r\xC3\xA9sum\xC3\xA9.htm";
    EXPECT_NE(m.build().find("filename*=UTF-8''r%C3%A9sum%C3%A9.htm\r\n"), std::string::npos);
}

TEST(MailMessage, AddressHeadersKeepDisplayNamesInASafeForm)
{
    struct Case {
        std::string entry;
        std::string header;
    };
    // A display name of plain words stays as it is. A dot or a comma requires quotes, quotes
    // inside the name get a backslash, and text outside ASCII becomes an encoded word. The address
    // stays readable in each case.
    const Case cases[] = {
        {"ops@example.org", "ops@example.org"},
        {"Ops Team <ops@example.org>", "Ops Team <ops@example.org>"},
        {"\"Boss, The\" <boss@example.org>", "\"Boss, The\" <boss@example.org>"},
        {"J. Smith <j@example.org>", "\"J. Smith\" <j@example.org>"},
        {"Say \"hi\" <h@example.org>", "\"Say \\\"hi\\\"\" <h@example.org>"},
        {"Caf\xC3\xA9 <c@example.org>", "=?UTF-8?B?Q2Fmw6k=?= <c@example.org>"},
        {"<bare@example.org>", "<bare@example.org>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(addressHeader(c.entry), c.header) << c.entry;
}

TEST(MailMessage, EveryHeaderLineStaysWithinTheLimitWhateverTheSettingsHold)
{
    // 2026-12-17 #16: From, To, Message-ID and a file name reached 1,500 bytes on one line.
    const std::string longName(1500, 'n');
    const std::string longDomain = std::string(1500, 'd') + ".org";
    struct Case {
        const char* what;
        std::string from;
        std::vector<std::string> to;
        std::string fileName;
    };
    const Case cases[] = {
        {"display name of the sender", longName + " <monitor@example.org>", {"a@example.org"}, ""},
        {"address of the sender", "Monitor <m@" + longDomain + ">", {"a@example.org"}, ""},
        {"display name of a recipient", "m@example.org", {longName + " <ops@example.org>", "b@example.org"}, ""},
        {"bare recipient", "m@example.org", {"ops@" + longDomain}, ""},
        {"file name", "m@example.org", {"a@example.org"}, longName + ".bin"},
        {"non-ASCII file name", "m@example.org", {"a@example.org"}, std::string(700, 'e') + "\xC3\xA9.bin"},
    };
    for (const auto& c : cases) {
        MailMessage m = sample();
        m.from = c.from;
        m.to = c.to;
        // Made from the sender, so the case with the 1,504-character domain reaches the Message-ID
        // as well.
        m.messageId = makeMessageId(c.from, m.date);
        if (!c.fileName.empty())
            m.attachment = MailAttachment{c.fileName, "x", false};
        const std::string built = m.build();
        EXPECT_TRUE(everyLineFits(built)) << c.what;
        // The order is checked first because the unsigned difference in the next check would wrap
        // if the id came later. The limit of 300 shows that the long domain was not copied into
        // the id.
        EXPECT_LT(built.find("Message-ID: "), built.find("MIME-Version")) << c.what;
        EXPECT_LT(built.find("\r\nMIME-Version") - built.find("Message-ID: "), 300u) << c.what << ": a real domain";
    }

    MailMessage m = sample();
    m.attachment = MailAttachment{longName + ".bin", "x", false};
    m.boundary = "=_b";
    const std::string built = m.build();
    EXPECT_NE(built.find("attachment; filename*0*=UTF-8''nnnn"), std::string::npos);
    // The 1,500 letters fill sections 0 to 24, on average 60 each, which leaves ".bin" for section
    // 25.
    EXPECT_NE(built.find(";\r\n filename*25*=.bin\r\n"), std::string::npos) << "RFC 2231 sections, one per line";
}

TEST(MailMessage, AnEmptyAttachmentKeepsTheLineBreakBeforeTheClosingBoundary)
{
    MailMessage m = sample();
    m.attachment = MailAttachment{"empty.bin", "", false};
    m.boundary = "=_b";
    // The three line breaks end the header, form the blank line after it, and precede the
    // delimiter. Without the last one the delimiter would directly follow the blank line that ends
    // the headers.
    EXPECT_TRUE(m.build().ends_with("filename=\"empty.bin\"\r\n\r\n\r\n--=_b--\r\n"));
}

TEST(MailMessage, AReportCaptionIsAnEscapedParagraphAtTheTopOfTheBody)
{
    struct Case {
        std::string caption;
        std::string page;
        std::string mailed;
    };
    // The body tag is found in any case and with attributes, but "bodyx" is a different tag.
    // Without a body tag the caption goes before the page. An empty caption leaves the page
    // unchanged, without an empty paragraph.
    const Case cases[] = {
        {"Daily Report For Site:a&b", "<html><body>x</body></html>",
            "<html><body><p>Daily Report For Site:a&amp;b</p>\r\nx</body></html>"},
        {"<i>", "<HTML><Body class=\"r\">x", "<HTML><Body class=\"r\"><p>&lt;i&gt;</p>\r\nx"},
        {"c", "<html><bodyx>no body tag</bodyx>", "<p>c</p>\r\n<html><bodyx>no body tag</bodyx>"},
        {"", "<html><body>x", "<html><body>x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(htmlWithCaption(c.caption, c.page), c.mailed) << c.page;
}
