// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotifySenderFixture.h"
#include "tests/support/ScopedTimeZone.h"

#include <QJsonArray>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::engine;
using namespace ostrel::test;

namespace {

// clang-format off
constexpr char HOSTILE[] = "agent\r\nQUIT\x01SEND 999\tx\x1B" "end";
// clang-format on

using Sender = NotifySender;

}  // namespace

TEST(frmEmail, SiteBatchAloneCountsOnlyWhenADefaultAddressIsSet)
{
    Sender s;
    s.settings.EmailServer = "127.0.0.1:25";
    s.sites.site(1).EmailAddress = "www@example.org";
    s.sender.SendEmail("first", 1, "");
    s.sender.SendEmail("second", 1, "");
    // Without a default address the texts are still collected for the site, each followed by an
    // empty line, but they don't count as pending.
    EXPECT_EQ(s.sites.site(1).PendingEmailText, "first\r\n\r\nsecond\r\n\r\n");
    EXPECT_EQ(s.sender.pendingCount(), 0);

    // From here on texts for the same site are counted, though they still don't enter the default
    // batch. The first two aren't counted afterwards, so the total is 2 and not 4.
    s.settings.EmailSendTo = "ops@example.org";
    s.sender.SendEmail("third", 1, "");
    s.sender.SendEmail("fourth", 1, "");
    EXPECT_EQ(s.sender.defaultBatch(), "");
    EXPECT_EQ(s.sender.pendingCount(), 2);
    EXPECT_EQ(s.tool, (std::pair<bool, std::string>{true, " 2 Pending Messages"}));
}

TEST(frmEmail, TextsChooseTheirBatches)
{
    // siteBatch is what site 1 holds after the call, whichever site the text was for. The row for
    // site 2 therefore expects it empty, although site 1 has no address there either. A text that
    // enters two batches counts once.
    struct Case {
        const char* what;
        int32_t site;
        bool siteAddress;
        bool globalAlso;
        const char* sendTo;
        std::string siteBatch;
        std::string defaultBatch;
        int32_t count;
    };
    const Case cases[] = {
        {"global also: both batches", 1, true, true, "ops@x", "t\r\n\r\n", "t\r\n\r\n", 1},
        {"site 0: default only", 0, true, false, "ops@x", "", "t\r\n\r\n", 1},
        {"site without address: default only", 2, false, false, "ops@x", "", "t\r\n\r\n", 1},
        {"nowhere to go: nothing counted", 0, false, false, "", "", "", 0},
    };
    for (const auto& c : cases) {
        // A new sender for each case, so that no batch or count carries over from the row before.
        Sender s;
        s.settings.EmailServer = "127.0.0.1:25";
        s.settings.EmailSendTo = c.sendTo;
        if (c.siteAddress)
            s.sites.site(1).EmailAddress = "www@x";
        s.sites.site(1).EmailGlobalAlso = c.globalAlso;
        s.sender.SendEmail("t", c.site, "");
        EXPECT_EQ(s.sites.site(1).PendingEmailText, c.siteBatch) << c.what;
        EXPECT_EQ(s.sender.defaultBatch(), c.defaultBatch) << c.what;
        EXPECT_EQ(s.sender.pendingCount(), c.count) << c.what;
    }
}

TEST(frmEmail, NoMailServerMeansNothingIsBatchedOrSent)
{
    // EmailServer stays unset. One text takes the batch route and one names its recipient, and
    // neither may leave a trace, even with a default address present.
    Sender s;
    s.settings.EmailSendTo = "ops@x";
    s.sender.SendEmail("t", 0, "");
    s.sender.SendEmail("t", 0, "direct@x");
    EXPECT_EQ(s.sender.defaultBatch(), "");
    EXPECT_EQ(s.sender.pendingCount(), 0);
    EXPECT_EQ(s.sender.unsentMail(), 0u);
}

