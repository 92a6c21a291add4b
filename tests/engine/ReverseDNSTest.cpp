// SPDX-License-Identifier: GPL-3.0-or-later
#include "DnsmasqPeer.h"
#include "MonitorFixture.h"

#include "engine/dns/ReverseDNS.h"
#include "engine/dns/ReverseResolver.h"

#include "tests/support/PeerProcess.h"

#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace ostrel;
using engine::ReverseDNS;
using engine::ReverseResolver;

namespace {

// Follows a visitor's address through reverse look-up to the places its name must appear: the
// visitor, the grids, the Visitor table, the event and the pending caption. A test starts a local
// DNS peer or a silent socket, calls start() to build the resolver and the code over it, then
// calls arrive() to open a visit, which asks for the name. Replies and time-outs are handled in
// the event loop, so results are awaited with waitUntil. Failed look-ups, cached names and the
// cases where no look-up may start are covered as well.
values::Date at(int hour, int minute, int second) { return *values::Date::fromParts(2024, 3, 9, hour, minute, second); }

// One IPv4 and one IPv6 address, because their reverse names are built differently and lie in
// separate DNS zones.
const std::vector<std::pair<std::string, std::string>> NAMES = {
    {"192.0.2.20", "host.example.org"},
    {"2001:db8::20", "v6.example.org"},
};

struct ReverseDNSTest : ::testing::Test, test::MonitorFixture {
    ReverseDNSTest() { addSite("www.example.com"); }

    /// The resolver and the monitor's reverse DNS over it, asking `server`.
    void start(const std::string& server, std::chrono::milliseconds timeout = std::chrono::seconds(3))
    {
        // Meant to be called once per test: a second call would replace the resolver while the old
        // ReverseDNS built over it still exists.
        resolver = std::make_unique<ReverseResolver>(timeout);
        dns = std::make_unique<ReverseDNS>(engine::ReverseDNSContext{settings, sites, seams.visitors, db, seams.grids,
                                               live, captions, events, programLog, seams.errors},
            *resolver);
        // A fatal assertion leaves only this function, not the calling test.
        ASSERT_TRUE(resolver->setServers(server));
    }
    /// Opens a new visitor and gives it its name as the line decoder does.
    int32_t arrive(const std::string& address)
    {
        return openVisit(1, address, at(10, 0, 0), [this](int32_t i) { return dns->ResolveDNS(i); });
    }
    std::string shownName(int32_t i)
    {
        // Finds the row by the visitor's key, as a row's position in the grid need not match the
        // visitor's index.
        const core::Grid& grid = seams.grids.VsGrid;
        return grid.text(grid.findRow(seams.visitors[i].Key), engine::VISITOR_COL_DNS);
    }

