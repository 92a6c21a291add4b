// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/touch/frmTouch.h"

#include "platform/fakes/FakeClock.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace ostrel;
using namespace ostrel::engine;

namespace {

/// A loopback web server that answers every request with one status line, and can be stopped
/// and started again on its port.
class LoopbackWebServer {
public:
    // The handler is connected before start() listens, so the first connection already finds it.
    // Each status other than the default lets a test play a server that is up but answers with an
    // error.
    explicit LoopbackWebServer(std::string status = "200 OK") : m_status(std::move(status))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Data may arrive in pieces, so it is gathered until the blank line that ends
                    // the request headers. One buffer serves all connections, which requires that
                    // requests come one after another.
                    m_request += socket->readAll().toStdString();
                    if (m_request.find("\r\n\r\n") == std::string::npos)
                        return;
                    // Keeps the request line alone, for example "GET /alive.htm HTTP/1.1".
                    requests.push_back(m_request.substr(0, m_request.find("\r\n")));
                    m_request.clear();
                    socket->write(QByteArray::fromStdString(
                        "HTTP/1.0 " + m_status + "\r\nContent-Type: text/html\r\nContent-Length: 2\r\n\r\nok"));
                    // Qt closes the socket only after the pending bytes are written, so the answer
                    // is not cut off.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        EXPECT_TRUE(start());
    }
    // On the first call m_port is 0 and the system picks a free port, which is then stored. A call
    // after stop() asks for that same port, so a domain() handed out earlier stays valid.
    bool start() { return m_server.listen(QHostAddress::LocalHost, m_port) && (m_port = m_server.serverPort()) != 0; }
    void stop() { m_server.close(); }
    std::string domain() const { return "127.0.0.1:" + std::to_string(m_port); }

    std::vector<std::string> requests;

private:
    QTcpServer m_server;
    std::string m_status;
    std::string m_request;
    uint16_t m_port = 0;
};

struct Recorded {
    int32_t site;
    int16_t number;
    std::string value;
    // Tells a missing value from an empty text, since both leave value as "".
    bool hasValue;
};

// Sets up a frmTouch with everything it refers to and counts its outcomes. The order of the
// members matters: clock, sites and log are passed to touch and must be built before it, as dir
// must be before log. Tests fill in each site's Domain afterwards, before the first tick.
struct TouchRig {
    explicit TouchRig(int siteCount)
    {
        for (int i = 1; i <= siteCount; ++i) {
            core::SiteRecord site;
            site.Name = "site" + std::to_string(i);
            site.Touch = true;
            site.TouchEvery = 1;
            site.NextTouchTime = clock.now();
            sites.Sites.push_back(site);
        }
        touch.setTimeout(std::chrono::seconds(5));
        QObject::connect(&touch, &frmTouch::checked, [this](int32_t, bool) { ++outcomes; });
    }
    /// A minute later, one tick, and its outcomes.
    bool tick(int expected)
    {
        // One second more than a minute, so that a site with TouchEvery 1 is due at each tick.
        clock.advanceSeconds(61);
        // Outcomes add up over the life of the rig, so the wait compares with the count from
        // before this tick.
        const int before = outcomes;
        touch.TouchTimer_Timer();
        return test::waitUntil([&] { return outcomes >= before + expected; });
    }

    platform::FakeClock clock;
    core::SiteTable sites;
    std::vector<Recorded> exceptions;
    test::TempDir dir;
    core::ProgramLog log{dir.path(), clock};
    frmTouch touch{sites, clock, log,
        [this](int32_t site, int16_t number, values::Date, std::optional<values::Variant> value, std::string_view,
            int32_t) {
            exceptions.push_back({site, number, value ? value->toString() : "", value.has_value()});
            return true;
        }};
    int outcomes = 0;
};

}  // namespace

// Surrounding spaces go, a given scheme stays in its own spelling, and a slash is added only where
// none stands. The colons in "[::1]:8080" must not be taken for a scheme.
TEST(frmTouch, AddressGetsOneSchemeAndOneSlash)
{
    struct Case {
        const char* domain;
        const char* page;
        const char* address;
    };
    const Case cases[] = {
        {"www.example.org", "index.htm", "http://www.example.org/index.htm"},
        {"  www.example.org  ", "", "http://www.example.org/"},
        {"HTTPS://www.example.org/", "a/b.php?x=1", "HTTPS://www.example.org/a/b.php?x=1"},
        {"http://www.example.org/shop", "", "http://www.example.org/shop/"},
        {"[::1]:8080", "up", "http://[::1]:8080/up"},
    };
    for (const Case& c : cases) {
        core::SiteRecord site;
        site.Domain = c.domain;
        site.TouchPage = c.page;
        EXPECT_EQ(frmTouch::touchAddress(site), c.address) << c.domain;
    }
}