TEST(frmEmail, BatchesLeaveAsOneMessagePerSiteOnTheTimersCycle)
{
    ScopedTimeZone zone("UTC");  // the Date header is checked as text
    SmtpPeer peer;
    // Port 0 means the peer didn't start. Stopping here gives its error text instead of a later
    // timeout.
    ASSERT_NE(peer.port(), 0) << peer.error();
    Sender s;
    s.settings.EmailServer = peer.server();
    s.settings.EmailSendTo = "ops@example.org;boss@example.org";
    s.settings.EmailEvery = 5;
    s.sites.site(1).EmailAddress = "www@example.org";
    s.sites.site(2).EmailAddress = "shop@example.org";
    // Four texts fall into three batches: two for site 1, one for site 2 and one for the default
    // address. That gives a pending count of 4 but only three mails.
    s.sender.SendEmail("Alert one", 1, "");
    s.sender.SendEmail("Alert two", 1, "");
    s.sender.SendEmail("Exception", 2, "");
    s.sender.SendEmail("Default", 0, "");

    for (int tick = 1; tick <= 4; ++tick)
        s.sender.Email_SendTimer();
    EXPECT_EQ(s.sender.pendingCount(), 4) << "nothing leaves before the fifth tick";
    s.sender.Email_SendTimer();
    // The count drops as soon as the batches are handed over, before the peer has the mails.
    // Arrival is awaited separately below.
    EXPECT_EQ(s.sender.pendingCount(), 0);
    EXPECT_FALSE(s.tool.first);
    EXPECT_TRUE(s.sites.site(1).PendingEmailText.empty());

    ASSERT_TRUE(peer.waitFor(3));
    const auto mails = peer.received();
    // An assertion rather than an expectation, because the lines below index the list.
    ASSERT_EQ(mails.size(), 3u);
    // The mails come in the order site 1, site 2, default batch. The checks by index depend on it.
    EXPECT_EQ(mails[0].envelope, (std::vector<std::string>{"FROM monitor@example.org", "RCPT www@example.org"}));
    EXPECT_EQ(subjectOf(mails[0]), "Message From Ostrel");
    // Each text brings its own empty line from the batch, and the message ends with one more line
    // break, hence three at the end. The parsed body has plain \n where the batch holds \r\n.
    EXPECT_EQ(bodyOf(mails[0]), "Alert one\n\nAlert two\n\n\n");
    EXPECT_EQ(mails[1].envelope.at(1), "RCPT shop@example.org");
    // The default address is a list split at the semicolon: one message with two recipients, not
    // two messages.
    EXPECT_EQ(mails[2].envelope,
        (std::vector<std::string>{"FROM monitor@example.org", "RCPT ops@example.org", "RCPT boss@example.org"}));
    EXPECT_EQ(bodyOf(mails[2]), "Default\n\n\n");
    const QJsonObject headers = mails[2].parsed["headers"].toObject();
    EXPECT_EQ(headers["From"].toString(), "Ostrel <monitor@example.org>");
    EXPECT_EQ(headers["Date"].toString(), "Tue, 01 Jul 2025 09:05:03 +0000") << "from the clock";
    EXPECT_TRUE(headers["Message-ID"].toString().endsWith("@example.org>"));
    EXPECT_EQ(s.qvmLog(), "");
}

TEST(frmEmail, AnExplicitAddressIsSentAtOnceAndNeverCounted)
{
    SmtpPeer peer;
    ASSERT_NE(peer.port(), 0) << peer.error();
    Sender s;
    s.settings.EmailServer = peer.server();
    s.settings.EmailSendTo = "ops@example.org";
    // Both a site and a default address are given, yet the third argument alone decides the
    // recipients. No timer tick follows, so the arrival below proves that the mail doesn't wait
    // for a cycle.
    s.sender.SendEmail("Now", 1, "a@example.org;b@example.org");
    EXPECT_EQ(s.sender.pendingCount(), 0);
    ASSERT_TRUE(peer.waitFor(1));
    EXPECT_EQ(peer.received().at(0).envelope,
        (std::vector<std::string>{"FROM monitor@example.org", "RCPT a@example.org", "RCPT b@example.org"}));
}

