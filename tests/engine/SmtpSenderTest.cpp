// SPDX-License-Identifier: GPL-3.0-or-later
#include "SmtpPeer.h"
#include "engine/notify/MailMessage.h"
#include "engine/notify/SmtpSender.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace ostrel::engine;
using namespace ostrel::test;
using ostrel::values::Result;

namespace {

// Drives SmtpSender against a loopback peer and checks both ends: the outcome given to the
// callback and the mail the peer stored. The usual path is to start a peer, check that its port is
// not 0, call send(), run the event loop with waitUntil() until the Outcome is filled, and then
// read peer.received(). Outcome holds its result in an optional, so that a send without an answer
// yet differs from a failed one. The callback keeps a reference to the Outcome, which therefore
// has to live until the send has ended or the sender is gone.
struct Outcome {
    std::optional<Result<void>> result;
    SmtpOutcome full;
    bool done() const { return result.has_value(); }
};

std::string sampleMessage(const std::string& subject, const std::string& text)
{
    MailMessage m;
    m.from = "Monitor <monitor@example.org>";
    m.to = {"ops@example.org"};
    m.subject = subject;
    m.text = text;
    m.date = std::chrono::system_clock::now();
    m.messageId = makeMessageId(m.from, m.date);
    return m.build();
}

SmtpEnvelope envelope() { return {"monitor@example.org", {"ops@example.org", "boss@example.org"}}; }

void send(SmtpSender& sender, const SmtpServer& server, const std::string& message, Outcome& outcome)
{
    sender.send(server, envelope(), message, [&outcome](const SmtpOutcome& o) {
        outcome.result = o.sent;
        outcome.full = o;
    });
}

}  // namespace

TEST(SmtpSender, DeliversOneMessageWithItsEnvelopeAndBody)
{
    SmtpPeer peer;
    ASSERT_NE(peer.port(), 0) << peer.error();
    SmtpSender sender;
    Outcome outcome;
    send(sender, {peer.server()}, sampleMessage("Message From Ostrel", "Visitor arrived"), outcome);
    ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
    // The star opens the optional, so the test is on the Result inside it. Reading it is valid
    // only because the wait above has succeeded.
    ASSERT_TRUE(*outcome.result) << outcome.result->error().message;
    // The peer is another process, so its files are waited for even though the sender has already
    // reported success.
    ASSERT_TRUE(peer.waitFor(1));
    const ReceivedMail mail = peer.received().at(0);
    EXPECT_EQ(mail.envelope,
        (std::vector<std::string>{"FROM monitor@example.org", "RCPT ops@example.org", "RCPT boss@example.org"}));
    EXPECT_EQ(mail.parsed["subject"].toString(), "Message From Ostrel");
    // The text was given without a line end; the body arrives with one.
    EXPECT_EQ(mail.parsed["parts"].toArray().at(0).toObject()["content"].toString(), "Visitor arrived\n");
    EXPECT_TRUE(mail.parsed["defects"].toArray().isEmpty());
}

TEST(SmtpSender, LogsInWhenAUserIsSetAndKeepsThePasswordOutOfTheTrace)
{
    SmtpPeer peer({"--auth", "mailer:s3cr3t-pw"});
    ASSERT_NE(peer.port(), 0) << peer.error();
    SmtpSender sender;
    std::vector<std::string> trace;
    sender.setTrace([&](const std::string& line) { trace.push_back(line); });
    Outcome outcome;
    send(sender, {peer.server(), "mailer", "s3cr3t-pw"}, sampleMessage("s", "t"), outcome);
    ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
    ASSERT_TRUE(*outcome.result) << outcome.result->error().message;
    ASSERT_TRUE(peer.waitFor(1));
    EXPECT_EQ(peer.received().at(0).envelope.back(), "AUTH mailer");

    // Without this flag the loop would also pass on an empty trace, or on one that leaves out the
    // login altogether.
    bool sawAuth = false;
    for (const auto& line : trace) {
        sawAuth = sawAuth || line.starts_with("> AUTH");
        EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
        // The password must be absent in its encoded form as well, because base64 can be turned
        // back by anyone who reads the trace.
        EXPECT_EQ(line.find(encodeBase64("s3cr3t-pw")), std::string::npos) << line;
        // This is the AUTH PLAIN form: NUL, user, NUL, password, which makes 1 + 6 + 1 + 9 = 17
        // bytes. The length is given because a string built from the bare literal would end at the
        // leading NUL.
        EXPECT_EQ(line.find(encodeBase64(std::string("\0mailer\0s3cr3t-pw", 17))), std::string::npos) << line;
    }
    EXPECT_TRUE(sawAuth);
}

TEST(SmtpSender, RefusedLoginIsAFailure)
{
    SmtpPeer peer({"--auth", "mailer:right"});
    ASSERT_NE(peer.port(), 0) << peer.error();
    SmtpSender sender;
    Outcome outcome;
    send(sender, {peer.server(), "mailer", "wrong"}, sampleMessage("s", "t"), outcome);
    ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
    EXPECT_FALSE(*outcome.result);
    // A failed login has to stop the exchange before any message is handed over.
    EXPECT_TRUE(peer.received().empty());
}

