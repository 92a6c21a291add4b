// SPDX-License-Identifier: GPL-3.0-or-later
// The network tool windows: the whois server by host, the whois window against a loopback peer,
// the ping report's lines and the trace grid.
#include "console/nettools/NetworkToolWindows.h"
#include "console/nettools/PingReport.h"
#include "console/nettools/TraceHops.h"
#include "console/nettools/WhoisQuery.h"

#include "platform/fakes/RecordingPrompter.h"
#include "uikit/ImageList.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::console;

// Compares against the fields of WhoisServers rather than literal names, so a changed default
// server does not break the test.
TEST(WhoisQuery, ChoosesTheRegistryByTopLevelDomainAndShortensTheHost)
{
    WhoisServers servers;
    struct Case {
        const char* whoisHost;
        const char* host;
        std::string server;
    };
    const Case cases[] = {
        {"www.example.com?q=1&x", "example.com", servers.generic},
        {"mail.shop.example.org", "example.org", servers.generic},
        {"a.b.example.co.uk", "example.co.uk", servers.uk},
        {"b.co.uk", "b.co.uk", servers.uk},
        {"www.agency.gov", "agency.gov", servers.gov},
        {"host.army.mil", "army.mil", servers.mil},
        {"www.example.de", "www.example.de", servers.other},
        {"x.www.example.de", "www.example.de", servers.other},
        {"192.0.2.7", "192.0.2.7", servers.numeric},
        {"", "", servers.numeric},
        {"localhost", "localhost", servers.noDot},
    };
    for (const Case& c : cases) {
        WhoisQuery query = WhoisQuery::prepare(c.whoisHost, servers);
        EXPECT_EQ(query.host, c.host) << c.whoisHost;
        EXPECT_EQ(query.server, c.server) << c.whoisHost;
        EXPECT_EQ(query.port, 43);
        // The caption and the status show the shortened host, not what was passed in.
        EXPECT_EQ(query.caption(), std::string("Who Is: ") + c.host);
        EXPECT_EQ(query.status(), std::string("Connecting to ") + c.host);
    }
}

// The override replaces server and port; the host is still shortened as usual.
TEST(WhoisQuery, AnOverrideSendsEveryQueryToOneServer)
{
    WhoisServers servers;
    servers.override = "127.0.0.1:4343";
    WhoisQuery query = WhoisQuery::prepare("www.example.com", servers);
    EXPECT_EQ(query.server, "127.0.0.1");
    EXPECT_EQ(query.port, 4343);
    EXPECT_EQ(query.host, "example.com");
    // The brackets separate the colons of an IPv6 address from the one before the port, and they
    // are not part of the server name.
    servers.override = "[::1]:4343";
    EXPECT_EQ(WhoisQuery::prepare("x", servers).server, "::1");
}

TEST(WhoisQuery, TheReplyKeepsItsLinesAndLosesControlCharacters)
{
    // Both "\r\n" and a bare "\n" come out as "\r\n", and the tab stays. Escape, bell and delete
    // are dropped one character at a time, so the printable rest of the colour sequence, "[31m",
    // remains.
    EXPECT_EQ(WhoisReplyText("a\r\nb\nc\x1b[31m\x07\td\x7f"), "a\r\nb\r\nc[31m\td");
}

namespace {

/// A whois peer on loopback: answers each query as `behaviour` says and keeps what was asked.
class WhoisPeer {
public:
    // Silent takes the query and leaves the connection open, so the client has to give up by
    // itself; CloseAtOnce hangs up without reading.
    enum class Behaviour { Answer, Silent, Huge, CloseAtOnce };
    explicit WhoisPeer(Behaviour behaviour) : m_behaviour(behaviour)
    {
        // No port is given, so the system picks a free one. Listening already in the constructor
        // means servers() can tell the port straight away.
        m_server.listen(QHostAddress::LocalHost);
        // The peer lives in the test's own thread and gets its turn only while the test runs the
        // event loop, as the wait in lookUp does.
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            if (m_behaviour == Behaviour::CloseAtOnce) {
                socket->disconnectFromHost();
                return;
            }
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                // A query may arrive in pieces. They are gathered until the line end that
                // completes a whois query, and the peer answers after that.
                asked += socket->readAll();
                if (!asked.endsWith("\r\n") || m_behaviour == Behaviour::Silent)
                    return;
                // The control character in the answer is there to show that the window removes it.
                // The huge reply starts as 1048576 bytes; each run of 99 turns into the 5 bytes of
                // "line\n", 10591 times with 67 bytes left over, which makes 53022 bytes.
                if (m_behaviour == Behaviour::Answer)
                    socket->write("Domain Name: EXAMPLE.COM\r\nRegistrar: Test\x01 Registrar\r\n");
                else
                    socket->write(QByteArray(1024 * 1024, 'x').replace(QByteArray(99, 'x'), "line\n"));
                // Qt closes the socket once the data still waiting has been written, so the reply
                // is not cut short.
                socket->disconnectFromHost();
            });
        });
    }
    // Uses the override, so that lookups of any host end at this peer.
    WhoisServers servers() const
    {
        WhoisServers s;
        s.override = "127.0.0.1:" + std::to_string(m_server.serverPort());
        return s;
    }
    QByteArray asked;

