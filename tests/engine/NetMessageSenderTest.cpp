// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/notify/NetMessageSender.h"
#include "tests/support/PeerProcess.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace ostrel::engine;
using namespace ostrel::test;

namespace {

// Runs the network message sender against a real UDP socket on the loopback address, so host
// look-up, framing and sending are tested together. Each test passes the listener's port to
// SendNETMessage and then runs the event loop until datagrams arrive or a short wait has passed.
// The listener keeps what it has already read, which lets a wait condition poll it repeatedly and
// a later check still see the full list. Failures come back through the log callback given to the
// sender's constructor.
struct Listener {
    // Port 0 lets the system pick a free port, so tests running side by side do not collide.
    Listener() { socket.bind(QHostAddress::LocalHost, 0); }
    uint16_t port() const { return socket.localPort(); }
    std::vector<std::string> datagrams()
    {
        while (socket.hasPendingDatagrams())
            received.push_back(socket.receiveDatagram().data().toStdString());
        return received;
    }
    QUdpSocket socket;
    std::vector<std::string> received;
};

}  // namespace

TEST(NetMessageSender, EachListedHostGetsOneDatagramByteForByte)
{
    Listener listener;
    std::vector<std::string> log;
    NetMessageSender sender([&](const std::string& line) { log.push_back(line); });
    sender.SendNETMessage("127.0.0.1,localhost", "[www] Visitor from example.org", listener.port());
    ASSERT_TRUE(waitUntil([&] { return listener.datagrams().size() >= 2; }));
    const std::string expected = std::string("DISPLAY [www] Visitor from example.org") + '\x1B';
    EXPECT_EQ(listener.datagrams(), (std::vector<std::string>{expected, expected}));
    EXPECT_TRUE(log.empty());
}

TEST(NetMessageSender, ControlCharactersCannotSplitTheMessage)
{
    // 2025-07-01 #8: an agent with ESC, CR and LF.
    Listener listener;
    NetMessageSender sender([](const std::string&) {});
    sender.SendNETMessage("127.0.0.1", "agent\x1B\r\nDISPLAY x", listener.port());
    ASSERT_TRUE(waitUntil([&] { return !listener.datagrams().empty(); }));
    // ESC, CR and LF each become one space, hence three spaces after "agent". The only ESC left is
    // the one that ends the datagram, so the second DISPLAY stays plain text.
    EXPECT_EQ(listener.datagrams().at(0), std::string("DISPLAY agent   DISPLAY x\x1B"));
}

TEST(NetMessageSender, EmptyListsSendNothing)
{
    Listener listener;
    NetMessageSender sender([](const std::string&) {});
    sender.SendNETMessage("", "x", listener.port());
    sender.SendNETMessage(" ; , ", "x", listener.port());
    // Checked before the event loop runs, so a look-up that had been started would still be
    // counted here.
    EXPECT_EQ(sender.pending(), 0u) << "nothing to look up";
    runLoopFor(std::chrono::milliseconds(150));
    EXPECT_TRUE(listener.datagrams().empty());
}

// 2026-12-18, issue 33: a blank entry was looked up as a host, failed and dropped the rest of
// its list (and started the host look-up threads for nothing).
TEST(NetMessageSender, BlankEntriesAreSkippedAndTheRestOfTheListGetsTheMessage)
{
    Listener listener;
    std::vector<std::string> log;
    NetMessageSender sender([&](const std::string& line) { log.push_back(line); });
    sender.SendNETMessage("127.0.0.1; ;,  ,127.0.0.1", "x", listener.port());
    ASSERT_TRUE(waitUntil([&] { return listener.datagrams().size() >= 2; })) << (log.empty() ? "" : log[0]);
    // Two datagrams have already arrived; this extra time would let a wrong third one, or a late
    // failure, show up.
    runLoopFor(std::chrono::milliseconds(150));
    EXPECT_EQ(listener.datagrams().size(), 2u);
    EXPECT_TRUE(log.empty()) << log[0];
    EXPECT_EQ(sender.pending(), 0u);
}

TEST(NetMessageSender, AnUnknownHostIsLoggedAndStopsTheRestOfItsList)
{
    Listener listener;
    std::vector<std::string> log;
    NetMessageSender sender([&](const std::string& line) { log.push_back(line); });
    sender.SendNETMessage("127.0.0.1;no-such-host.invalid;127.0.0.1", "x", listener.port());
    ASSERT_TRUE(waitUntil([&] { return !log.empty(); }));
    runLoopFor(std::chrono::milliseconds(150));
    // Hosts are handled in list order: the first gets its datagram, the second fails to resolve,
    // and the third is never tried although it is the same reachable address.
    EXPECT_EQ(listener.datagrams().size(), 1u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("Failed to send network message to 127.0.0.1;no-such-host.invalid;127.0.0.1; "))
        << log[0];
}
