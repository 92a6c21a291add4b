// SPDX-License-Identifier: GPL-3.0-or-later
// A rebuild with reverse look-ups: the names of a test's own DNS server reach the new Visitor
// table, however many visitors come at once.
#include "RebuildFixture.h"

#include "../engine/DnsmasqPeer.h"

#include <cstdlib>

namespace ostrel::test {
namespace {

// 2026-12-18, issue 47: a rebuild never looked a name up, and one that did would have dropped
// the look-ups of every visitor past the hundredth pending.
TEST(RebuildDns, EveryVisitorGetsItsNameAlsoWhenMoreComeThanMayBePending)
{
    std::vector<std::pair<std::string, std::string>> names;
    std::string log;
    for (int i = 1; i <= 240; ++i) {
        const std::string address = "192.0." + std::to_string(2 + i / 200) + "." + std::to_string(i % 200 + 1);
        names.emplace_back(address, "host" + std::to_string(i) + ".example.net");
        log += address + " - - [09/Mar/2024:10:00:00 +0000] \"GET /a.htm HTTP/1.1\" 200 5 \"-\" \"Mozilla/4.0\"\n";
    }
    DnsmasqPeer peer(names);
    ASSERT_NE(peer.port(), 0) << peer.error();
    ::setenv("OSTREL_DNS_SERVERS", peer.server().c_str(), 1);
    RebuildSetup setup;
    setup.dir.write("logs/day.log", log);
    setup.addSite(2, (setup.dir / "logs").string() + "/");
    setup.reverseDns = true;
    const auto outcome = setup.run();
    ::unsetenv("OSTREL_DNS_SERVERS");
    ASSERT_EQ(outcome, rebuild::RebuildRun::Outcome::Finished);

    const auto visitors = tools::readTableRecords(setup.data, core::VisitTables::Visitor);
    ASSERT_EQ(visitors.size(), names.size());
    size_t named = 0;
    for (const auto& [address, name] : names)
        for (const std::string& record : visitors)
            if (record.find("IP=" + address + " ") != std::string::npos &&
                record.find("DNS=" + name + " ") != std::string::npos)
                ++named;
    EXPECT_EQ(named, names.size()) << visitors.front();
}

}  // namespace
}  // namespace ostrel::test