private:
    Behaviour m_behaviour;
    QTcpServer m_server;
};

/// Runs the window's lookup of `host` against the peer until its reply box changes.
QString lookUp(frmWhoIs& window, const std::string& host)
{
    window.WhoisHost = host;
    // The call only starts the lookup; the reply comes through the event loop. A failure also puts
    // a text in the box and ends the wait, so an empty result means that nothing happened within 5
    // seconds. The tests use a new window per lookup, since text already in the box would end the
    // wait at once.
    window.WhoIsLookup();
    (void)QTest::qWaitFor([&] { return !window.replyText().isEmpty(); }, 5000);
    return window.replyText();
}

}  // namespace

TEST(frmWhoIs, ShowsTheRegistrysReplyForTheShortenedHost)
{
    WhoisPeer peer(WhoisPeer::Behaviour::Answer);
    frmWhoIs window(peer.servers());
    QString reply = lookUp(window, "www.example.com?page=2");
    // The registry receives the shortened host and a line end, without the "www" or the query
    // string.
    EXPECT_EQ(peer.asked, "example.com\r\n");
    // The box gives its lines back with "\n" alone, although the peer sent "\r\n".
    EXPECT_EQ(reply, "Domain Name: EXAMPLE.COM\nRegistrar: Test Registrar\n");
    EXPECT_EQ(window.windowTitle(), "Who Is: example.com");
    EXPECT_EQ(window.statusText(), "Connecting to example.com");
}

// Three ways to fail, all with the same text: no answer in time, a connection closed without a
// reply, and a connection refused.
TEST(frmWhoIs, AFailedQuerySaysAnErrorOccurred)
{
    for (auto behaviour : {WhoisPeer::Behaviour::Silent, WhoisPeer::Behaviour::CloseAtOnce}) {
        WhoisPeer peer(behaviour);
        frmWhoIs window(peer.servers());
        // Well below the 5 seconds lookUp waits, so the silent peer ends in the window's own
        // time-out and not in the test's.
        window.client().setTimeout(300);
        EXPECT_EQ(lookUp(window, "example.com"), WHOIS_FAILED);
    }
    // Nobody listening.
    WhoisServers nobody;
    nobody.override = "127.0.0.1:1";
    frmWhoIs window(nobody);
    EXPECT_EQ(lookUp(window, "example.com"), WHOIS_FAILED);
}

TEST(frmWhoIs, AHugeReplyIsCutAtItsCap)
{
    WhoisPeer peer(WhoisPeer::Behaviour::Huge);
    frmWhoIs window(peer.servers());
    QString reply = lookUp(window, "example.com");
    ASSERT_FALSE(reply.isEmpty());
    EXPECT_LE(reply.size(), WhoisClient::REPLY_CAP);
    // The lower bound shows that the beginning of the reply was kept; a short error text would
    // also pass the upper one.
    EXPECT_GT(reply.size(), WhoisClient::REPLY_CAP / 2);
}

// Without an answer there is no smallest or largest time, so those two places stay blank, while
// the average is given as 0 rather than dividing by zero answers.
TEST(PingReport, FiveTimeOutsGiveNoTimesAndAnAverageOfZero)
{
    PingReport report;
    report.begin("192.0.2.9");
    ProbeResult timeout;
    timeout.kind = ProbeResult::Kind::TimedOut;
    for (int i = 1; i <= 5; ++i)
        report.add(i, timeout);
    report.finish();
    std::vector<std::string> expected = {
        "Pinging 192.0.2.9 with 32 bytes of data",
        "\tRequest timed out.",
        "\tRequest timed out.",
        "\tRequest timed out.",
        "\tRequest timed out.",
        "\tRequest timed out.",
        "",
        "Ping statistics for 192.0.2.9",
        "\tPackets: Sent =  5, Received = 0, Lost = 5",
        "Approximate round trip times in milli-seconds:",
        "\tMinimum = ms, Maximum = ms, Average = 0ms",
    };
    EXPECT_EQ(report.lines(), expected);
}

