// SPDX-License-Identifier: GPL-3.0-or-later
// The two timer ticks on a fake clock: the first scans staggered at start, sites scanned when due,
// the day rolled over once, sleep windows, deleted sites left alone.
#include "console/monitor/ScanSchedule.h"

#include "platform/fakes/FakeClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ostrel;
using values::Date;

namespace {

// A time in May 2024. The result is dereferenced unchecked, so the parts have to form a valid
// date.
Date at(int day, int hour, int minute, int second = 0) { return *Date::fromParts(2024, 5, day, hour, minute, second); }

// The site table, window state and clock a schedule works on, with counters for its callbacks. A
// schedule made from it refers back to these members, so the fixture has to outlive it.
struct Schedule {
    // Sites are due every 60 seconds. Today is set to the clock's date, so the first tick does not
    // start with a day roll-over.
    explicit Schedule(int siteCount, Date now = at(6, 10, 0)) : clock(now)
    {
        for (int i = 0; i < siteCount; ++i) {
            core::SiteRecord site;
            site.Name = "site" + std::to_string(i + 1);
            site.Frequency = 60;
            sites.Sites.push_back(site);
        }
        state.Today = now.dateOnly();
    }

    console::ScanSchedule schedule()
    {
        // The callbacks are given by position; null leaves one out. The last one copies the day's
        // visitors at the moment of the call, which lets a test see whether the reports run before
        // the counters are reset.
        return console::ScanSchedule(sites, state, clock,
            {[this](int32_t site) { scanned.push_back(site); }, nullptr, [this] { ++summaries; }, [this] { ++newDays; },
                [this] { ++sweeps; }, nullptr,
                [this] {
                    ++reports;
                    reportedDayVisitors = sites.site(1).DayVisitors;
                }});
    }

