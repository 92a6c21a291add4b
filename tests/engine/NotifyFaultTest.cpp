// SPDX-License-Identifier: GPL-3.0-or-later
// The notification sender against peers that are down, come back, or never come back.
#include "NotifySenderFixture.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;

// Drives mail and SMS sending through refused connections and temporary refusals, and checks that
// unsent messages wait for a later cycle instead of being lost or sent twice. Email_SendTimer
// stands for one timer cycle; network work then proceeds in the event loop until the settled count
// or the log shows that it has ended. That count runs from the fixture's construction, so
// waitSettled(2) means the second settlement overall. Ageing uses the fake clock, so a day passes
// without waiting.
TEST(NotifyFault, AServerDownForOneCycleReceivesTheBatchOnceAtTheNext)
{
    // 2026-12-17 #16: a batch whose send failed was emptied and lost.
    const uint16_t port = unusedTcpPort();
    NotifySender s;
    s.settings.EmailServer = "127.0.0.1:" + std::to_string(port);
    s.settings.EmailSendTo = "ops@example.org";
    s.settings.EmailEvery = 1;
    // An empty recipient puts the text in the batch for EmailSendTo, which the timer call sends.
    s.sender.SendEmail("First alert", 0, "");
    s.sender.Email_SendTimer();
    ASSERT_TRUE(s.waitSettled());
    EXPECT_EQ(s.sender.unsentMail(), 1u);
    const std::string log = s.qvmLog();
    EXPECT_EQ(occurrences(log, "SMTP: "), 1u) << log;
    EXPECT_EQ(occurrences(log, " From *Email notification to: ops@example.org failed.\n"), 1u) << log;

    // The peer takes the very port that was refused before, so the sender finds its server back
    // without any change of settings.
    SmtpPeer peer({"--port", QString::number(port)});
    ASSERT_EQ(peer.port(), port) << peer.error();
    s.sender.SendEmail("Second alert", 0, "");
    s.sender.Email_SendTimer();
    ASSERT_TRUE(peer.waitFor(2));
    ASSERT_TRUE(s.waitSettled(2));
    s.sender.Email_SendTimer();
    s.sender.Email_SendTimer();
    // Two more cycles have run with nothing left to send; this wait gives a repeated delivery time
    // to reach the peer.
    runLoopFor(std::chrono::milliseconds(300));
    const auto mails = peer.received();
    ASSERT_EQ(mails.size(), 2u) << "each batch once";
    EXPECT_EQ(bodyOf(mails[0]), "First alert\n\n\n") << "the older batch first";
    EXPECT_EQ(bodyOf(mails[1]), "Second alert\n\n\n");
    EXPECT_EQ(s.sender.unsentMail(), 0u);
}

TEST(NotifyFault, AMailboxThatSaysTryLaterHoldsUpNoOtherMail)
{
    // The peer answers RCPT for this mailbox with a temporary 451 and accepts other recipients.
    SmtpPeer peer({"--defer", "busy@example.org"});
    ASSERT_NE(peer.port(), 0) << peer.error();
    NotifySender s;
    s.settings.EmailServer = peer.server();
    s.settings.EmailEvery = 1;
    s.sender.SendEmail("Only for busy", 0, "busy@example.org");
    s.sender.SendEmail("For both", 0, "busy@example.org;ops@example.org");
    s.sender.SendEmail("For ops", 0, "ops@example.org");
    ASSERT_TRUE(peer.waitFor(2));
    ASSERT_TRUE(s.waitSettled());
    auto mails = peer.received();
    ASSERT_EQ(mails.size(), 2u) << "the deferred message does not hold up the others";
    EXPECT_EQ(bodyOf(mails[0]), "For both\n");
    // The refused recipient splits the message: ops@ gets it now, and only the part for busy@ is
    // held back.
    EXPECT_EQ(mails[0].envelope.back(), "RCPT ops@example.org");
    EXPECT_EQ(bodyOf(mails[1]), "For ops\n");
    // The two are "Only for busy" and the busy@ part of "For both".
    EXPECT_EQ(s.sender.unsentMail(), 2u) << "both tries for busy@ wait for the next cycle";
    EXPECT_EQ(occurrences(s.qvmLog(), "SMTP: recipient busy@example.org refused: 451 4.2.1"), 2u) << s.qvmLog();

    s.sender.Email_SendTimer();
    ASSERT_TRUE(s.waitSettled(2));
    EXPECT_EQ(peer.received().size(), 2u) << "nothing delivered twice";
    EXPECT_EQ(s.sender.unsentMail(), 2u);
    // Each held message was tried once more, adding two refusals to the earlier two.
    EXPECT_EQ(occurrences(s.qvmLog(), "SMTP: recipient busy@example.org refused: 451 4.2.1"), 4u);
}

