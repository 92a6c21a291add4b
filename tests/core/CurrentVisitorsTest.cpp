// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/visits/CurrentVisitors.h"
#include "core/visits/ProgramCounters.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace ostrel::core;

namespace {

// Checks the table of visits in progress and the program's visit counters. A visitor is filed
// under a key of site number, colon and address; add gives its position counted from 1, or 0 when
// the key is already there, and the find methods give that position or 0. Removal closes the gaps,
// so positions taken before it may no longer fit. The counters hold a total and a figure for
// today, of which startDay clears only the latter.
CurrentVisitor visitor(int32_t site, std::string ip)
{
    CurrentVisitor v;
    v.SiteNumber = site;
    v.IPAddress = ip;
    v.DNS = ip;
    return v;
}

// Reads positions 1 to the count, both included, so that a test can compare order and content in
// one step.
std::vector<std::string> keys(const CurrentVisitors& table)
{
    std::vector<std::string> out;
    for (int32_t i = 1; i <= table.CurrentVisitorCount(); ++i)
        out.push_back(table[i].Key);
    return out;
}

}  // namespace

TEST(CurrentVisitors, SameAddressOnTwoSitesGivesTwoKeys)
{
    CurrentVisitors table;
    EXPECT_EQ(table.add(visitor(1, "10.0.0.5")), 1);
    EXPECT_EQ(table.add(visitor(2, "10.0.0.5")), 2);
    EXPECT_EQ(table[1].Key, "1:10.0.0.5");
    EXPECT_EQ(table[2].Key, "2:10.0.0.5");
    EXPECT_EQ(table.find(2, "10.0.0.5"), 2);
    EXPECT_EQ(table.find(3, "10.0.0.5"), 0);
    EXPECT_EQ(table.findKey("1:10.0.0.5"), 1);
    EXPECT_EQ(table[1].DNS, table[1].IPAddress) << "the address until a name is known";
}

TEST(CurrentVisitors, LookupIsExact)
{
    CurrentVisitors table;
    table.add(visitor(1, "Host.Example"));
    EXPECT_EQ(table.find(1, "Host.Example"), 1);
    EXPECT_EQ(table.find(1, "host.example"), 0);
    EXPECT_EQ(table.find(1, "Host.Example "), 0);
    // The key "1:Host.Example" is the tail of "11:Host.Example", so site 11 must not find it.
    EXPECT_EQ(table.find(11, "Host.Example"), 0);
}

TEST(CurrentVisitors, AKeyIsOpenOnlyOnce)
{
    CurrentVisitors table;
    ASSERT_EQ(table.add(visitor(1, "10.0.0.1")), 1);
    CurrentVisitor again = visitor(1, "10.0.0.1");
    again.DNS = "other";
    // The second add is refused whole: the row keeps its first DNS instead of taking "other".
    EXPECT_EQ(table.add(again), 0);
    EXPECT_EQ(table.CurrentVisitorCount(), 1);
    EXPECT_EQ(table[1].DNS, "10.0.0.1");
}

TEST(CurrentVisitors, RemovalKeepsOrderAndTheIndexInStep)
{
    CurrentVisitors table;
    for (const char* ip : {"a", "b", "c", "d", "e"})
        table.add(visitor(1, ip));
    // "1:zz" is not in the table, so three keys take out two rows and three of the five stay.
    const std::vector<std::string> gone{"1:b", "1:d", "1:zz"};
    EXPECT_EQ(table.remove(gone), 2);
    EXPECT_EQ(keys(table), (std::vector<std::string>{"1:a", "1:c", "1:e"}));
    // The removal moves c from 3 to 2 and e from 5 to 3. Looking up each key shows that the index
    // has moved with the rows.
    for (int32_t i = 1; i <= table.CurrentVisitorCount(); ++i)
        EXPECT_EQ(table.findKey(table[i].Key), i);
    EXPECT_EQ(table.findKey("1:b"), 0);
    // An unknown key removes nothing (the last visitor is not lost).
    const std::vector<std::string> unknown{"9:x"};
    EXPECT_EQ(table.remove(unknown), 0);
    EXPECT_EQ(table.CurrentVisitorCount(), 3);
}

TEST(CurrentVisitors, AfterTheLastVisitEndsTheNextStartsAtOne)
{
    CurrentVisitors table;
    table.add(visitor(1, "a"));
    const std::vector<std::string> gone{"1:a"};
    table.remove(gone);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.add(visitor(2, "b")), 1);
    EXPECT_EQ(table.find(2, "b"), 1);
}

TEST(ProgramCounters, TodayRestartsAndCountersStopAtTheirLargestValue)
{
    ProgramCounters counters;
    counters.countVisitor();
    counters.countVisitor();
    counters.countAlert();
    counters.countSpider();
    counters.countException();
    // Two visitors come before this call and one after it, which gives a total of 3 but 1 for
    // today.
    counters.startDay();
    counters.countVisitor();
    EXPECT_EQ(counters.AllVisitorsTotal, 3);
    EXPECT_EQ(counters.AllVisitorsToday, 1);
    EXPECT_EQ(counters.AllAlertsTotal, 1);
    EXPECT_EQ(counters.AllAlertsToday, 0);
    EXPECT_EQ(counters.AllSpidersToday, 0);
    EXPECT_EQ(counters.AllExceptionsTotal, 1);

    // One more would overflow the 32-bit total, so it stays at the limit, while today's figure
    // still goes from 0 to 1.
    counters.AllExceptionsTotal = std::numeric_limits<int32_t>::max();
    counters.countException();
    EXPECT_EQ(counters.AllExceptionsTotal, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(counters.AllExceptionsToday, 1);
}
