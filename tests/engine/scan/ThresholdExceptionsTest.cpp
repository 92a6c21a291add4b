// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/ThresholdExceptions.h"

#include "ScanFixture.h"

#include "tests/support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ostrel;
using namespace ostrel::engine;

namespace {

// Drives ThresholdExceptions with a settable clock and records each exception it raises. Tests
// fill the exception types, set a site's visitor count and call CheckExceptions as a scan would,
// then compare the recorded calls or the program log. RefreshexceptionConstants is tested apart,
// by the limits it copies into the site records.
struct Raised {
    int32_t site;
    int16_t number;
    values::Date time;
    std::optional<values::Variant> value;
    std::string address;
    int32_t visitNo;
    bool operator==(const Raised&) const = default;
};

// The tables and the list of raised exceptions are declared before thresholds because members are
// built in that order and its initialiser uses them.
struct Thresholds : test::ScanFixture {
    core::SiteTable sites;
    std::vector<core::ExType> exTypes;
    std::vector<Raised> raised;
    ThresholdExceptions thresholds{sites, exTypes, clock,
        [this](int32_t site, int16_t number, values::Date time, std::optional<values::Variant> value,
            std::string_view address, int32_t visitNo) {
            // The address arrives as a view, so it is copied into a string that outlives the call.
            raised.push_back({site, number, time, std::move(value), std::string(address), visitNo});
            return true;
        },
        errors};

    explicit Thresholds(int siteCount = 1)
    {
        sites.Sites.resize(size_t(siteCount));
        // Both waits begin at the fixture's noon, so the minutes in the tests count from there.
        for (auto& site : sites.Sites)
            site.NoVisitorsSince122 = site.NoVisitorsSince123 = clock.now();
    }
    void type(int16_t number, values::Variant value, bool raise = true)
    {
        core::ExType t;
        t.Number = number;
        t.Value = std::move(value);
        t.Raise = raise;
        exTypes.push_back(t);
    }
    /// One scan a minute, `minutes` times, with the site's open visits as given.
    void scanEveryMinute(int minutes, int32_t visitors)
    {
        for (int i = 0; i < minutes; ++i) {
            // The clock moves before the check, so the first scan happens at minute 1.
            clock.advanceSeconds(60);
            sites.site(1).CurrentVisitors = visitors;
            thresholds.CheckExceptions(1);
        }
    }
};

}  // namespace

TEST(CheckExceptions, TooManyVisitorsRaisesAtEveryScanWhileItLasts)
{
    for (int16_t number : {110, 120}) {
        Thresholds t;
        t.type(number, 100.0);
        // The value must be exceeded: 100 visitors against 100 raise nothing, 101 do.
        t.scanEveryMinute(1, 100);
        EXPECT_TRUE(t.raised.empty());
        t.scanEveryMinute(3, 101);
        ASSERT_EQ(t.raised.size(), 3u);
        EXPECT_EQ(t.raised[2], (Raised{1, number, t.clock.now(), values::Variant(int32_t(101)), "", 0}));
        t.scanEveryMinute(1, 100);
        EXPECT_EQ(t.raised.size(), 3u);
    }
}

TEST(CheckExceptions, NoVisitorsRaisesAfterTheWaitAndWaitsAgain)
{
    for (int16_t number : {122, 123}) {
        Thresholds t;
        t.type(number, 60.0);
        const values::Date start = t.clock.now();
        t.scanEveryMinute(60, 0);  // 60 minutes: not more than 60 yet
        EXPECT_TRUE(t.raised.empty());
        t.scanEveryMinute(1, 0);
        ASSERT_EQ(t.raised.size(), 1u);
        EXPECT_EQ(t.raised[0], (Raised{1, number, start.addMinutes(61), std::nullopt, "", 0}));

        // The wait restarts at the exception raised at minute 61, so the next is due at minute
        // 122.
        t.scanEveryMinute(60, 0);
        EXPECT_EQ(t.raised.size(), 1u);
        t.scanEveryMinute(1, 0);
        EXPECT_EQ(t.raised.size(), 2u);

        // A visitor seen at a scan starts the wait again.
        t.scanEveryMinute(30, 0);
        // This visitor is seen at minute 153, so the next exception comes at minute 214. Without
        // the restart it would have come at 183, within the sixty scans that follow.
        t.scanEveryMinute(1, 1);
        t.scanEveryMinute(60, 0);
        EXPECT_EQ(t.raised.size(), 2u);
        t.scanEveryMinute(1, 0);
        EXPECT_EQ(t.raised.size(), 3u);
    }
}