    core::SiteTable sites;
    core::MainWindowState state;
    platform::FakeClock clock;
    // Site numbers in the order they were scanned, counted from 1 as in site(), whereas the Sites
    // vector starts at 0.
    std::vector<int32_t> scanned;
    int summaries = 0;
    int newDays = 0;
    int sweeps = 0;
    int reports = 0;
    // Stays -1 until a report has run.
    int32_t reportedDayVisitors = -1;
};

// Only the unpaused sites move the stagger on: site 1 gets 2 seconds, the paused site 2 shares
// that slot, and site 3 gets 4.
TEST(ScanSchedule, FirstScansFallDueTwoSecondsApartAndMasksDefault)
{
    Schedule s(3);
    s.sites.site(2).Paused = true;
    s.sites.site(3).Mask = "   ";
    s.schedule().prepareSites();
    const Date now = s.clock.now();
    // The last scan is put 58 seconds into the past, so the 60-second interval runs out two
    // seconds from now.
    EXPECT_EQ(s.sites.site(1).LastScanTime, now.addSeconds(-60 + 2));
    EXPECT_EQ(s.sites.site(2).LastScanTime, now.addSeconds(-60 + 2));
    EXPECT_EQ(s.sites.site(3).LastScanTime, now.addSeconds(-60 + 4));
    EXPECT_EQ(s.sites.site(3).NextTouchTime, now.addMinutes(3));
    EXPECT_TRUE(s.sites.site(1).LookForNewest);
    EXPECT_EQ(s.sites.site(3).Mask, "*.LOG");
}

// The interval has to be exceeded: at exactly 60 seconds nothing happens, at 61 the site is
// scanned.
TEST(ScanSchedule, ScansASiteOnceItsIntervalHasPassed)
{
    Schedule s(1);
    s.sites.site(1).LastScanTime = at(6, 10, 0);
    auto schedule = s.schedule();
    s.clock.set(at(6, 10, 1, 0));
    schedule.Timer1_Timer();
    EXPECT_TRUE(s.scanned.empty());
    s.clock.set(at(6, 10, 1, 1));
    schedule.Timer1_Timer();
    EXPECT_EQ(s.scanned, std::vector<int32_t>{1});
    EXPECT_EQ(s.sites.site(1).ScanCount, 1);
    EXPECT_TRUE(s.sites.site(1).LiveHits);
}

TEST(ScanSchedule, SkipsPausedDeletedAndStillScanningSites)
{
    // The sites have no last scan time set, which makes an eligible one due at the first tick.
    Schedule s(4);
    s.sites.site(1).Paused = true;
    s.sites.site(2).Deleted = true;
    s.sites.site(3).Scanning = true;
    auto schedule = s.schedule();
    schedule.Timer1_Timer();
    EXPECT_EQ(s.scanned, std::vector<int32_t>{4});
    EXPECT_EQ(s.sites.site(3).ScanCount, 0);
}

// 2026-12-18, issue 33: the tick wrote through a reference to a site record that a scan, by
// letting the event loop add sites, had moved.
TEST(ScanSchedule, ASiteAddedDuringAScanLeavesTheScannedSiteWhole)
{
    Schedule s(1);
    // A schedule with the scan callback alone. Adding 64 sites to a table of one forces the vector
    // to move its records while the tick is still in the middle of site 1.
    auto schedule = console::ScanSchedule(s.sites, s.state, s.clock, {[&](int32_t site) {
        if (site != 1)
            return;
        for (int i = 0; i < 64; ++i)
            s.sites.Sites.emplace_back();  // the new-site wizard, run from the scan's yield
    }});
    schedule.Timer1_Timer();
    // The count and the flag have to arrive in the record at its new place, so the tick must look
    // the site up again after the scan.
    EXPECT_EQ(s.sites.site(1).ScanCount, 1);
    EXPECT_TRUE(s.sites.site(1).LiveHits);
}

// Busy holds back both timers, and the sweep of the second runs again once it is cleared.
TEST(ScanSchedule, BusyTicksDoNothing)
{
    Schedule s(1);
    s.state.Busy = true;
    auto schedule = s.schedule();
    schedule.Timer1_Timer();
    schedule.Timer2_Timer();
    EXPECT_TRUE(s.scanned.empty());
    EXPECT_EQ(s.sweeps, 0);
    s.state.Busy = false;
    schedule.Timer2_Timer();
    EXPECT_EQ(s.sweeps, 1);
}

TEST(ScanSchedule, RollsTheDayOverOnceFromOneMinutePastMidnight)
{
    Schedule s(1, at(6, 23, 59));
    s.sites.site(1).DayVisitors = 12;
    s.sites.site(1).PeakVisitors = 4;
    s.sites.AlertRules.push_back({});
    s.sites.AlertRules[0].HitCount = 3;
    auto schedule = s.schedule();
    // Five ticks on the new day, several within the same minute. Once the day has rolled over,
    // Today is 7 May and the later ticks find nothing left to do.
    for (Date now : {at(7, 0, 0, 30), at(7, 0, 1, 0), at(7, 0, 1, 2), at(7, 0, 1, 58), at(7, 9, 0)}) {
        s.clock.set(now);
        schedule.Timer1_Timer();
    }
    EXPECT_EQ(s.summaries, 1);
    EXPECT_EQ(s.newDays, 1);
    EXPECT_EQ(s.reports, 1);
    // The reports have to run before the reset, or they would see 0 visitors instead of 12.
    EXPECT_EQ(s.reportedDayVisitors, 12) << "the reports see the ending day";
    EXPECT_EQ(s.state.Today, at(7, 0, 0));
    EXPECT_EQ(s.sites.site(1).DayVisitors, 0);
    EXPECT_EQ(s.sites.site(1).PeakVisitors, 0);
    EXPECT_EQ(s.sites.AlertRules[0].HitCount, 0);
}

// The roll-over goes by the date having changed, not by hitting the minute 00:01, so a tick at
// 00:03 still catches up.
TEST(ScanSchedule, ADayRollOverMissedAtOneMinutePastMidnightRunsAtTheNextFreeTick)
{
    Schedule s(1, at(6, 23, 59));
    auto schedule = s.schedule();
    s.state.Busy = true;  // a scan runs through the whole minute 00:01
    s.clock.set(at(7, 0, 1, 10));
    schedule.Timer1_Timer();
    EXPECT_EQ(s.summaries, 0);
    s.state.Busy = false;
    s.clock.set(at(7, 0, 3));
    schedule.Timer1_Timer();
    EXPECT_EQ(s.summaries, 1);
    EXPECT_EQ(s.state.Today, at(7, 0, 0));
}

TEST(ScanSchedule, SleepWindows)
{
    struct Case {
        int startHour, endHour;
        Date tick;
        bool asleep;
    };
    // From 1 to 5 the site sleeps at 01:00:01 and is awake at 00:59. A window that starts later
    // than it ends, 22 to 6, puts it to sleep neither at 23:00 nor at 03:00.
    for (const Case& c : {Case{1, 5, at(6, 1, 0, 1), true}, Case{1, 5, at(6, 0, 59), false},
             Case{22, 6, at(6, 23, 0), false}, Case{22, 6, at(6, 3, 0), false}}) {
        Schedule s(1, c.tick);
        core::SiteRecord& site = s.sites.site(1);
        site.SleepMode = true;
        site.SleepStart = Date::fromTime(c.startHour, 0, 0);
        site.SleepEnd = Date::fromTime(c.endHour, 0, 0);
        s.schedule().Timer1_Timer();
        EXPECT_EQ(site.Asleep, c.asleep) << c.startHour << "-" << c.endHour << " at " << c.tick.toIsoString();
        // Sleeping works by pausing the site, so the two flags have to agree.
        EXPECT_EQ(site.Paused, c.asleep);
    }
    // Woken by the first tick after the end, also when the user had paused it before.
    Schedule s(1, at(6, 5, 0, 1));
    core::SiteRecord& site = s.sites.site(1);
    site.SleepMode = true;
    site.SleepStart = Date::fromTime(1, 0, 0);
    site.SleepEnd = Date::fromTime(5, 0, 0);
    site.Asleep = site.Paused = true;
    site.StatusText = "In sleep mode";
    s.schedule().Timer1_Timer();
    EXPECT_FALSE(site.Paused);
    // Waking also clears the sleep notice from the status text.
    EXPECT_EQ(site.StatusText, "");
}

// 2026-12-18, issue 35: a site put to sleep kept looking active in the tree and the caption.
TEST(ScanSchedule, SleepAndWakeRefreshTheTreeAndEveryTickTheCounters)
{
    Schedule s(2, at(6, 0, 59));
    core::SiteRecord& site = s.sites.site(2);
    site.SleepMode = true;
    site.SleepStart = Date::fromTime(1, 0, 0);
    site.SleepEnd = Date::fromTime(5, 0, 0);
    std::vector<std::string> calls;
    // Only two callbacks are named; the others stay empty, so the schedule has to cope with their
    // absence.
    console::ScanSchedule schedule(s.sites, s.state, s.clock,
        {.sleepChanged =
                [&](int32_t k) {
                    calls.push_back(s.sites.site(k).Name + (s.sites.site(k).Asleep ? " asleep" : " awake"));
                },
            .updateCounters = [&] { calls.push_back("counters"); }});
    for (Date tick : {at(6, 0, 59), at(6, 1, 0, 1), at(6, 3, 0), at(6, 5, 0, 1)}) {
        s.clock.set(tick);
        schedule.Timer1_Timer();
    }
    // The tree is told only at a change: 00:59 and 03:00 give counters alone, 01:00:01 and
    // 05:00:01 give the change first and then the counters. The flag is already set when the
    // callback runs, since it reads the new state.
    EXPECT_EQ(calls,
        (std::vector<std::string>{"counters", "site2 asleep", "counters", "counters", "site2 awake", "counters"}));
}

}  // namespace

