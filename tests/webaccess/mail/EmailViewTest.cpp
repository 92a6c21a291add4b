// SPDX-License-Identifier: GPL-3.0-or-later
// The e-mailed views: which grid each code mails under which names, the addresses offered and
// remembered, and a mailed view arriving at a loopback SMTP peer as the grid's export.
#include "EmailViewFixture.h"
#include "SmtpPeer.h"

#include "core/grid/GridToHTML.h"
#include "tests/support/PeerProcess.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <sys/stat.h>

using namespace ostrel;
using test::EmailViewFixture;
using Outcome = webaccess::EmailViewModel::Outcome;

namespace {

/// The decoded bytes of the message's HTML part, read from the raw message by Python's parser.
std::string htmlPartBytes(const std::string& raw)
{
    QProcess python;
    // Python's parser gives a reading independent of the code that built the message. If there is
    // no HTML part the script fails and prints nothing, so the caller compares against an empty
    // text.
    python.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
            QStringLiteral("import email,sys\n"
                           "m=email.message_from_bytes(sys.stdin.buffer.read())\n"
                           "p=[x for x in m.walk() if x.get_content_type()=='text/html'][0]\n"
                           "sys.stdout.buffer.write(p.get_payload(decode=True))\n")});
    python.write(QByteArray::fromStdString(raw));
    // The script reads to the end of its input; without closing the channel it would wait until
    // the timeout.
    python.closeWriteChannel();
    python.waitForFinished(10'000);
    return python.readAllStandardOutput().toStdString();
}

}  // namespace