TEST(CheckExceptions, NoVisitorMinutesCountAbsoluteTimeAcrossTheClockChange)
{
    test::ScopedTimeZone zone("Europe/Berlin");
    Thresholds t;
    t.type(122, 60.0);
    // 01:30 to 03:31 on the night the clocks go forward is 61 minutes.
    t.sites.site(1).NoVisitorsSince122 = *values::Date::fromParts(2024, 3, 31, 1, 30, 0);
    // The clock face has moved two hours, but 02:00 to 03:00 did not exist that night, so only 60
    // minutes have passed.
    t.clock.set(*values::Date::fromParts(2024, 3, 31, 3, 30, 0));
    t.thresholds.CheckExceptions(1);
    EXPECT_TRUE(t.raised.empty());
    t.clock.set(*values::Date::fromParts(2024, 3, 31, 3, 31, 0));
    t.thresholds.CheckExceptions(1);
    EXPECT_EQ(t.raised.size(), 1u);
}

TEST(CheckExceptions, TypesNotRaisedOrWithoutThresholdsDoNothing)
{
    Thresholds t;
    t.type(110, 0.0, false);
    t.type(122, 0.0, false);
    t.type(131, 0.0);
    t.type(900, 0.0);
    // Five visitors exceed 0, and the scans without visitors outlast a wait of 0 minutes, so types
    // 110 and 122 would both raise here if they were switched on.
    t.scanEveryMinute(3, 5);
    t.scanEveryMinute(3, 0);
    EXPECT_TRUE(t.raised.empty());
    // The start of the wait is untouched even though visitors were seen, because type 122 is not
    // raised.
    EXPECT_EQ(t.sites.site(1).NoVisitorsSince122, *values::Date::fromParts(2024, 6, 30, 12, 0, 0));
}

TEST(CheckExceptions, AnEmptyValueIsZeroAndABadOneIsReportedAndSkipped)
{
    Thresholds t;
    // The bad value comes first in the list, to show that the types after it are still checked.
    t.type(110, values::Variant("not a number"));
    t.type(120, values::Variant(""));
    t.scanEveryMinute(1, 1);
    ASSERT_EQ(t.raised.size(), 1u);
    EXPECT_EQ(t.raised[0].number, 120);
    EXPECT_EQ(t.qvmLog(), "2024-06-30 12:01:00 Type mismatch From CheckExceptions\n");

    // Site numbers start at 1 and there is one site, so 2 is out of range; the error is logged and
    // does not reach the caller.
    t.thresholds.CheckExceptions(2);
    EXPECT_NE(t.qvmLog().find("Subscript out of range From CheckExceptions"), std::string::npos);
}

TEST(RefreshexceptionConstants, CopiesThePerVisitThresholdsIntoEverySite)
{
    Thresholds t(2);
    t.sites.site(2).Ex404Limit = 7;  // type 161 is missing: left as it was
    t.type(131, 20.0, false);        // copied whether raised or not
    t.type(130, 45.0);
    t.type(133, values::Variant(""));
    t.type(134, 15.0);
    t.type(110, 100.0);
    // Types are copied in list order, so 50 replaces the 45 set above.
    t.type(130, 50.0);  // a later type of the same number wins
    t.thresholds.RefreshexceptionConstants();
    for (int32_t s : {1, 2}) {
        const auto& site = t.sites.site(s);
        EXPECT_EQ(site.ExPagesLimit, 20);
        EXPECT_EQ(site.ExMinutesLimit, 50);
        EXPECT_EQ(site.ExReturnsLimit, 0);
        EXPECT_EQ(site.ExPageMinutesLimit, 15);
    }
    EXPECT_EQ(t.sites.site(1).Ex404Limit, 0);
    EXPECT_EQ(t.sites.site(2).Ex404Limit, 7);
    EXPECT_EQ(t.qvmLog(), "");
}

TEST(RefreshexceptionConstants, AValueBeyondSixteenBitsIsReportedAndEndsTheCopy)
{
    Thresholds t;
    t.type(131, 20.0);
    // Above 32,767, the largest signed 16-bit number. Unlike a bad value in CheckExceptions, it
    // stops the loop: the 20 before it is already copied, the 15 after it is not.
    t.type(130, 40'000.0);
    t.type(134, 15.0);
    t.thresholds.RefreshexceptionConstants();
    EXPECT_EQ(t.sites.site(1).ExPagesLimit, 20);
    EXPECT_EQ(t.sites.site(1).ExPageMinutesLimit, 0);
    EXPECT_EQ(t.qvmLog(), "2024-06-30 12:00:00 Overflow From Engine.RefreshexceptionConstants\n");
}
