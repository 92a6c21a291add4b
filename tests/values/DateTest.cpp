// SPDX-License-Identifier: GPL-3.0-or-later
#include "values/Date.h"
#include "values/VbConversions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using ostrel::values::Date;

// Pins down how Date values convert to and from day serials, calendar parts, ISO text and time
// points, and how the distance between two of them is counted. fromParts, parseIso and parseTime
// can come back empty, so the tests dereference the result where the input is known to be good and
// check it as a truth value otherwise. The elapsed-time test changes TZ, which is state of the
// whole process, while the others work on plain values.
TEST(Date, SerialNumbersMatchTheCalendar)
{
    struct Case {
        int y, mo, d, h, mi, s;
        double serial;
    };
    // Day 0 is 30 December 1899. Before it the fraction still counts forward from midnight: -1.25
    // is day -1 (29 December) plus a quarter of a day, so 06:00 on the 29th and not 18:00 on the
    // 28th.
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},
        {1899, 12, 31, 0, 0, 0, 1.0},
        {1900, 1, 1, 0, 0, 0, 2.0},
        {2000, 1, 1, 0, 0, 0, 36526.0},
        {2024, 2, 29, 12, 0, 0, 45351.5},
        {1970, 1, 1, 6, 0, 0, 25569.25},
        {1899, 12, 29, 6, 0, 0, -1.25},
        {2038, 1, 19, 3, 14, 8, 50424.13481481481},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        const Date d = *Date::fromParts(c.y, c.mo, c.d, c.h, c.mi, c.s);
        // The tolerance of 1e-9 day is under a tenth of a millisecond, far finer than the whole
        // seconds a Date is compared in.
        EXPECT_NEAR(d.toSerial(), c.serial, 1e-9);
        // Exact equality holds although the 2038 serial is a cut-off decimal, because fromSerial
        // rounds to the nearest second: 0.13481481481 of a day is 11648 s, or 03:14:08.
        EXPECT_EQ(Date::fromSerial(c.serial), d);
        EXPECT_EQ(d.year(), c.y);
        EXPECT_EQ(d.month(), c.mo);
        EXPECT_EQ(d.day(), c.d);
        EXPECT_EQ(d.hour(), c.h);
        EXPECT_EQ(d.minute(), c.mi);
        EXPECT_EQ(d.second(), c.s);
    }
}

TEST(Date, SerialFractionsRoundToTheNearestSecond)
{
    // 1/3 of a second past noon is noon; 0.6 s past is the next second.
    EXPECT_EQ(Date::fromSerial(0.5 + 1.0 / 3 / 86400).seconds(), 43200);
    // seconds() counts from serial 0, so noon of that day is 43200; cutting off the fraction
    // instead of rounding would give 43200 here too.
    EXPECT_EQ(Date::fromSerial(0.5 + 0.6 / 86400).seconds(), 43201);
}

TEST(Date, RejectsImpossibleParts)
{
    // 2023 is no leap year. 2000 below is one, since a century year divisible by 400 keeps its 29
    // February.
    EXPECT_FALSE(Date::fromParts(2023, 2, 29));
    EXPECT_FALSE(Date::fromParts(2024, 13, 1));
    EXPECT_FALSE(Date::fromParts(2024, 4, 31));
    // Hour 24 is refused, not carried over into the next day.
    EXPECT_FALSE(Date::fromParts(2024, 1, 1, 24, 0, 0));
    EXPECT_TRUE(Date::fromParts(2000, 2, 29));
}

TEST(Date, MinutesBetweenCountMinuteBoundaries)
{
    // The base lies on a whole minute, so a case's offsets show the boundaries directly: 59 to 60
    // crosses one, 0 to 59 none.
    const Date base = *Date::fromParts(2026, 3, 1, 10, 0, 0);
    struct Case {
        int fromSec, toSec;
        int64_t minutes;
    };
    const Case cases[] = {
        {59, 60, 1},       // one second apart across a boundary
        {0, 59, 0},        // a whole minute minus a second inside one minute
        {30, 150, 2},      // 10:00:30 to 10:02:30
        {0, 86400, 1440},  // across midnight
        {150, 30, -2},     // reversed order gives a negative count
    };
    for (const auto& c : cases)
        EXPECT_EQ(Date::minutesBetween(base.addSeconds(c.fromSec), base.addSeconds(c.toSec)), c.minutes)
            << c.fromSec << " -> " << c.toSec;
}

TEST(Date, WeekdayStartsOnSunday)
{
    // Numbers run from 1 for Sunday to 7 for Saturday; serial 0 falls on a Saturday.
    EXPECT_EQ(Date::fromParts(1899, 12, 30)->weekday(), 7);  // Saturday
    EXPECT_EQ(Date::fromParts(2026, 12, 17)->weekday(), 5);  // Thursday
    EXPECT_EQ(Date::fromParts(2026, 12, 20)->weekday(), 1);  // Sunday
}

