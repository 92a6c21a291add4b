// SPDX-License-Identifier: GPL-3.0-or-later
// Lines at the edges of what the decoder is given: addresses longer than the tables' address
// field, a header that drops a column in the middle of a log, and the new day's first minute,
// which comes before the day's roll-over.
#include "DecoderFixture.h"

#include "core/visits/VisitTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace ostrel::test {
namespace {

using core::VisitTables::Exceptions;
using core::VisitTables::Pages;
using core::VisitTables::Visitor;
using core::VisitTables::Visits;
using Strings = std::vector<std::string>;

struct DecoderFault : ::testing::Test, DecoderFixture {};

// 2026-12-18, issue 34: the two clients shared one Visitor record, cut to its first 45 characters.
TEST_F(DecoderFault, TwoLongAddressesSharingTheirStartAreTwoVisitors)
{
    openW3c();
    const std::string start(45, 'a');
    const std::string first = start + "one.example";
    const std::string second = start + "two.example";
    monitor->feedLine(w3c("10:00:00", first, "/a.htm"));
    monitor->feedLine(w3c("10:00:01", second, "/b.htm"));
    monitor->feedLine(w3c("10:00:02", first, "/c.htm"));
    monitor->finish();
    const Strings addresses = column(Visitor, "IP");
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_NE(addresses[0], addresses[1]);
    for (const std::string& address : addresses)
        EXPECT_EQ(address.size(), core::VisitTables::IP_WIDTH);
    EXPECT_EQ(column(Visits, "VisitNo").size(), 2u);
    EXPECT_EQ(column(Pages, "Page"), (Strings{"a.htm", "c.htm", "b.htm"}));
    // A short address stays whole.
    EXPECT_EQ(core::VisitTables::storedAddress("2001:db8::1"), "2001:db8::1");
}

// 2026-12-18, issue 34: the second visitor's line has no status; it took the first one's 404.
TEST_F(DecoderFault, AHeaderThatDropsTheStatusLeavesNoStatusBehind)
{
    open(0).feedLine("#Fields: date time c-ip cs-method cs-uri-stem sc-status");
    monitor->feedLine("2024-03-09 10:00:00 10.0.1.1 GET /missing.htm 404");
    monitor->feedLine("#Fields: date time c-ip cs-method cs-uri-stem");
    monitor->feedLine("2024-03-09 10:00:01 10.0.1.2 GET /index.htm");
    monitor->feedLine("2024-03-09 10:00:02 10.0.1.2 GET /about.htm");
    monitor->finish();
    EXPECT_EQ(column(Exceptions, "Number"), Strings{"404"});
    EXPECT_EQ(column(Pages, "Status"), (Strings{"404", "0", "0"}));
}

// 2026-12-18, issue 34: lines stamped 00:00:xx came before the roll-over at 00:01 and were
// dropped as another day's.
TEST_F(DecoderFault, TheNewDaysFirstMinuteIsReadAfterTheRollOver)
{
    open(0);
    const values::Date nextDay = day().addDays(1);
    const std::filesystem::path log = folder.path() / "logs" / "ex.log";
    std::filesystem::create_directories(log.parent_path());
    const auto append = [&](const std::string& text) {
        std::ofstream out(log, std::ios::app | std::ios::binary);
        out << text;
    };
    append("#Fields: date time c-ip cs-method cs-uri-stem sc-status\n");
    append("2024-03-09 23:59:50 10.0.0.1 GET /late.htm 200\n");
    monitor->clock().set(day().addSeconds(23 * 3600 + 59 * 60 + 55));
    ASSERT_TRUE(monitor->scanFile(log));

    // The machine's clock a few seconds behind the server's: the new day's lines begin while it
    // still shows the old day, and the roll-over comes at 00:01 by this machine's clock.
    for (int second = 0; second < 60; ++second) {
        char stamp[16];
        std::snprintf(stamp, sizeof stamp, "00:00:%02d", second);
        append("2024-03-10 " + std::string(stamp) + " 10.0.1." + std::to_string(second + 1) + " GET /new.htm 200\n");
        monitor->clock().set(nextDay.addSeconds(second - 5));
        ASSERT_TRUE(monitor->scanAgain());
    }
    EXPECT_EQ(monitor->site().TotalVisitors, 1) << "nothing of the new day before the roll-over";
    monitor->clock().set(nextDay.addSeconds(61));
    monitor->state().Today = nextDay;  // the roll-over
    ASSERT_TRUE(monitor->scanAgain());
    EXPECT_EQ(monitor->site().TotalVisitors, 61);
    monitor->finish();
    const Strings dates = column(Pages, "PageDate");
    EXPECT_EQ(std::count(dates.begin(), dates.end(), "2024-03-10"), 60);
}

}  // namespace
}  // namespace ostrel::test