TEST(frmEmail, AReportFileIsTheMessageWithItsCaptionOnTop)
{
    // 2026-12-17 #16: mail readers showed a text part and an attachment to open.
    SmtpPeer peer;
    ASSERT_NE(peer.port(), 0) << peer.error();
    Sender s;
    s.settings.EmailServer = peer.server();
    // The tag is in capitals and carries an attribute, so the caption has to be placed after the
    // whole tag, whatever its case. The run of 2000 characters exceeds the 998 that SMTP mail
    // allows in a line, so the body must be encoded for transfer and come back unbroken.
    const std::string page = "<html><head><title>r</title></head>\r\n<BODY bgcolor=\"white\">" +
        std::string(2000, 'v') + "</BODY></html>\r\n";
    const auto file = s.data.write("www Daily Report.htm", page);
    s.sender.sndEmailTo("ops@example.org", "Daily Report For Site:R&D <www>", file.string(), true);
    ASSERT_TRUE(peer.waitFor(1));
    const ReceivedMail mail = peer.received().at(0);
    const QJsonArray parts = mail.parsed["parts"].toArray();
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(mail.parsed["headers"].toObject()["Content-Type"].toString(), "text/html; charset=\"utf-8\"");
    // The caption is plain text put into HTML: & becomes &amp; and the angle brackets become &lt;
    // and &gt;, so "<www>" is shown and not taken for a tag.
    EXPECT_EQ(bodyOf(mail),
        "<html><head><title>r</title></head>\n<BODY bgcolor=\"white\"><p>Daily Report For Site:R&amp;D "
        "&lt;www&gt;</p>\n" +
            std::string(2000, 'v') + "</BODY></html>\n\n");
    EXPECT_TRUE(mail.parsed["defects"].toArray().isEmpty());

    // The mailed view has no caption: the page alone.
    s.sender.sndEmailTo("ops@example.org", "", file.string(), true);
    // The peer counts from its start, so the second mail is awaited as 2 and read at index 1.
    ASSERT_TRUE(peer.waitFor(2));
    EXPECT_EQ(bodyOf(peer.received().at(1)),
        "<html><head><title>r</title></head>\n<BODY bgcolor=\"white\">" + std::string(2000, 'v') +
            "</BODY></html>\n\n");
}

TEST(frmEmail, AMissingReportFileIsReportedWithTheRecipients)
{
    Sender s;
    s.settings.EmailServer = "127.0.0.1:25";
    // The server setting only has to be filled in: the missing file ends the attempt before a mail
    // is queued. The log line names both the path and the recipients.
    s.sender.sndEmailTo("ops@example.org", "t", (s.data / "missing.htm").string(), true);
    EXPECT_NE(s.qvmLog().find("File not found: " + (s.data / "missing.htm").string() +
                  " From *Email notification to: ops@example.org failed.\n"),
        std::string::npos)
        << s.qvmLog();
    EXPECT_EQ(s.sender.unsentMail(), 0u) << "nothing to send again";
    // The failure goes to the log alone; no prompt may appear.
    EXPECT_TRUE(s.prompter.shown.empty());
}

TEST(frmEmail, DisplayNamesStayInTheHeaderAndTheEnvelopeGetsBareAddresses)
{
    // 2026-12-17 #16: "RCPT TO:<Ops Team <ops@example.org>>" was refused and the mail lost.
    SmtpPeer peer;
    ASSERT_NE(peer.port(), 0) << peer.error();
    Sender s;
    s.settings.EmailServer = peer.server();
    // The list mixes semicolon and comma as separators, and the comma inside the quoted name must
    // not split it. It yields three recipients, not four.
    s.sender.SendEmail("Alert", 0, "Ops Team <ops@example.org>; \"Boss, The\" <boss@example.org>,x@example.org");
    ASSERT_TRUE(peer.waitFor(1));
    const ReceivedMail mail = peer.received().at(0);
    EXPECT_EQ(mail.envelope,
        (std::vector<std::string>{
            "FROM monitor@example.org", "RCPT ops@example.org", "RCPT boss@example.org", "RCPT x@example.org"}));
    // The header keeps the names and joins the entries with a comma, whatever separator the caller
    // used.
    EXPECT_EQ(mail.parsed["headers"].toObject()["To"].toString(),
        "Ops Team <ops@example.org>, \"Boss, The\" <boss@example.org>, x@example.org");
    EXPECT_TRUE(mail.parsed["defects"].toArray().isEmpty());
}