TEST(Date, IsoTextRoundTrips)
{
    // One-digit month, day, hour, minute and second show that the text is padded with zeros.
    const Date d = *Date::fromParts(2026, 7, 4, 9, 5, 7);
    EXPECT_EQ(d.toIsoString(), "2026-07-04 09:05:07");
    EXPECT_EQ(Date::parseIso("2026-07-04 09:05:07"), d);
    EXPECT_EQ(Date::parseIso("20260704 09:05:07"), d);
    // Text without a time reads as midnight, which is what dateOnly() leaves of d.
    EXPECT_EQ(Date::parseIso("2026-07-04"), d.dateOnly());
    EXPECT_EQ(Date::parseIso("20260704"), d.dateOnly());
    // Rejected are empty text, fields without their leading zero, a day the month does not have,
    // trailing characters and month names.
    for (const char* bad : {"", "2026-07-4", "2026-02-30", "20260704 9:05:07", "2026-07-04x", "July 4"})
        EXPECT_FALSE(Date::parseIso(bad)) << bad;
}

TEST(Date, ParsesTimesOfDay)
{
    struct Case {
        const char* text;
        int64_t seconds;  // -1: not a time
    };
    // With AM and PM the hour runs from 1 to 12: 12:00 AM is second 0, 12:30PM stays at hour 12
    // and 1:15 pm becomes hour 13. 13:00 PM is therefore no time.
    const Case cases[] = {
        {"10:23", 10 * 3600 + 23 * 60},
        {"10:23:45", 10 * 3600 + 23 * 60 + 45},
        {" 7:05 ", 7 * 3600 + 5 * 60},
        {"12:00 AM", 0},
        {"12:30PM", 12 * 3600 + 30 * 60},
        {"1:15 pm", 13 * 3600 + 15 * 60},
        {"24:00", -1},
        {"10", -1},
        {"ab:cd", -1},
        {"13:00 PM", -1},
        {"10:60", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        // The parsed time carries no date, so seconds() is the count since midnight.
        auto t = Date::parseTime(c.text);
        if (c.seconds < 0)
            EXPECT_FALSE(t) << c.text;
        else
            EXPECT_EQ(t ? t->seconds() : -1, c.seconds) << c.text;
    }
}

TEST(Date, LocalTimeConversionRoundTrips)
{
    // Both directions must use the same zone rules. A June afternoon keeps the check away from the
    // night hours in which clocks usually change.
    const Date d = *Date::fromParts(2026, 6, 15, 13, 45, 10);
    EXPECT_EQ(Date::fromTimePoint(d.toTimePoint()), d);
}

TEST(Date, ElapsedSecondsCountAbsoluteTimeAcrossAClockChange)
{
    // Berlin's clocks went from 02:00 to 03:00 on 31 March 2024 and back on 27 October.
    const std::string saved = std::getenv("TZ") ? std::getenv("TZ") : "";
    // A Date holds clock time without a zone: this same value gives 7200 s under UTC and 3600 s
    // under Berlin time.
    const Date spring = *Date::fromParts(2024, 3, 31, 1, 30, 0);
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(Date::elapsedSeconds(spring, *Date::fromParts(2024, 3, 31, 3, 30, 0)), 7200);
    // A change of zone is seen at once, though the same hours were asked for just before.
    setenv("TZ", "Europe/Berlin", 1);
    // tzset makes the C library read TZ again, so it follows the setenv.
    tzset();
    // 01:30 is still summer time and 03:30 is winter time, so the hour from 02:00 to 03:00 passes
    // twice and two clock hours make three real ones.
    const Date autumn = *Date::fromParts(2024, 10, 27, 1, 30, 0);
    EXPECT_EQ(Date::elapsedSeconds(spring, *Date::fromParts(2024, 3, 31, 3, 30, 0)), 3600);
    EXPECT_EQ(Date::elapsedSeconds(autumn, *Date::fromParts(2024, 10, 27, 3, 30, 0)), 3 * 3600);
    EXPECT_EQ(Date::elapsedSeconds(spring, spring.addSeconds(59)), 59);
    EXPECT_EQ(Date::elapsedSeconds(spring.addSeconds(59), spring), -59);
    // Minutes count boundaries in absolute time: 01:59:30 to 03:00:10 is one minute and a bit.
    EXPECT_EQ(
        Date::elapsedMinutes(*Date::fromParts(2024, 3, 31, 1, 59, 30), *Date::fromParts(2024, 3, 31, 3, 0, 10)), 1);
    // 01:30:59 to 01:31:00 is one second but crosses one minute boundary.
    EXPECT_EQ(Date::elapsedMinutes(spring.addSeconds(59), spring.addSeconds(60)), 1);
    setenv("TZ", saved.c_str(), 1);
    tzset();
}

TEST(Date, DigitFormsMatchTheirFormatPatterns)
{
    // Padding, the last second of a year, midnight and a default Date are covered. The pattern
    // letters mm mean the month in the first check and the minutes after hh in the second.
    for (const Date d : {*Date::fromParts(2024, 3, 5, 7, 8, 9), *Date::fromParts(1999, 12, 31, 23, 59, 59),
             *Date::fromParts(2100, 1, 1), Date()}) {
        EXPECT_EQ(d.toDigits(), ostrel::values::Format(d, "yyyymmdd"));
        EXPECT_EQ(d.toTimeText(), ostrel::values::Format(d, "hh:mm:ss"));
    }
}
