// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/VisitorGroups.h"

#include "platform/fakes/FakeClock.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace ostrel;
using namespace ostrel::engine;

namespace {

// Builds a small world around VisitorGroups and checks when a new address is joined to a visit
// already open. A test opens visits, fills the stored host names and asks GetVisitorByGroup, which
// answers with the visit's index or 0 for no group. The join needs the same site, a stored name
// and a visit under one mask, and a recent enough visit. The clock moves only when a test advances
// it, so ages are exact.
struct Groups {
    core::GlobalSettings settings;
    core::CurrentVisitors visitors;
    platform::FakeClock clock{*values::Date::fromParts(2024, 6, 30, 12, 0, 0)};
    std::map<std::string, std::string, std::less<>> storedNames;  // the Visitor table's host names
    int lookups = 0;
    // The lambda captures this, so a copy of the struct would still read and count in the
    // original. The members it is built from are declared above because members are initialised in
    // that order.
    VisitorGroups groups{settings, visitors, clock, [this](std::string_view address) {
                             ++lookups;
                             auto found = storedNames.find(address);
                             return found == storedNames.end() ? std::string() : found->second;
                         }};

    Groups()
    {
        // Empties every slot first, so the list ends right after the two masks set below.
        settings.DNSMasks = {};
        settings.DNSMasks[0] = "*.proxy.aol.com";
        settings.DNSMasks[1] = "*.cache.example.net";
        settings.InactivityMins = 11;  // half is 5
    }

    int32_t open(int32_t site, const std::string& address, const std::string& dns, int secondsAgo)
    {
        core::CurrentVisitor v;
        v.SiteNumber = site;
        v.IPAddress = address;
        v.DNS = dns;
        v.LastSeenClock = clock.now().addSeconds(-secondsAgo);
        return visitors.add(v);
    }
};

}  // namespace

TEST(VisitorGroups, AnAddressJoinsAnOpenVisitOfItsSiteUnderTheSameMask)
{
    Groups g;
    g.open(1, "198.51.100.1", "other.example.org", 0);
    g.open(2, "203.0.113.1", "cache-1.proxy.aol.com", 0);  // another site: never joined
    // One minute old, under the limit of five, so age does not stop the join.
    const int32_t same = g.open(1, "203.0.113.2", "cache-2.proxy.aol.com", 60);
    g.storedNames["203.0.113.9"] = "cache-9.proxy.aol.com";

    EXPECT_EQ(g.groups.GetVisitorByGroup(1, "203.0.113.9"), same);
    EXPECT_EQ(g.visitors[same].GroupName, "*.proxy.aol.com");
    EXPECT_EQ(g.groups.GetVisitorByGroup(3, "203.0.113.9"), 0);
}

TEST(VisitorGroups, OnlyWhileTheVisitIsLessThanHalfTheInactivityTimeOld)
{
    // Minutes count boundaries: from 11:56:59 to 12:00:00 is four, from 11:55:59 five.
    struct Case {
        int secondsAgo;
        int16_t inactivity;
        bool joins;
    };
    const Case cases[] = {
        {4 * 60, 11, true}, {3 * 60 + 1, 11, true}, {4 * 60 + 1, 11, false}, {5 * 60, 11, false}, {4 * 60, 10, true},
        {5 * 60, 10, false}, {0, 1, false},  // half of 1 is 0: no visit is ever young enough
    };
    for (const auto& c : cases) {
        // A fresh fixture for each case keeps a remembered name or an earlier GroupName from
        // deciding the next one.
        Groups g;
        g.settings.InactivityMins = c.inactivity;
        const int32_t j = g.open(1, "203.0.113.2", "cache-2.proxy.aol.com", c.secondsAgo);
        g.storedNames["203.0.113.9"] = "cache-9.proxy.aol.com";
        EXPECT_EQ(g.groups.GetVisitorByGroup(1, "203.0.113.9"), c.joins ? j : 0)
            << c.secondsAgo << "s, inactivity " << c.inactivity;
        EXPECT_EQ(g.visitors[j].GroupName, c.joins ? "*.proxy.aol.com" : "");
    }
}

TEST(VisitorGroups, NoNameOrNoMaskOrNoMatchingVisitMeansNoGroup)
{
    Groups g;
    g.open(1, "203.0.113.2", "cache-2.proxy.aol.com", 0);
    g.open(1, "203.0.113.3", "203.0.113.3", 0);
    g.storedNames["198.51.100.5"] = "host.example.org";     // under no mask
    g.storedNames["198.51.100.6"] = "a.cache.example.net";  // a mask no open visit matches

    EXPECT_EQ(g.groups.GetVisitorByGroup(1, "203.0.113.9"), 0);  // never seen: no stored name
    EXPECT_EQ(g.groups.GetVisitorByGroup(1, "198.51.100.5"), 0);
    EXPECT_EQ(g.groups.GetVisitorByGroup(1, "198.51.100.6"), 0);

    // The first empty mask slot ends the list.
    g.settings.DNSMasks[0] = "";
    g.storedNames["203.0.113.9"] = "cache-9.proxy.aol.com";
    // The empty name remembered for this address above must expire first, or it alone would give
    // 0. The visit is then one minute old, still young enough.
    g.clock.advanceSeconds(61);
    EXPECT_EQ(g.groups.GetVisitorByGroup(1, "203.0.113.9"), 0);
}

TEST(VisitorGroups, ABurstFromOneAddressCostsOneLookup)
{
    Groups g;
    g.open(1, "203.0.113.2", "cache-2.proxy.aol.com", 0);
    g.storedNames["203.0.113.9"] = "cache-9.proxy.aol.com";
    for (int line = 0; line < 1000; ++line) {
        EXPECT_EQ(g.groups.GetVisitorByGroup(1, "203.0.113.9"), 1);
        EXPECT_EQ(g.groups.GetVisitorByGroup(1, "192.0.2.77"), 0);  // unknown addresses are remembered too
    }
    // Two thousand calls, two addresses: alternating between them does not push either answer out.
    EXPECT_EQ(g.lookups, 2);

    // A name learnt meanwhile is seen a minute later.
    g.storedNames["192.0.2.77"] = "x.proxy.aol.com";
    // Exactly 60 seconds is enough for the remembered empty name to lapse.
    g.clock.advanceSeconds(60);
    EXPECT_EQ(g.groups.GetVisitorByGroup(1, "192.0.2.77"), 1);
    EXPECT_EQ(g.lookups, 3);
}