    // Declared before dns, which is built over it, so that it is destroyed after dns.
    std::unique_ptr<ReverseResolver> resolver;
    std::unique_ptr<ReverseDNS> dns;
};

TEST_F(ReverseDNSTest, NamesArriveInTheVisitorTheTableTheGridsAndTheEvent)
{
    test::DnsmasqPeer peer(NAMES);
    ASSERT_NE(peer.port(), 0) << peer.error();
    start(peer.server());
    for (const auto& [address, name] : NAMES) {
        SCOPED_TRACE(address);
        const int alertRow = seams.grids.logGrid.addRow();
        // The row shows the address before the look-up begins, so the reply has something to
        // replace.
        seams.grids.logGrid.setText(alertRow, 5, address);
        const int32_t i = arrive(address);
        EXPECT_EQ(seams.visitors[i].DNS, address);
        EXPECT_EQ(captions.pendingDns, "Pending DNS:1");

        // The init capture gives the lambda an ordinary reference, for compilers that do not let
        // it capture a structured binding directly.
        ASSERT_TRUE(test::waitUntil([&, &looked = address] { return seams.visitors[i].DNS != looked; }));
        EXPECT_EQ(seams.visitors[i].DNS, name);
        EXPECT_EQ(seams.visitors[i].IPAddress, address);  // the logged address stays
        EXPECT_EQ(shownName(i), name);
        EXPECT_EQ(seams.grids.logGrid.text(alertRow, 5), name);
        EXPECT_EQ(db.LookupDNS(address, 0), name);
        EXPECT_EQ(listener.lines.back(), "dns " + address + " " + name);
        EXPECT_EQ(captions.pendingDns, "");
    }
}

TEST_F(ReverseDNSTest, AnUnknownAddressShowsAQuestionMarkAndACachedOneAsksNobody)
{
    test::DnsmasqPeer peer(NAMES);
    ASSERT_NE(peer.port(), 0) << peer.error();
    start(peer.server());
    const int32_t unknown = arrive("192.0.2.99");
    ASSERT_TRUE(test::waitUntil([&] { return seams.visitors[unknown].DNS != "192.0.2.99"; }));
    // A failed look-up keeps the address and adds " ?", which marks it as tried and tells it apart
    // from one still pending.
    EXPECT_EQ(seams.visitors[unknown].DNS, "192.0.2.99 ?");
    EXPECT_EQ(db.LookupDNS("192.0.2.99", 0), "");  // nothing cached for a failure

    // A name the Visitor table keeps is taken at once, with no look-up.
    const int32_t first = arrive("192.0.2.20");
    ASSERT_TRUE(test::waitUntil([&] { return seams.visitors[first].DNS == "host.example.org"; }));
    seams.visitors[first].Ended = true;
    // Removing the visitor means that the second arrival can take the name only from the table,
    // not from a visit still open.
    seams.visitors.remove(std::vector<std::string>{seams.visitors[first].Key});
    const int32_t again = arrive("192.0.2.20");
    EXPECT_EQ(seams.visitors[again].DNS, "host.example.org");
    EXPECT_EQ(resolver->pending(), 0);
    // A request id of 0 means that no look-up was started for this visit.
    EXPECT_EQ(seams.visitors[again].DNSRequestId, 0);
}

TEST_F(ReverseDNSTest, AReplyForAnEndedVisitGoesToTheTableAndTheSpiderRow)
{
    test::DnsmasqPeer peer(NAMES);
    ASSERT_NE(peer.port(), 0) << peer.error();
    start(peer.server());
    const int32_t i = arrive("192.0.2.20");
    const int spiderRow = seams.grids.spiderGrid.addRow();
    seams.grids.spiderGrid.setText(spiderRow, 4, "192.0.2.20");
    // The visitor is gone when the reply comes, so the name must reach the table and the spider
    // row without it.
    seams.visitors.remove(std::vector<std::string>{seams.visitors[i].Key});  // ended before the reply

    ASSERT_TRUE(test::waitUntil([&] { return resolver->pending() == 0 && !listener.lines.empty(); }));
    EXPECT_EQ(db.LookupDNS("192.0.2.20", 0), "host.example.org");
    EXPECT_EQ(seams.grids.spiderGrid.text(spiderRow, 4), "host.example.org");
}

TEST_F(ReverseDNSTest, NoLookupWhenOffDuringTheFirstScanOrWithSeventyFivePending)
{
    // A server that never answers keeps every look-up pending.
    QUdpSocket silent;
    ASSERT_TRUE(silent.bind(QHostAddress::LocalHost, 0));
    // The 30 second time-out is far longer than the test needs, so no request should end and lower
    // the pending count.
    start("127.0.0.1:" + std::to_string(silent.localPort()), std::chrono::seconds(30));

    settings.ReverseDNS = false;
    EXPECT_EQ(seams.visitors[arrive("198.51.100.1")].DNSRequestId, 0);
    settings.ReverseDNS = true;
    // A scan count of 1 stands for the first scan, in which names are not looked up; raising it to
    // 2 allows them again.
    sites.site(1).ScanCount = 1;
    EXPECT_EQ(seams.visitors[arrive("198.51.100.2")].DNSRequestId, 0);
    sites.site(1).ScanCount = 2;

    std::vector<int64_t> ids;
    for (int n = 0; n < ReverseDNS::MAX_PENDING; ++n)
        ids.push_back(seams.visitors[arrive("203.0.113." + std::to_string(n + 1))].DNSRequestId);
    EXPECT_EQ(resolver->pending(), 75);
    EXPECT_EQ(captions.pendingDns, "Pending DNS:75");
    std::sort(ids.begin(), ids.end());
    // Sorting puts equal ids side by side, where unique would find them; an unchanged end means
    // each request has its own id.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    EXPECT_NE(ids.front(), 0);

    // The 76th request is not queued for later: the visitor simply keeps its address.
    const int32_t beyond = arrive("203.0.113.200");
    EXPECT_EQ(seams.visitors[beyond].DNSRequestId, 0);
    EXPECT_EQ(seams.visitors[beyond].DNS, "203.0.113.200");
}

TEST_F(ReverseDNSTest, ASilentServerTimesOutIntoAQuestionMark)
{
    QUdpSocket silent;
    ASSERT_TRUE(silent.bind(QHostAddress::LocalHost, 0));
    // The short time-out ends the request quickly; the result looks the same as for an address
    // without a name.
    start("127.0.0.1:" + std::to_string(silent.localPort()), std::chrono::milliseconds(200));
    const int32_t i = arrive("192.0.2.20");
    ASSERT_TRUE(test::waitUntil([&] { return seams.visitors[i].DNS != "192.0.2.20"; }));
    EXPECT_EQ(seams.visitors[i].DNS, "192.0.2.20 ?");
    EXPECT_EQ(resolver->pending(), 0);
    EXPECT_EQ(captions.pendingDns, "");
}

TEST_F(ReverseDNSTest, AServerListTheResolverRefusesIsLogged)
{
    // Built by hand because start() requires the server list to be accepted. ReverseDNS must exist
    // before setServers is called, so that the resolver's error reaches the program log.
    resolver = std::make_unique<ReverseResolver>();
    dns = std::make_unique<ReverseDNS>(engine::ReverseDNSContext{settings, sites, seams.visitors, db, seams.grids, live,
                                           captions, events, programLog, seams.errors},
        *resolver);
    EXPECT_FALSE(resolver->setServers("not a server"));
    EXPECT_NE(test::TempDir::read(data / "QVM.LOG").find("Reverse DNS failed: "), std::string::npos);
}

TEST(ReverseResolver, HostNamesLoseControlCharactersAndStayWithinTheirLength)
{
    // CR and LF are each replaced by "?", so a name from outside cannot start a new line.
    EXPECT_EQ(engine::cleanHostName("evil\r\nhost.example"), "evil??host.example");
    EXPECT_EQ(engine::cleanHostName(std::string(300, 'a')).size(), 255u);
}

}  // namespace