TEST(SmtpSender, UsesStartTlsWhenOfferedAndChecksTheCertificate)
{
    TempDir certs;
    ASSERT_TRUE(makeLoopbackCertificate(certs));
    SmtpPeer peer({"--auth", "mailer:pw", "--tls", QString::fromStdString((certs / "cert.pem").string()),
        QString::fromStdString((certs / "key.pem").string())});
    ASSERT_NE(peer.port(), 0) << peer.error();
    SmtpSender sender;

    // The first send names no certificate file, so the self-signed certificate has no authority
    // behind it and verification fails.
    Outcome untrusted;
    send(sender, {peer.server(), "mailer", "pw"}, sampleMessage("s", "t"), untrusted);
    ASSERT_TRUE(waitUntil([&] { return untrusted.done(); }));
    ASSERT_FALSE(*untrusted.result) << "a certificate nobody vouches for is refused";
    EXPECT_EQ(untrusted.result->error().code, int(CURLE_PEER_FAILED_VERIFICATION)) << untrusted.result->error().message;
    EXPECT_TRUE(untrusted.result->error().message.starts_with("certificate of 127.0.0.1 not trusted: "))
        << untrusted.result->error().message;
    // permanent() tells failures that a later attempt can get past from those it cannot; this one
    // goes away once the certificate is trusted, as the next send shows.
    EXPECT_FALSE(untrusted.full.permanent()) << "trusting the certificate mends it";

    // A self-signed certificate is its own issuer, so the server's cert.pem can stand as the
    // authority file here.
    SmtpServer trusted{peer.server(), "mailer", "pw", (certs / "cert.pem").string()};
    Outcome outcome;
    send(sender, trusted, sampleMessage("s", "over TLS"), outcome);
    ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
    ASSERT_TRUE(*outcome.result) << outcome.result->error().message;
    ASSERT_TRUE(peer.waitFor(1));
    // Exactly one message: the send refused over the certificate left nothing at the peer.
    EXPECT_EQ(peer.received().size(), 1u);
}

TEST(SmtpSender, RefusedRecipientsAreNamedAndTheOthersReceiveTheMessage)
{
    SmtpPeer peer({"--refuse", "boss@example.org"});
    ASSERT_NE(peer.port(), 0) << peer.error();
    SmtpSender sender;
    Outcome outcome;
    send(sender, {peer.server()}, sampleMessage("s", "t"), outcome);
    ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
    // One accepted recipient is enough for success, so a caller has to look at refused to learn
    // who was left out.
    ASSERT_TRUE(*outcome.result) << outcome.result->error().message;
    ASSERT_EQ(outcome.full.refused.size(), 1u);
    EXPECT_EQ(outcome.full.refused[0].address, "boss@example.org");
    EXPECT_EQ(outcome.full.refused[0].replyCode, 550);
    EXPECT_EQ(outcome.full.refused[0].reply, "550 5.1.1 No such user here");
    ASSERT_TRUE(peer.waitFor(1));
    EXPECT_EQ(
        peer.received().at(0).envelope, (std::vector<std::string>{"FROM monitor@example.org", "RCPT ops@example.org"}));

    // Every recipient refused: a failure no retry can mend.
    Outcome none;
    // Calls the sender directly because the send() helper uses the envelope with two recipients,
    // and here the refused one must stand alone.
    sender.send({peer.server()}, {"monitor@example.org", {"boss@example.org"}}, sampleMessage("s", "t"),
        [&none](const SmtpOutcome& o) {
            none.result = o.sent;
            none.full = o;
        });
    ASSERT_TRUE(waitUntil([&] { return none.done(); }));
    EXPECT_FALSE(*none.result);
    EXPECT_TRUE(none.full.permanent());
    EXPECT_EQ(none.full.refused.size(), 1u);
}

TEST(SmtpSender, RefusedConnectionAndBadServerTextsFail)
{
    SmtpSender sender;
    for (const std::string& server :
        {"127.0.0.1:" + std::to_string(unusedTcpPort()), std::string("http://host"), std::string()}) {
        // A new Outcome for each server: a result left over from the previous turn would satisfy
        // the wait at once.
        Outcome outcome;
        send(sender, {server}, sampleMessage("s", "t"), outcome);
        ASSERT_TRUE(waitUntil([&] { return outcome.done(); })) << server;
        ASSERT_FALSE(*outcome.result) << server;
        EXPECT_FALSE(outcome.result->error().message.empty());
        EXPECT_FALSE(outcome.full.permanent()) << server;
    }
}