TEST(ScanSchedule, StartsTheArchiverOnceInItsMinuteWhileAutoArchiveIsOn)
{
    Schedule s(1, at(6, 1, 59));
    core::GlobalSettings settings;
    settings.AutoArchiveTime = Date::fromTime(2, 0, 0);
    int started = 0;
    auto schedule = s.schedule();
    // The settings are changed after this call and the change is noticed, so the schedule refers
    // to them instead of copying; they have to outlive it.
    schedule.archiveDaily(settings, [&] { ++started; });
    const auto tick = [&](Date now) {
        s.clock.set(now);
        schedule.Timer1_Timer();
    };
    tick(at(6, 2, 0, 10));
    EXPECT_EQ(started, 0);  // AutoArchive off
    settings.AutoArchive = true;
    // The first tick is too early, 02:00:12 starts the archiver, and the two later ones in that
    // minute must not start it again. The tick at 02:00:10 with archiving off did not use up the
    // day's start.
    for (Date now : {at(6, 1, 59, 58), at(6, 2, 0, 12), at(6, 2, 0, 14), at(6, 2, 0, 58), at(6, 2, 1, 0)})
        tick(now);
    EXPECT_EQ(started, 1);
    // A busy tick is no tick: the minute passes unnoticed and the next day starts it again.
    s.state.Busy = true;
    tick(at(7, 2, 0, 0));
    EXPECT_EQ(started, 1);
    s.state.Busy = false;
    // Still within 02:00, so the start held back by the busy tick can happen.
    tick(at(7, 2, 0, 30));
    EXPECT_EQ(started, 2);
}