TEST(frmEmail, ARefusedMailboxIsLoggedAndTheOthersReceiveTheMessage)
{
    // 2026-12-17 #16: one refused recipient used to sink the message for the whole list.
    SmtpPeer peer({"--refuse", "gone@example.org"});
    ASSERT_NE(peer.port(), 0) << peer.error();
    Sender s;
    s.settings.EmailServer = peer.server();
    // With a cycle of one tick, the single Email_SendTimer() call further down is enough to
    // trigger a resend if one were queued.
    s.settings.EmailEvery = 1;
    s.sender.SendEmail("Alert", 0, "ops@example.org;gone@example.org;boss@example.org");
    ASSERT_TRUE(peer.waitFor(1));
    ASSERT_TRUE(s.waitSettled());
    // The envelope lists only accepted recipients, so the refused one is missing while the order
    // of the others is kept.
    EXPECT_EQ(peer.received().at(0).envelope,
        (std::vector<std::string>{"FROM monitor@example.org", "RCPT ops@example.org", "RCPT boss@example.org"}));
    EXPECT_EQ(occurrences(s.qvmLog(), "SMTP: recipient gone@example.org refused: 550 5.1.1 No such user here\n"), 1u)
        << s.qvmLog();

    // A message nobody on its list may receive is refused for good: logged, not sent again.
    s.sender.SendEmail("Alert", 0, "gone@example.org");
    ASSERT_TRUE(s.waitSettled(2));
    EXPECT_EQ(s.sender.unsentMail(), 0u);
    // Gives a wrongly kept message its chance to leave, and the loop then runs long enough for it
    // to show up at the peer.
    s.sender.Email_SendTimer();
    runLoopFor(std::chrono::milliseconds(300));
    EXPECT_EQ(peer.received().size(), 1u);
    const std::string log = s.qvmLog();
    // One refusal for each of the two messages; a resend would add a third.
    EXPECT_EQ(occurrences(log, "SMTP: recipient gone@example.org refused"), 2u) << log;
    // Only the second message failed as a whole. The first reached two recipients, so it logs the
    // refusal but no failed notification.
    EXPECT_EQ(occurrences(log, "From *Email notification to: gone@example.org failed.\n"), 1u) << log;
}

TEST(frmEmail, AnUntrustedStartTlsRelayIsNamedPlainlyAndTheMailWaitsForTrust)
{
    TempDir certs;
    // The certificate is made for this test, so the sender has no reason to trust it until it is
    // named as caFile below.
    ASSERT_TRUE(makeLoopbackCertificate(certs));
    SmtpPeer peer({"--tls", QString::fromStdString((certs / "cert.pem").string()),
        QString::fromStdString((certs / "key.pem").string())});
    ASSERT_NE(peer.port(), 0) << peer.error();
    Sender s;
    s.settings.EmailServer = peer.server();
    s.settings.EmailEvery = 1;
    s.sender.SendEmail("Alert", 0, "ops@example.org");
    ASSERT_TRUE(s.waitSettled());
    EXPECT_NE(s.qvmLog().find("SMTP: certificate of 127.0.0.1 not trusted: "), std::string::npos) << s.qvmLog();
    // Unlike a refused recipient, a certificate problem can be put right, so the mail is kept for
    // a later cycle.
    EXPECT_EQ(s.sender.unsentMail(), 1u);

    // The admin trusts the relay's certificate; the next cycle delivers.
    SmtpServer transport;
    transport.caFile = (certs / "cert.pem").string();
    // The new transport has to apply to the mail already waiting, not just to mails queued
    // afterwards.
    s.sender.setMailTransport(transport);
    s.sender.Email_SendTimer();
    ASSERT_TRUE(peer.waitFor(1));
    ASSERT_TRUE(s.waitSettled(2));
    EXPECT_EQ(s.sender.unsentMail(), 0u);
}