TEST(frmTouch, AServerStoppedAndRestartedGivesFailuresThenOneResumed)
{
    LoopbackWebServer server;
    TouchRig rig(1);
    rig.sites.site(1).Domain = server.domain();
    rig.sites.site(1).TouchPage = "alive.htm";

    ASSERT_TRUE(rig.tick(1));
    EXPECT_TRUE(rig.exceptions.empty());
    EXPECT_EQ(server.requests, std::vector<std::string>{"GET /alive.htm HTTP/1.1"});

    server.stop();
    // Each failed check reports again, so three ticks give three exceptions and not just one for
    // the change of state.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(rig.tick(1));
    ASSERT_EQ(rig.exceptions.size(), 3u);
    for (const Recorded& r : rig.exceptions) {
        EXPECT_EQ(r.site, 1);
        EXPECT_EQ(r.number, TOUCH_FAILED);
        // Matches "connect" with a small or a capital first letter.
        EXPECT_NE(r.value.find("onnect"), std::string::npos) << r.value;
    }
    EXPECT_TRUE(rig.sites.site(1).TouchFailed);
    // 2026-12-18, issue 34: the exception's value holds 20 characters of libcurl's reason; the
    // program log keeps it whole, with the address asked for.
    const std::string log = test::TempDir::read(rig.dir / "QVM.LOG");
    // The shortened value is the beginning of the full reason, so it must stand directly after the
    // address and the colon.
    EXPECT_NE(log.find("Availability check of site1 failed: http://" + server.domain() +
                  "/alive.htm: " + rig.exceptions[0].value),
        std::string::npos)
        << log;

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(rig.tick(1));
    // The second good check must add nothing: three failures and one TOUCH_RESUMED make the four
    // expected below.
    ASSERT_TRUE(rig.tick(1));
    ASSERT_EQ(rig.exceptions.size(), 4u);
    EXPECT_EQ(rig.exceptions[3].number, TOUCH_RESUMED);
    EXPECT_FALSE(rig.exceptions[3].hasValue);
    EXPECT_FALSE(rig.sites.site(1).TouchFailed);
    EXPECT_NE(test::TempDir::read(rig.dir / "QVM.LOG").find("alive.htm answers again"), std::string::npos);
}

// 2026-12-18, issue 34: with ticks exactly a minute apart a check due every 5 minutes ran every 6.
TEST(frmTouch, ACheckRunsEveryTouchEveryMinutesWithTicksAMinuteApart)
{
    LoopbackWebServer server;
    TouchRig rig(1);
    rig.sites.site(1).Domain = server.domain();
    rig.sites.site(1).TouchEvery = 5;
    rig.sites.site(1).NextTouchTime = rig.clock.now().addMinutes(1);
    std::vector<int> minutes;
    for (int minute = 1; minute <= 16; ++minute) {
        // Exactly 60 seconds, unlike tick(), because the test is about a due time that falls right
        // on a tick.
        rig.clock.advanceSeconds(60);
        const int before = rig.outcomes;
        rig.touch.TouchTimer_Timer();
        // Directly after the tick a non-zero site means that a check has begun; in the other
        // minutes there is no outcome to wait for.
        if (rig.touch.siteUnderCheck() != 0) {
            ASSERT_TRUE(test::waitUntil([&] { return rig.outcomes > before; }));
            minutes.push_back(minute);
        }
    }
    // First due at minute 1, then every five minutes: 1 + 5 = 6, 11 and 16.
    EXPECT_EQ(minutes, (std::vector<int>{1, 6, 11, 16}));
}

TEST(frmTouch, SitesDueTogetherAreCheckedInTurnEachWithItsOutcome)
{
    LoopbackWebServer up;
    LoopbackWebServer missing("404 Not Found");
    TouchRig rig(4);
    rig.sites.site(1).Domain = up.domain();
    rig.sites.site(2).Domain = missing.domain();
    rig.sites.site(3).Domain = up.domain();
    // Its server is up but the site is switched off, so three outcomes are expected from four
    // sites.
    rig.sites.site(3).Touch = false;
    rig.sites.site(4).Domain = up.domain();
    rig.sites.site(4).TouchEvery = 5;
    std::vector<int32_t> order;
    QObject::connect(&rig.touch, &frmTouch::checked, [&](int32_t site, bool) { order.push_back(site); });

    ASSERT_TRUE(rig.tick(3));
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 4}));
    // An answer with an error status counts as a failure although the server was reached; the
    // sites that are up report nothing.
    ASSERT_EQ(rig.exceptions.size(), 1u);
    EXPECT_EQ(rig.exceptions[0].site, 2);
    EXPECT_NE(rig.exceptions[0].value.find("404"), std::string::npos) << rig.exceptions[0].value;

    // Every minute for site 1, every fifth for site 4 (checked at the first tick after it is due).
    order.clear();
    // Ticks are 61 seconds apart. After four of them 244 seconds have passed, and after five 305,
    // which is past the 300 of site 4. So the last tick brings three outcomes and the others two,
    // from sites 1 and 2.
    for (int minute = 0; minute < 5; ++minute)
        ASSERT_TRUE(rig.tick(minute == 4 ? 3 : 2));
    EXPECT_EQ(std::count(order.begin(), order.end(), 4), 1);
    EXPECT_EQ(std::count(order.begin(), order.end(), 1), 5);
}