TEST(NotifyFault, TheMailBacklogKeepsTheNewestThousandForADay)
{
    NotifySender s;
    s.settings.EmailServer = "127.0.0.1:" + std::to_string(unusedTcpPort());
    s.settings.EmailEvery = 1;
    // Five more than the limit, so alerts 1 to 5 are the ones pushed out.
    for (int n = 1; n <= 1005; ++n)
        s.sender.sndEmailTo("ops@example.org", "alert " + std::to_string(n), "", false);
    ASSERT_TRUE(s.waitSettled());
    EXPECT_EQ(s.sender.unsentMail(), 1000u);
    s.sender.Email_SendTimer();
    ASSERT_TRUE(s.waitSettled(2));
    const std::string dropped =
        "SMTP: 5 unsent messages dropped, the oldest first (kept: 1000 or 64 MB at most, for 24 hours)\n";
    EXPECT_EQ(occurrences(s.qvmLog(), dropped), 1u) << "one line for the five";
    EXPECT_EQ(occurrences(s.qvmLog(), "unsent messages dropped"), 1u);

    // All entries carry the same fake time, so they reach exactly 24 hours together. The next
    // cycle expires them before it returns, which is why no wait is needed before the checks.
    s.clock.advanceSeconds(24 * 3600);
    s.sender.Email_SendTimer();
    EXPECT_EQ(s.sender.unsentMail(), 0u);
    EXPECT_NE(s.qvmLog().find("SMTP: 1000 unsent messages dropped"), std::string::npos);
}

TEST(NotifyFault, TheSmsQueueSurvivesARefusedConnectionAndLeavesAtTheNextCycle)
{
    // 2026-12-17 #16: a gateway that refused the connection cost every queued message.
    const uint16_t port = unusedTcpPort();
    NotifySender s;
    s.settings.EmailEvery = 1;
    s.settings.SMSServerName = "127.0.0.1";
    s.settings.SMSServerPort = int16_t(port);
    // An empty result means the message was queued; the refused connection shows only later, in
    // the log.
    EXPECT_EQ(s.sender.SendSMSMessage("111", "Site down"), "");
    ASSERT_TRUE(waitUntil([&] { return !s.qvmLog().empty(); }));
    EXPECT_NE(s.qvmLog().find("Error connecting to Textolan on 127.0.0.1: "), std::string::npos);
    // The queue text ends each command with ESC, while the same command goes over the wire ending
    // in SOH, as the gateway's file shows below.
    EXPECT_EQ(s.sender.SMSQueue(), "SEND 111\tSite down\t2025-07-01\t09:05:03\x1B");

    TempDir dir;
    PeerProcess gateway(
        "sms_gateway.py", {"--dir", QString::fromStdString(dir.path()), "--port", QString::number(port)});
    ASSERT_EQ(gateway.port(), port) << gateway.error();
    s.sender.Email_SendTimer();
    ASSERT_TRUE(waitUntil([&] { return s.sender.SMSQueue().empty(); }));
    runLoopFor(std::chrono::milliseconds(200));
    // This is the first connection the gateway itself has seen, since the refused attempt never
    // reached it. The identify line comes first and the queued command follows once, still with
    // the time at which it was queued.
    EXPECT_EQ(TempDir::read(dir / "conn-1.bin"),
        "IDRCU.2.0.001\x01"
        "SEND 111\tSite down\t2025-07-01\t09:05:03\x01");
}

TEST(NotifyFault, TheSmsQueueIsBoundedLikeTheMail)
{
    NotifySender s;
    s.settings.SMSServerName = "127.0.0.1";
    s.settings.SMSServerPort = int16_t(unusedTcpPort());
    s.settings.EmailEvery = 1;
    std::string numbers;
    for (int n = 1; n <= 1002; ++n)
        numbers += std::to_string(n) + ";";
    EXPECT_EQ(s.sender.SendSMSMessage(numbers, "t"), "");
    // 1002 numbers make 1002 commands; the limit of 1000 drops those for 1 and 2, so the queue now
    // begins with 3.
    EXPECT_TRUE(s.sender.SMSQueue().starts_with("SEND 3\t"));
    s.sender.Email_SendTimer();
    // The drops happened while queueing, and the timer cycle reports them together in one line.
    EXPECT_EQ(occurrences(s.qvmLog(), "SMS queue: 2 unsent messages dropped"), 1u) << s.qvmLog();
    s.clock.advanceSeconds(24 * 3600);
    s.sender.Email_SendTimer();
    EXPECT_EQ(s.sender.SMSQueue(), "");
    EXPECT_EQ(occurrences(s.qvmLog(), "SMS queue: 1000 unsent messages dropped"), 1u);
}