TEST(frmEmail, LogsInWithTheSettingsAndNeverLogsThePassword)
{
    SmtpPeer peer({"--auth", "mailer:pa55-word"});
    ASSERT_NE(peer.port(), 0) << peer.error();
    Sender s;
    s.settings.EmailServer = peer.server();
    s.settings.EmailUserName = "mailer";
    s.settings.EmailPassword = "pa55-word";
    s.sender.sndEmailTo("ops@example.org", "t", "", false);
    ASSERT_TRUE(peer.waitFor(1));
    // The peer records the login as the last envelope entry, after sender and recipients.
    EXPECT_EQ(peer.received().at(0).envelope.back(), "AUTH mailer");

    // The settings are changed on the living sender, so the next mail must log in with the new
    // password.
    s.settings.EmailPassword = "wrong";
    s.sender.sndEmailTo("ops@example.org", "t", "", false);
    // The first mail leaves the log empty, so the first entry belongs to the rejected login. Both
    // passwords are then searched for, the earlier one by its beginning.
    ASSERT_TRUE(waitUntil([&] { return !s.qvmLog().empty(); }));
    EXPECT_EQ(s.qvmLog().find("pa55"), std::string::npos);
    EXPECT_EQ(s.qvmLog().find("wrong"), std::string::npos);
}

TEST(frmEmail, ClosingSendsEveryBatchBeforeTheSenderGoes)
{
    SmtpPeer peer;
    ASSERT_NE(peer.port(), 0) << peer.error();
    Sender s;
    s.settings.EmailServer = peer.server();
    s.settings.EmailSendTo = "ops@example.org";
    s.sites.site(2).EmailAddress = "shop@example.org";
    s.sender.SendEmail("last words", 2, "");
    s.sender.SendEmail("last words", 0, "");
    // No timer tick has run, so both batches are still held. The call must hand them over and wait
    // for delivery, which is why the checks below don't wait for the peer.
    s.sender.QueryUnload();
    EXPECT_EQ(s.sender.unsentMail(), 0u);
    EXPECT_EQ(peer.received().size(), 2u) << "sent before QueryUnload returned";
    EXPECT_TRUE(s.sender.Unload());
}

TEST(frmEmail, AServiceRefusesToUnload)
{
    Sender s;
    // In service mode Unload() answers false; the closing test above gets true without it.
    s.state.ServiceMode = true;
    EXPECT_FALSE(s.sender.Unload());
}

TEST(frmEmail, SmsRequestsGoToTheGatewayInListOrder)
{
    TempDir dir;
    PeerProcess gateway("sms_gateway.py", {"--dir", QString::fromStdString(dir.path()), "--mode", "ok"});
    ASSERT_NE(gateway.port(), 0) << gateway.error();
    Sender s;
    s.settings.SMSServerName = "127.0.0.1";
    // The setting is a signed 16-bit number, so a port above 32767 is stored as negative: 50000
    // becomes -15536. The sender must read it back as unsigned to reach the gateway.
    s.settings.SMSServerPort = int16_t(gateway.port());
    EXPECT_EQ(s.sender.SendSMSMessage("111,222", "Site down"), "");
    // The identify line takes 14 bytes and each command 39. After one command the file holds 53
    // bytes, after both 92, so more than 60 means that the second has begun to arrive.
    ASSERT_TRUE(
        waitUntil([&] { return s.sender.SMSQueue().empty() && TempDir::read(dir / "conn-1.bin").size() > 60; }));
    // Leaves time for the rest of the second command, and for anything surplus, before the exact
    // comparison.
    runLoopFor(std::chrono::milliseconds(100));
    EXPECT_EQ(TempDir::read(dir / "conn-1.bin"),
        "IDRCU.2.0.001\x01"
        "SEND 111\tSite down\t2025-07-01\t09:05:03\x01"
        "SEND 222\tSite down\t2025-07-01\t09:05:03\x01");
}

TEST(frmEmail, EmptyNumberListsQueueNothing)
{
    Sender s;
    s.settings.SMSServerName = "127.0.0.1";
    s.settings.SMSServerPort = int16_t(unusedTcpPort());
    // Lists made of separators alone contain no number. They are no error either: the result is
    // empty, as for a successful call.
    for (const char* numbers : {"", ";", ",;,"})
        EXPECT_EQ(s.sender.SendSMSMessage(numbers, "t"), "");
    runLoopFor(std::chrono::milliseconds(100));
    EXPECT_EQ(s.sender.SMSQueue(), "");
    EXPECT_EQ(s.qvmLog(), "");
}

