// SPDX-License-Identifier: GPL-3.0-or-later
// The service controller's TCP link against a Qt server of the test's own on loopback: reply
// lines split at CR LF whatever the chunks, an over-long line cut at the cap with the rest up to
// its end dropped, IPv6 addresses with and without brackets, ports outside 1..65535 refused.
#include "utilities/svccontrol/QtControllerLink.h"

#include "SvcControlFixture.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace ostrel;
using svccontrol::QtControllerLink;

namespace {

struct Events final : svccontrol::ControllerLinkEvents {
    std::vector<int> connects;
    std::vector<std::pair<std::string, bool>> lines;
    std::vector<std::string> closes;
    void onConnected(int code, const std::string&) override { connects.push_back(code); }
    void onDataIn(const std::string& line, bool cut) override { lines.emplace_back(line, cut); }
    void onDisconnected(int, const std::string& description) override { closes.push_back(description); }
};

struct Peer {
    QTcpServer server;
    QTcpSocket* client = nullptr;
    explicit Peer(const QHostAddress& address = QHostAddress::LocalHost)
    {
        server.listen(address);
        QObject::connect(&server, &QTcpServer::newConnection, [this] { client = server.nextPendingConnection(); });
    }
    void send(const QByteArray& bytes)
    {
        client->write(bytes);
        client->flush();
    }
};

}  // namespace

TEST(QtControllerLink, SplitsRepliesAtCrLfAndCutsAnOverLongLine)
{
    Peer peer;
    Events events;
    QtControllerLink link;
    link.setEvents(&events);
    link.connectTo("127.0.0.1", peer.server.serverPort());
    ASSERT_TRUE(test::runUntil([&] { return !events.connects.empty() && peer.client; }));
    EXPECT_EQ(events.connects, std::vector<int>{0});
    ASSERT_TRUE(link.send("@HELLO").ok());
    ASSERT_TRUE(test::runUntil([&] { return peer.client->bytesAvailable() >= 8; }));
    EXPECT_EQ(peer.client->readAll(), QByteArray("@HELLO\r\n"));

    // A line end split between two writes, then a line of 300 KB in pieces, then a short line.
    peer.send("Form1 [Run");
    peer.send("ning]\r");
    ASSERT_TRUE(test::runUntil([&] { return peer.client->bytesToWrite() == 0; }));
    peer.send("\nrST\x1b");
    const QByteArray chunk(64 * 1024, 'x');
    for (int i = 0; i < 5; ++i)
        peer.send(chunk);
    peer.send("\r\nOK\r\n");
    ASSERT_TRUE(test::runUntil([&] { return events.lines.size() >= 3; }));
    ASSERT_EQ(events.lines.size(), 3u);
    EXPECT_EQ(events.lines[0], (std::pair<std::string, bool>{"Form1 [Running]", false}));
    EXPECT_EQ(events.lines[1].first.size(), size_t(QtControllerLink::MAX_LINE));
    EXPECT_EQ(events.lines[1].first.substr(0, 5), "rST\x1bx");
    EXPECT_TRUE(events.lines[1].second);
    EXPECT_EQ(events.lines[2], (std::pair<std::string, bool>{"OK", false}));

    // The monitor closing the connection is told; the link's own disconnect is not.
    peer.client->disconnectFromHost();
    ASSERT_TRUE(test::runUntil([&] { return !events.closes.empty(); }));
    EXPECT_FALSE(link.connected());
    EXPECT_FALSE(link.send("@STATUS").ok());
}

TEST(QtControllerLink, ConnectsOverIpv6AndRefusesPortsOutOfRange)
{
    Peer peer(QHostAddress::LocalHostIPv6);
    if (!peer.server.isListening())
        GTEST_SKIP() << "no IPv6 loopback here";
    for (const char* host : {"::1", "[::1]"}) {
        Events events;
        QtControllerLink link;
        link.setEvents(&events);
        link.connectTo(host, peer.server.serverPort());
        ASSERT_TRUE(test::runUntil([&] { return !events.connects.empty(); })) << host;
        EXPECT_EQ(events.connects, std::vector<int>{0}) << host;
        link.disconnect();
    }
    for (int64_t port : {int64_t(0), int64_t(-1), int64_t(65536), int64_t(8004) + 65536}) {
        Events events;
        QtControllerLink link;
        link.setEvents(&events);
        link.connectTo("127.0.0.1", port);
        ASSERT_TRUE(test::runUntil([&] { return !events.connects.empty(); })) << port;
        EXPECT_EQ(events.connects, std::vector<int>{QtControllerLink::BAD_PORT}) << port;
    }
}
