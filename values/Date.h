// SPDX-License-Identifier: GPL-3.0-or-later
// Date: the system's date-time value. Files, tables and rules count days since 30 December 1899
// with the time of day as the fraction; here it is held exactly as whole seconds since that
// midnight, so sums and comparisons never drift. It is a wall-clock (local) value with no zone,
// as the logs and tables hold it; absolute time comes in and out only through the local-time
// conversions. Plain data: no clock is read here (the platform's Clock does that).
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::values {

class Date {
public:
    static constexpr int64_t SECONDS_PER_DAY = 86400;

    /// The zero date: 30 December 1899 00:00:00, which the system also uses as "no date".
    constexpr Date() = default;

    static constexpr Date fromSeconds(int64_t seconds) { return Date(seconds); }
    /// A calendar date and time; nullopt when a part is out of range (month 13, 31 February, 24:00).
    static std::optional<Date> fromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    static constexpr Date fromTime(int hour, int minute, int second)
    {
        return Date(int64_t(hour) * 3600 + int64_t(minute) * 60 + second);
    }
    /// From the serial number (days since 1899-12-30, fraction = time), rounded to the second.
    /// Negative serials follow the runtime's rule: -1.25 is 29 December 1899 06:00.
    static Date fromSerial(double serial);
    /// Local wall-clock time of an absolute instant, in the machine's time zone.
    static Date fromTimePoint(std::chrono::system_clock::time_point instant);

    constexpr int64_t seconds() const { return m_seconds; }
    double toSerial() const;
    /// The absolute instant this local time denotes (mktime rules across DST changes).
    std::chrono::system_clock::time_point toTimePoint() const;

    int year() const;
    int month() const;
    int day() const;
    int hour() const { return int(timeSeconds() / 3600); }
    int minute() const { return int(timeSeconds() / 60 % 60); }
    int second() const { return int(timeSeconds() % 60); }
    /// 1 = Sunday ... 7 = Saturday, as the runtime's Weekday.
    int weekday() const;

    constexpr int64_t dayNumber() const { return floorDiv(m_seconds, SECONDS_PER_DAY); }
    constexpr int64_t timeSeconds() const { return m_seconds - dayNumber() * SECONDS_PER_DAY; }
    constexpr Date dateOnly() const { return Date(dayNumber() * SECONDS_PER_DAY); }
    constexpr Date timeOfDay() const { return Date(timeSeconds()); }
    constexpr bool isZero() const { return m_seconds == 0; }

    constexpr Date addSeconds(int64_t s) const { return Date(m_seconds + s); }
    constexpr Date addMinutes(int64_t m) const { return Date(m_seconds + m * 60); }
    constexpr Date addDays(int64_t d) const { return Date(m_seconds + d * SECONDS_PER_DAY); }

    constexpr auto operator<=>(const Date&) const = default;

    /// Minutes between two times count minute boundaries: the later time cut to the whole minute
    /// minus the earlier time cut to the whole minute (10:00:59 to 10:01:00 is one minute).
    static constexpr int64_t minutesBetween(Date earlier, Date later)
    {
        return floorDiv(later.m_seconds, 60) - floorDiv(earlier.m_seconds, 60);
    }

    /// Whole seconds from one local time to another, measured in absolute time, so that a change
    /// of the clocks for daylight saving neither adds nor takes away an hour.
    static int64_t elapsedSeconds(Date earlier, Date later);
    /// Minute boundaries between two local times, counted in absolute time (as minutesBetween
    /// across a daylight-saving change): the rule for waits, limits and inactivity.
    static int64_t elapsedMinutes(Date earlier, Date later)
    {
        return minutesBetween(earlier, earlier.addSeconds(elapsedSeconds(earlier, later)));
    }

    /// "yyyy-mm-dd hh:mm:ss": the fixed, locale-free form the system writes into its own files.
    std::string toIsoString() const;
    /// "yyyymmdd", as dBASE's DTOS() and the date fields of the tables hold it.
    std::string toDigits() const;
    /// "hh:mm:ss", as the tables hold a time of day.
    std::string toTimeText() const;
    /// Reads toIsoString's form, "yyyy-mm-dd" alone, "yyyymmdd" and "yyyymmdd hh:mm:ss".
    static std::optional<Date> parseIso(std::string_view text);
    /// A time of day "h:mm", "h:mm:ss", optionally followed by AM/PM; nullopt when not a time.
    static std::optional<Date> parseTime(std::string_view text);

private:
    constexpr explicit Date(int64_t seconds) : m_seconds(seconds) {}
    static constexpr int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

    int64_t m_seconds = 0;
};

}  // namespace ostrel::values