TEST(frmEmail, PollFileModeWritesOneLinePerNumber)
{
    Sender s;
    // Chooses the poll file instead of the gateway connection, so no server name or port is
    // needed.
    s.settings.SMSConnect = 1;
    s.settings.SMSFolder = s.data.folder();
    // The semicolon at the end adds no third, empty number. The lines carry the same fields as the
    // gateway command, without SEND and ended by \r\n.
    EXPECT_EQ(s.sender.SendSMSMessage("111;222;", "Site down"), "");
    EXPECT_EQ(s.sender.SMSQueue(), "");
    EXPECT_EQ(TempDir::read(s.data / "POLLED.TXT"),
        "111\tSite down\t2025-07-01\t09:05:03\r\n"
        "222\tSite down\t2025-07-01\t09:05:03\r\n");

    s.settings.SMSFolder = (s.data / "no-such-folder").string() + "/";
    // The folder doesn't exist, so the file can't be written. The caller gets the reason as the
    // return value, and the log must quote that same text.
    const std::string failure = s.sender.SendSMSMessage("333", "t");
    EXPECT_FALSE(failure.empty());
    EXPECT_NE(s.qvmLog().find("Failed to send message to Textolan: " + failure + "\n"), std::string::npos);
}

TEST(frmEmail, TheTimerCycleRetriesAStalledSmsQueue)
{
    TempDir dir;
    PeerProcess gateway("sms_gateway.py", {"--dir", QString::fromStdString(dir.path()), "--mode", "close"});
    ASSERT_NE(gateway.port(), 0) << gateway.error();
    Sender s;
    s.settings.EmailEvery = 1;
    s.settings.SMSServerName = "127.0.0.1";
    s.settings.SMSServerPort = int16_t(gateway.port());
    s.sender.SendSMSMessage("111", "t");
    ASSERT_TRUE(waitUntil([&] { return !TempDir::read(dir / "conn-1.bin").empty(); }));
    // The gateway hangs up after the first connection. The sender needs the event loop to notice
    // this before the tick, or there would be no stalled queue to retry.
    runLoopFor(std::chrono::milliseconds(100));
    s.sender.Email_SendTimer();
    // The gateway writes one file per connection, so data in the second file shows that the
    // request was kept and a new connection opened.
    ASSERT_TRUE(waitUntil([&] { return !TempDir::read(dir / "conn-2.bin").empty(); }));
}

TEST(frmEmail, NetworkMessagesGoToTheConfiguredPort)
{
    QUdpSocket listener;
    // Port 0 lets the system pick a free port. The socket must be bound before the message is
    // sent, since UDP doesn't keep a datagram for a later listener.
    ASSERT_TRUE(listener.bind(QHostAddress::LocalHost, 0));
    Sender s;
    s.settings.NetAlertUDPPort = int16_t(listener.localPort());
    s.sender.SendNETMessage("127.0.0.1", "[www] Visitor");
    ASSERT_TRUE(waitUntil([&] { return listener.hasPendingDatagrams(); }));
    // The message is a single datagram: the command word, the text, and an ESC that marks the end.
    EXPECT_EQ(listener.receiveDatagram().data().toStdString(), std::string("DISPLAY [www] Visitor\x1B"));
}

