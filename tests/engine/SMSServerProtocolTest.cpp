// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/notify/SMSServerProtocol.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace ostrel::engine;
using namespace ostrel::test;

namespace {

// Tests the dialogue with the SMS gateway over real loopback connections, mostly against a peer
// process whose mode decides how it answers. Commands are queued first; ConnectSMSServer then
// opens the connection and sends the identify line, and the commands follow one by one as replies
// arrive. The peer records the bytes of each connection in a numbered file, which shows what was
// really sent. Replies are handled in the event loop, so tests wait on the queue, the connection
// state, the log or those files.
const ostrel::values::Date NOW = *ostrel::values::Date::fromParts(2025, 7, 1, 9, 5, 3);

/// The gateway peer, the dialogue under test and what it wrote to the program log.
struct Gateway {
    // Both callbacks write to the same log, so an empty log rules out errors as well as ordinary
    // lines.
    explicit Gateway(const char* mode)
        : peer("sms_gateway.py", {"--dir", QString::fromStdString(dir.path()), "--mode", mode}),
          protocol([this](const std::string& line) { log.push_back(line); },
              [this](const ostrel::values::Error& e, const std::string& label) {
                  log.push_back(e.message + " From " + label);
              })
    {}
    SmsGatewayTarget target() const { return {"127.0.0.1", peer.port(), "2.0.001"}; }
    // Connections are numbered from 1 in the order the gateway sees them.
    std::string received(int connection = 1) const
    {
        return TempDir::read(dir / ("conn-" + std::to_string(connection) + ".bin"));
    }

    // The order of these members matters: the peer's arguments use dir, and the protocol's
    // callbacks use log, so each must be built before and destroyed after its user.
    TempDir dir;
    PeerProcess peer;
    std::vector<std::string> log;
    SMSServerProtocol protocol;
};

}  // namespace

TEST(SMSServerProtocol, DialogueSendsEveryQueuedCommandThenCloses)
{
    Gateway g("ok");
    ASSERT_NE(g.peer.port(), 0) << g.peer.error();
    g.protocol.queueCommand(smsCommand("111", "first", NOW));
    g.protocol.queueCommand(smsCommand("222", "second", NOW));
    g.protocol.ConnectSMSServer(g.target());
    // Not being connected is also true before the connection opens, so the empty queue is needed
    // to show that the dialogue has run.
    ASSERT_TRUE(waitUntil([&] { return g.protocol.SMSQueue().empty() && !g.protocol.connected(); }));
    runLoopFor(std::chrono::milliseconds(100));
    EXPECT_EQ(g.received(),
        "IDRCU.2.0.001\x01"
        "SEND 111\tfirst\t2025-07-01\t09:05:03\x01"
        "SEND 222\tsecond\t2025-07-01\t09:05:03\x01");
    EXPECT_TRUE(g.log.empty());
}

TEST(SMSServerProtocol, CommandsQueuedWhileConnectedReopenWithTheIdentifyLine)
{
    Gateway g("silent");
    ASSERT_NE(g.peer.port(), 0) << g.peer.error();
    g.protocol.queueCommand(smsCommand("111", "first", NOW));
    g.protocol.ConnectSMSServer(g.target());
    ASSERT_TRUE(waitUntil([&] { return g.protocol.connected(); }));
    g.protocol.queueCommand(smsCommand("222", "second", NOW));
    g.protocol.ConnectSMSServer(g.target());
    // One identify line is 13 characters and an SOH, 14 bytes, so 28 bytes are two of them. Both
    // are in the first connection's file, so the second call used the open connection.
    ASSERT_TRUE(waitUntil([&] { return g.received().size() >= 28; }));
    EXPECT_EQ(g.received(), "IDRCU.2.0.001\x01IDRCU.2.0.001\x01");
    // The silent gateway never answers, so neither command may be sent or removed.
    EXPECT_EQ(g.protocol.queuedCommands(), 2u);
}

TEST(SMSServerProtocol, AnErrorReplyIsLoggedAndTheNextCommandStillGoes)
{
    Gateway g("error");
    ASSERT_NE(g.peer.port(), 0) << g.peer.error();
    g.protocol.queueCommand(smsCommand("111", "first", NOW));
    g.protocol.queueCommand(smsCommand("222", "second", NOW));
    g.protocol.ConnectSMSServer(g.target());
    ASSERT_TRUE(waitUntil([&] { return g.protocol.SMSQueue().empty() && !g.protocol.connected(); }));
    // One line for each command: an ERROR reply uses up its command, which is not tried again, and
    // the dialogue goes on to the next.
    EXPECT_EQ(g.log, (std::vector<std::string>{"Textolan: ERROR no credit", "Textolan: ERROR no credit"}));
    EXPECT_NE(g.received().find("SEND 222"), std::string::npos);
}