// Codes 1 to 4 belong to mainWindowView and 5 to 9 to visitorWindowView. The first puts the
// caller's text in the subtitle under a fixed title; the second uses it as the title, except for
// code 7, which has its own.
TEST(EmailView, EachCodeMailsItsGridUnderItsNames)
{
    EmailViewFixture f;
    core::Grid visitorGrid;
    struct Case {
        int16_t code;
        const core::Grid* grid;
        const char* caption;
        const char* file;
        const char* title;
        const char* subTitle;
    };
    // clang-format off
    const Case cases[] = {
        {1, &f.grids.VsGrid,     "Email View: Current Visitors", "Current Visitors.htm", "Current Visitors", "www: 2 Visitors"},
        {2, &f.grids.logGrid,    "Email View: Alerts",           "Alerts.htm",           "Alerts",           "www: 2 Visitors"},
        {3, &f.grids.spiderGrid, "Email View: Spiders",          "Spiders.htm",          "Spiders",          "www: 2 Visitors"},
        {4, &f.grids.exGrid,     "Email View: Exceptions",       "Exceptions.htm",       "Exceptions",       "www: 2 Visitors"},
        {5, &visitorGrid,        "Email View: Referrers",        "Referrers.htm",        "Top Referrers - www", ""},
        {6, &visitorGrid,        "Email View",                   "Previous Visits.htm",  "Top Referrers - www", ""},
        {7, &visitorGrid,        "Email View",                   "Visit Details.htm",    "Visit Details",    ""},
        {8, &visitorGrid,        "Email View",                   "Top Downloads.htm",    "Top Referrers - www", ""},
        {9, &visitorGrid,        "Email View",                   "Downloads.htm",        "Top Referrers - www", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        const auto view = c.code <= 4 ? webaccess::mainWindowView(c.code, f.grids, "www: 2 Visitors")
                                      : webaccess::visitorWindowView(c.code, visitorGrid, "Top Referrers - www");
        // Stops before an empty view is dereferenced, naming the code in question.
        ASSERT_TRUE(view) << c.code;
        // Compares addresses: the view must point at the caller's grid, so that grid has to live
        // as long as the view.
        EXPECT_EQ(view->grid, c.grid) << c.code;
        EXPECT_EQ(view->caption, c.caption) << c.code;
        EXPECT_EQ(view->fileName, c.file) << c.code;
        EXPECT_EQ(view->title, c.title) << c.code;
        EXPECT_EQ(view->subTitle, c.subTitle) << c.code;
    }
    // The codes just outside each range, and each function's refusal of a code that belongs to the
    // other.
    EXPECT_FALSE(webaccess::mainWindowView(5, f.grids, ""));
    EXPECT_FALSE(webaccess::mainWindowView(0, f.grids, ""));
    EXPECT_FALSE(webaccess::visitorWindowView(4, visitorGrid, ""));
    EXPECT_FALSE(webaccess::visitorWindowView(10, visitorGrid, ""));
}

// The list is built in order: the default address, the sites' addresses, then the stored history,
// each skipping what is already listed.
TEST(EmailView, OffersEachKnownAddressOnceAndPreselectsTheLastOneMailed)
{
    EmailViewFixture f;
    f.settings.EmailSendTo = "ops@example.org";
    f.sites.Sites[0].EmailAddress = "ops@example.org";  // the default address again: listed once
    f.sites.Sites[1].EmailAddress = "shop@example.org";
    core::SaveSetting(
        f.registry, "ostrel", "Settings", "EmailAddresses", "a@example.org  shop@example.org b@example.org ");
    f.lastMailed = "b@example.org";
    webaccess::EmailViewModel model = f.model();
    model.load();
    EXPECT_EQ(model.items(),
        (std::vector<std::string>{"ops@example.org", "shop@example.org", "a@example.org", "b@example.org"}));
    EXPECT_EQ(model.selected(), 3);
    EXPECT_EQ(model.caption(), "Email View: Current Visitors");
    // A blank text counts as listed. Other texts are compared as they stand, so a leading blank
    // makes a known address look new.
    EXPECT_TRUE(model.IsAddressListed("  "));
    EXPECT_FALSE(model.IsAddressListed(" a@example.org"));

    // A last address that is no longer offered falls back to the first item. With an empty list
    // the selection is -1, as the next test shows.
    f.lastMailed = "gone@example.org";
    model.load();
    EXPECT_EQ(model.selected(), 0);
}

// The fixture leaves EmailServer unset. The refusal has to come before every side effect, so
// history, last address, view file and mail queue are each checked.
TEST(EmailView, WithoutAMailServerNothingIsWrittenStoredOrSent)
{
    EmailViewFixture f;
    webaccess::EmailViewModel model = f.model();
    model.load();
    EXPECT_EQ(model.selected(), -1);
    EXPECT_EQ(model.send("ops@example.org"), Outcome::NoMailServer);
    EXPECT_EQ(f.storedHistory(), "(none)");
    EXPECT_EQ(f.lastMailed, "");
    EXPECT_FALSE(std::filesystem::exists(f.home / "Current Visitors.htm"));
    EXPECT_EQ(f.sender.unsentMail(), 0u);
}

TEST(EmailView, AMailedViewArrivesAsTheGridsExportAndBothAddressesAreRemembered)
{
    test::SmtpPeer peer;
    ASSERT_NE(peer.port(), 0) << peer.error();
    EmailViewFixture f;
    f.settings.EmailServer = peer.server();

    webaccess::EmailViewModel first = f.model(1);
    first.load();
    EXPECT_EQ(first.send(" ops@example.org"), Outcome::Queued);
    // Queued only means the mail was handed to the sender, so the message must be waited for
    // before it is inspected.
    ASSERT_TRUE(peer.waitFor(1));
    const std::filesystem::path file = f.home / "Current Visitors.htm";
    const std::string written = test::TempDir::read(file);
    // The file is the grid's own export, made again here by the exporter.
    const std::filesystem::path again = f.home / "again.htm";
    // The exporter returns the path it wrote. The title and subtitle must be those of view 1 for
    // the two files to match byte for byte.
    ASSERT_EQ(core::GridToHTMLFile(
                  f.grids.VsGrid, again.string(), "Current Visitors", "www: 2 Visitors", false, false, "Ostrel"),
        again.string());
    EXPECT_EQ(written, test::TempDir::read(again));
    EXPECT_NE(written.find("https://news.example.net/?a=1&amp;b=&lt;2&gt;"), std::string::npos);
    // The message is the file, and the line end that closes a single-part body before SMTP's ".".
    EXPECT_EQ(htmlPartBytes(peer.received().at(0).raw), written + "\r\n");
    // Entry 0 of the envelope is the sender, so entry 1 is the first recipient, here without the
    // blank it was typed with.
    EXPECT_EQ(peer.received().at(0).envelope.at(1), "RCPT ops@example.org");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask keeps only the permission bits: owner reads and writes, group reads, others get
    // nothing.
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // Typed with a leading blank: stored as typed, offered trimmed next time.
    EXPECT_EQ(f.storedHistory(), " ops@example.org ");
    EXPECT_EQ(f.lastMailed, " ops@example.org");

    webaccess::EmailViewModel second = f.model(2);
    second.load();
    EXPECT_EQ(second.items(), std::vector<std::string>{"ops@example.org"});
    EXPECT_EQ(second.send("ops@example.org;boss@example.org"), Outcome::Queued);
    ASSERT_TRUE(peer.waitFor(2));
    EXPECT_EQ(peer.received().at(1).envelope,
        (std::vector<std::string>{"FROM monitor@example.org", "RCPT ops@example.org", "RCPT boss@example.org"}));
    EXPECT_TRUE(std::filesystem::exists(f.home / "Alerts.htm"));
    EXPECT_EQ(f.storedHistory(), " ops@example.org ops@example.org;boss@example.org ");

    // The same address again adds nothing.
    webaccess::EmailViewModel third = f.model(1);
    third.load();
    // Matches the trimmed item that load took from the history, although the stored text began
    // with a blank.
    EXPECT_EQ(third.send("ops@example.org"), Outcome::Queued);
    EXPECT_EQ(f.storedHistory(), " ops@example.org ops@example.org;boss@example.org ");
}

// A mail server is set, so the missing recipient is the only reason left to refuse.
TEST(EmailView, AnEmptyRecipientIsRefusedBeforeAnythingIsWritten)
{
    EmailViewFixture f;
    f.settings.EmailServer = "127.0.0.1:1";
    webaccess::EmailViewModel model = f.model();
    model.load();
    EXPECT_EQ(model.send("   "), Outcome::NoRecipient);
    EXPECT_EQ(f.storedHistory(), "(none)");
    EXPECT_FALSE(std::filesystem::exists(f.home / "Current Visitors.htm"));
}