TEST(frmEmail, OutsideTextAddsNoCommandLineOrFieldToAnyChannel)
{
    // 2025-07-01 #8: a log line with CR, LF, SOH, TAB and ESC in the visitor's agent.
    SmtpPeer peer;
    ASSERT_NE(peer.port(), 0) << peer.error();
    TempDir dir;
    PeerProcess gateway("sms_gateway.py", {"--dir", QString::fromStdString(dir.path()), "--mode", "ok"});
    ASSERT_NE(gateway.port(), 0) << gateway.error();
    QUdpSocket listener;
    ASSERT_TRUE(listener.bind(QHostAddress::LocalHost, 0));
    Sender s;
    s.settings.EmailServer = peer.server();
    s.settings.SMSServerName = "127.0.0.1";
    s.settings.SMSServerPort = int16_t(gateway.port());
    s.settings.NetAlertUDPPort = int16_t(listener.localPort());

    s.sender.SendEmail(HOSTILE, 0, "ops@example.org");
    s.sender.SendSMSMessage("111", HOSTILE);
    s.sender.SendNETMessage("127.0.0.1", HOSTILE);
    // Switching to the poll file must not disturb the request already queued for the gateway. It
    // is still expected on the wire below.
    s.settings.SMSConnect = 1;
    s.settings.SMSFolder = s.data.folder();
    s.sender.SendSMSMessage("111", HOSTILE);

    ASSERT_TRUE(peer.waitFor(1));
    // Waits for the network message and the gateway queue together; the mail has been awaited just
    // before.
    ASSERT_TRUE(waitUntil([&] { return listener.hasPendingDatagrams() && s.sender.SMSQueue().empty(); }));
    runLoopFor(std::chrono::milliseconds(200));
    const auto mails = peer.received();
    ASSERT_EQ(mails.size(), 1u);
    // One sender and one recipient. The QUIT line in the text stays part of the body, where line
    // breaks are legitimate.
    EXPECT_EQ(mails[0].envelope.size(), 2u);
    // clang-format off
    EXPECT_EQ(bodyOf(mails[0]), "agent\nQUIT\x01SEND 999\tx\x1B" "end\n");
    // clang-format on

    const std::string wire = TempDir::read(dir / "conn-1.bin");
    EXPECT_EQ(std::count(wire.begin(), wire.end(), '\x01'), 2) << "the identify line and one command";
    // Three tabs separate number, text, date and time. The tab inside the text would make a fourth
    // and shift the fields.
    EXPECT_EQ(std::count(wire.begin(), wire.end(), '\t'), 3);
    EXPECT_EQ(wire.find_first_of("\r\n\x1B"), std::string::npos);

    const std::string datagram = listener.receiveDatagram().data().toStdString();
    EXPECT_EQ(datagram.find_first_of("\r\n\x01\t"), std::string::npos);
    // ESC ends the message, so the one inside the text must be gone and the only one left is the
    // last character.
    EXPECT_EQ(datagram.find('\x1B'), datagram.size() - 1);

    const std::string poll = TempDir::read(s.data / "POLLED.TXT");
    // One request makes one line with three tabs, as on the wire; a line break kept from the text
    // would add a second record.
    EXPECT_EQ(std::count(poll.begin(), poll.end(), '\n'), 1);
    EXPECT_EQ(std::count(poll.begin(), poll.end(), '\t'), 3);
}

TEST(frmEmail, SendingNeverHoldsUpTheEventLoop)
{
    TempDir dir;
    // Accepts connections but never answers. It stands in for both the mail server and the SMS
    // gateway, so both channels are waiting at the same time.
    PeerProcess silent("sms_gateway.py", {"--dir", QString::fromStdString(dir.path()), "--mode", "silent"});
    ASSERT_NE(silent.port(), 0) << silent.error();
    Sender s;
    s.settings.EmailServer = "127.0.0.1:" + std::to_string(silent.port());
    s.settings.EmailSendTo = "ops@example.org";
    s.settings.EmailEvery = 1;
    s.settings.SMSServerName = "127.0.0.1";
    s.settings.SMSServerPort = int16_t(silent.port());
    s.sender.SendEmail("alert", 0, "");
    s.sender.SendSMSMessage("111", "alert");
    // Needed to start the mail: the text only went into the default batch, while the SMS request
    // is queued by its own call.
    s.sender.Email_SendTimer();

    // A timer of 100 ms must fire well within a second. If either channel waited for its server by
    // blocking, the timer would come late.
    EXPECT_LT(singleShotDelay(std::chrono::milliseconds(100)), 1000);
    EXPECT_EQ(s.sender.unsentMail(), 1u) << "the mail still waits for the server's greeting";
    EXPECT_FALSE(s.sender.SMSQueue().empty()) << "the request still waits for the gateway";
}