TEST(SMSServerProtocol, RefusedConnectionLogsTheServerAndKeepsTheQueue)
{
    std::vector<std::string> log;
    SMSServerProtocol protocol(
        [&](const std::string& line) { log.push_back(line); }, [](const ostrel::values::Error&, const std::string&) {});
    // Queued first because an empty queue would open no connection, and there would be no failure
    // to test.
    protocol.queueCommand(smsCommand("111", "first", NOW));
    protocol.ConnectSMSServer({"127.0.0.1", unusedTcpPort(), "2.0.001"});
    ASSERT_TRUE(waitUntil([&] { return !log.empty(); }));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("Error connecting to Textolan on 127.0.0.1: ")) << log[0];
    EXPECT_EQ(protocol.queuedCommands(), 1u) << "kept for the next cycle";
}

TEST(SMSServerProtocol, AnEmptyQueueConnectsNowhere)
{
    Gateway g("ok");
    ASSERT_NE(g.peer.port(), 0) << g.peer.error();
    g.protocol.ConnectSMSServer(g.target());
    // Gives a connection opened by mistake time to reach the gateway and leave its file.
    runLoopFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(g.protocol.connected());
    EXPECT_FALSE(std::filesystem::exists(g.dir / "conn-1.bin"));
}

TEST(SMSServerProtocol, AGatewayThatClosesLeavesTheQueueForTheNextCycle)
{
    Gateway g("close");
    ASSERT_NE(g.peer.port(), 0) << g.peer.error();
    g.protocol.queueCommand(smsCommand("111", "first", NOW));
    g.protocol.ConnectSMSServer(g.target());
    // Waits for the identify line first; otherwise the next wait could succeed before the
    // connection had even opened.
    ASSERT_TRUE(waitUntil([&] { return !g.received().empty(); }));
    ASSERT_TRUE(waitUntil([&] { return !g.protocol.connected(); }));
    EXPECT_FALSE(g.protocol.SMSQueue().empty());
    g.protocol.ConnectSMSServer(g.target());  // the next timer cycle
    ASSERT_TRUE(waitUntil([&] { return !g.received(2).empty(); }));
    // Only the identify line has gone out, because a command waits for the gateway's answer. That
    // is why the queue is still complete after the connection closes.
    EXPECT_EQ(g.received(2), "IDRCU.2.0.001\x01");
}

TEST(SMSServerProtocol, ASilentGatewayNeverHoldsUpTheEventLoop)
{
    Gateway g("silent");
    ASSERT_NE(g.peer.port(), 0) << g.peer.error();
    g.protocol.queueCommand(smsCommand("111", "first", NOW));
    g.protocol.ConnectSMSServer(g.target());
    // A 100 ms timer must fire in under a second while the gateway stays silent, which would fail
    // if the protocol blocked while waiting for a reply.
    EXPECT_LT(singleShotDelay(std::chrono::milliseconds(100)), 1000);
    EXPECT_FALSE(g.protocol.SMSQueue().empty()) << "still waiting for the gateway's OK";
}

TEST(SMSServerProtocol, ConnectionThatNeverCompletesTimesOut)
{
    // A listener whose accept queue is full drops further SYNs, so only our time-out ends the
    // attempt.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    // The address was bound with port 0, so the port the system chose has to be read back before
    // anyone can connect.
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int filler = socket(AF_INET, SOCK_STREAM, 0);
    // This connection is never accepted and fills the queue, so the protocol's own attempt gets no
    // answer at all, neither accepted nor refused.
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    std::vector<std::string> log;
    SMSServerProtocol protocol(
        [&](const std::string& line) { log.push_back(line); }, [](const ostrel::values::Error&, const std::string&) {});
    protocol.setConnectTimeout(std::chrono::milliseconds(300));
    protocol.queueCommand(smsCommand("111", "first", NOW));
    protocol.ConnectSMSServer({"127.0.0.1", ntohs(address.sin_port), "2.0.001"});
    // The result is kept so that both sockets are closed before an assertion can leave the test.
    const bool ended = waitUntil([&] { return !log.empty(); }, std::chrono::seconds(5));
    close(filler);
    close(listener);
    ASSERT_TRUE(ended);
    // The 300 ms limit is well inside the 5 second wait, so this text comes from the protocol's
    // own time-out. The command stays queued, as after a refusal.
    EXPECT_EQ(log[0], "Error connecting to Textolan on 127.0.0.1: Connection timed out");
    EXPECT_EQ(protocol.queuedCommands(), 1u);
}