TEST(SmtpSender, ControlCharactersCannotAddACommandOrAMessage)
{
    // 2025-07-01 #8: a visitor's page with CR LF "." CR LF and a command after it.
    SmtpPeer peer;
    ASSERT_NE(peer.port(), 0) << peer.error();
    SmtpSender sender;
    // In SMTP a line holding a single dot ends the message data. If this text went out unchanged,
    // the peer would end the mail after the first line and take the following lines as commands
    // for a second mail.
    const std::string hostile = "GET /x\r\n.\r\nMAIL FROM:<evil@x>\r\nRCPT TO:<evil@x>\r\nDATA\r\nowned\r\n.\r\n";
    Outcome outcome;
    send(sender, {peer.server()}, sampleMessage("subject\r\nBcc: evil@x", hostile), outcome);
    ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
    ASSERT_TRUE(*outcome.result) << outcome.result->error().message;
    // The test looks for a mail that must not come, so it waits a fixed time; waitFor(1) would
    // return before a second mail had a chance to arrive.
    runLoopFor(std::chrono::milliseconds(300));
    const auto mails = peer.received();
    ASSERT_EQ(mails.size(), 1u);
    // One FROM and two RCPT lines; an injected recipient would make it more.
    EXPECT_EQ(mails[0].envelope.size(), 3u);
    // The subject carried a line break followed by a Bcc field, which must not become a header of
    // its own.
    EXPECT_FALSE(mails[0].parsed["headers"].toObject().contains("Bcc"));
    // The lone dot survives as text. The doubled line end comes from the text's own last one plus
    // the one added to the body.
    EXPECT_EQ(mails[0].parsed["parts"].toArray().at(0).toObject()["content"].toString(),
        "GET /x\n.\nMAIL FROM:<evil@x>\nRCPT TO:<evil@x>\nDATA\nowned\n.\n\n");
}

TEST(SmtpSender, ASilentServerNeverHoldsUpTheEventLoop)
{
    TempDir log;
    PeerProcess silent("sms_gateway.py", {"--dir", QString::fromStdString(log.path()), "--mode", "silent"});
    ASSERT_NE(silent.port(), 0) << silent.error();
    // Held by pointer so that the end of the test can destroy the sender while a send is under
    // way.
    auto sender = std::make_unique<SmtpSender>();
    // In SMTP the server speaks first, so a peer that says nothing leaves the client waiting for
    // the greeting.
    SmtpServer server{"127.0.0.1:" + std::to_string(silent.port())};
    server.replyTimeout = std::chrono::seconds(2);
    Outcome outcome;
    send(*sender, server, sampleMessage("s", "t"), outcome);

    // A 50 ms heartbeat: the longest gap between two beats shows any wait on the loop.
    QElapsedTimer clock;
    clock.start();
    qint64 lastBeat = 0;
    qint64 longestGap = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        // A gap is recorded only when the next beat comes, so a blocked loop shows up in the first
        // beat after the block.
        longestGap = std::max(longestGap, clock.elapsed() - lastBeat);
        lastBeat = clock.elapsed();
    });
    heartbeat.start(50);
    // One beat proves that the loop runs while the send is in progress; otherwise longestGap could
    // stay 0 and prove nothing.
    ASSERT_TRUE(waitUntil([&] { return lastBeat > 0; }, std::chrono::seconds(2)));
    EXPECT_FALSE(outcome.done()) << "the send is still waiting for the greeting";

    // The stall guard ends the send without waiting for an answer to QUIT.
    ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
    EXPECT_FALSE(*outcome.result);
    EXPECT_EQ(outcome.result->error().code, int(CURLE_OPERATION_TIMEDOUT));
    // Lets some more beats in, so that a block at the very end of the send is still measured.
    runLoopFor(std::chrono::milliseconds(200));
    // A wait on the loop for the reply would show a gap near the 2000 ms of replyTimeout, well
    // above this limit.
    EXPECT_LT(longestGap, 1000);

    // Dropping a send that is still waiting does not wait either.
    send(*sender, server, sampleMessage("s", "t"), outcome = {});
    ASSERT_TRUE(waitUntil([&] { return sender->pending() == 1 && TempDir::read(log / "conn-2.bin").empty(); }));
    // Leaves time for the exchange to reach its waiting state before the sender is destroyed.
    runLoopFor(std::chrono::milliseconds(300));
    const qint64 before = clock.elapsed();
    sender.reset();
    EXPECT_LT(clock.elapsed() - before, 1000);
}

TEST(SmtpSender, QueuedMessagesLeaveInOrderAndIdleFollowsTheLast)
{
    SmtpPeer peer;
    ASSERT_NE(peer.port(), 0) << peer.error();
    SmtpSender sender;
    int idle = 0;
    QObject::connect(&sender, &SmtpSender::idle, [&] { ++idle; });
    std::vector<int> order;
    for (int i = 1; i <= 3; ++i)
        sender.send({peer.server()}, envelope(), sampleMessage("n" + std::to_string(i), "t"),
            [&order, i](const SmtpOutcome& o) { order.push_back(o.sent ? i : -i); });
    // Nothing has run the event loop since the calls, so all three still count as pending, whether
    // started or queued.
    EXPECT_EQ(sender.pending(), 3u);
    ASSERT_TRUE(waitUntil([&] { return idle > 0; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // The signal marks the queue running empty, not the end of each message, hence 1 and not 3.
    EXPECT_EQ(idle, 1);
    EXPECT_EQ(sender.pending(), 0u);
    const auto mails = peer.received();
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_EQ(mails[2].parsed["subject"].toString(), "n3");
}