TEST(PingReport, AnswersCountTowardsTheTimesAndTimeOutsDoNot)
{
    PingReport report;
    report.begin("host");
    auto reply = [](int ms) {
        ProbeResult r;
        r.kind = ProbeResult::Kind::Reply;
        r.from = "2001:db8::9";
        r.milliseconds = ms;
        r.ttl = 62;
        return r;
    };
    // Placed first and last, so the times must come from the three answers between them.
    ProbeResult timeout;
    timeout.kind = ProbeResult::Kind::TimedOut;
    report.add(1, timeout);
    report.add(2, reply(0));
    report.add(3, reply(4));
    report.add(4, reply(7));
    report.add(5, timeout);
    report.finish();
    const auto& lines = report.lines();
    // One heading, five probes, a blank line and four lines of statistics make 11. Probe n is
    // therefore at index n, and index 2 below is the second probe.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[2], "\tReply from 2001:db8::9: bytes=32 Time=0ms TTL=62");
    EXPECT_EQ(lines[8], "\tPackets: Sent =  5, Received = 3, Lost = 2");
    // A 0 ms answer on a near host is a time like any other; the mean of 0, 4 and 7 rounds to 4.
    EXPECT_EQ(lines[10], "\tMinimum = 0ms, Maximum = 7ms, Average = 4ms");
}

// Takes the grid through a whole round: load, go, hops, error, a new host and a second go.
TEST(TraceHops, EachHopFillsItsRowAndNamesArriveLater)
{
    std::vector<std::string> looked;
    // Stands in for the lookup of stored names and notes each address it is asked for.
    TraceHops hops([&](std::string_view address) {
        looked.emplace_back(address);
        return std::string("stored.example");
    });
    // The key is cut at its first colon only; the later ones belong to the IPv6 address.
    hops.load("3:2001:db8::5");
    EXPECT_EQ(hops.host(), "2001:db8::5");
    EXPECT_EQ(hops.dnsName(), "stored.example");
    // Row 0 holds the headings, so hop n is found in row n.
    EXPECT_EQ(hops.grid().rowCount(), 1);
    EXPECT_NE(hops.grid().text(0, 2).find("IP Address"), std::string::npos);
    EXPECT_EQ(hops.status(), "Click Go to start.");

    ASSERT_TRUE(hops.go());
    EXPECT_FALSE(hops.goEnabled());
    // A second go is refused while the trace is running.
    EXPECT_FALSE(hops.go());
    hops.hop(1, "2001:db8:1::1", 1);
    // An empty address with a time of -1 stands for a hop that did not answer, shown as "*".
    hops.hop(2, "", -1);
    hops.hop(3, "2001:db8::5", 12);
    hops.hopResolved(1, "router.example");
    ASSERT_EQ(hops.grid().rowCount(), 4);
    EXPECT_EQ(hops.grid().text(1, 0), "1");
    EXPECT_EQ(hops.grid().text(1, 2), "2001:db8:1::1");
    EXPECT_EQ(hops.grid().text(1, 3), "router.example");
    EXPECT_EQ(hops.grid().text(2, 1), "*");
    EXPECT_EQ(hops.grid().text(3, 1), "12");
    // Both lookups were for the traced host; the router's address was not looked up here, and its
    // name came through hopResolved.
    EXPECT_EQ(looked, (std::vector<std::string>{"2001:db8::5", "2001:db8::5"}));

    hops.error("Destination host unreachable");
    EXPECT_EQ(hops.status(), "Destination host unreachable");
    hops.setHost("192.0.2.1");
    EXPECT_TRUE(hops.goEnabled());
    ASSERT_TRUE(hops.go());
    // The new trace starts with the old hops removed and the headings kept.
    EXPECT_EQ(hops.grid().rowCount(), 1);
}

// The "invalid" top-level domain is reserved and does not resolve. The recording prompter notes
// the box instead of showing it, so the test need not close one.
TEST(frmPing, AHostThatDoesNotResolveIsReportedInABox)
{
    platform::RecordingPrompter prompter;
    frmPing window(nullptr, prompter);
    window.hostField().setText("no-such-host.invalid");
    window.onStart();
    // Resolving happens in the background and may be slow to fail, hence the long limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.shown.empty(); }, 10000));
    EXPECT_NE(prompter.shown[0].text.find("Unknown host"), std::string::npos) << prompter.shown[0].text;
    EXPECT_FALSE(window.run().running());
    // The heading is written before the name is resolved; no probe lines follow it.
    EXPECT_EQ(window.lines(), QStringList{"Pinging no-such-host.invalid with 32 bytes of data"});
}

// The part of the key before its first colon is dropped, and loading alone does not start a trace.
TEST(frmTracert, LoadingTakesTheAddressOfTheVisitorKey)
{
    uikit::ImageList images = uikit::ImageList::builtIn();
    frmTracert window([](std::string_view) { return std::string("name.example"); }, [] { return false; }, images);
    window.VisitorKey = "12:2001:db8::7";
    window.load();
    EXPECT_EQ(window.hostField().text(), "2001:db8::7");
    EXPECT_EQ(window.statusText(), "Click Go to start.");
    EXPECT_TRUE(window.goButton().isEnabled());
}
