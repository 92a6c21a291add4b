// SPDX-License-Identifier: GPL-3.0-or-later
// Calendar arithmetic of Date (proleptic Gregorian, after H. Hinnant's civil-day algorithms),
// its serial-number form and the fixed text forms the system writes.
#include "Date.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace ostrel::values {
namespace {

// 1899-12-30 counted from 1970-01-01.
constexpr int64_t EPOCH_SHIFT_DAYS = -25569;

// Counts days from 1970-01-01. The year is taken to begin in March, which puts the leap day last
// and keeps the month lengths in one formula. For 1970-01-01: year 1969, era 4, yoe 369, doy 306,
// doe 135080, and 584388 + 135080 - 719468 = 0.
constexpr int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    // Rounds down for negative years too: -1 gives (-1 - 399) / 400 = -1, so yoe stays within 0 to
    // 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Days since 1 March: 1 April has month index 1, and (153 + 2) / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

struct Civil {
    int year;
    int month;
    int day;
};

// The inverse of daysFromCivil. Day 0 becomes 719468, era 4, doe 135080, yoe 369, doy 306 and mp
// 10, which is 1 January 1970.
constexpr Civil civilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes out the leap days before dividing by 365. The last term matters on the final day of an
    // era: 146096 gives 145999 / 365 = 399, where without it 146000 / 365 would give year 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February closed the March-based year, so they belong to the next calendar year.
    return {int(y + (m <= 2)), int(m), int(d)};
}

Civil civilOf(const Date& date) { return civilFromDays(date.dayNumber() + EPOCH_SHIFT_DAYS); }

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, as it indexes the table unchecked; fromParts tests it first.
    return m == 2 && isLeap(y) ? 29 : DAYS[m - 1];
}

// The last `count` decimal digits of v written at `at`.
void putDigits(char* at, int v, int count)
{
    // Fills from the right: 7 in two places gives "07", and digits beyond the count are lost.
    for (int i = count - 1; i >= 0; --i, v /= 10)
        at[i] = char('0' + v % 10);
}

/// Local wall-clock seconds minus UTC seconds at the start of `hour` (counted from the zero
/// date). mktime reads the zone's rules on every call (with TZ unset glibc stats /etc/localtime
/// each time), so the offset is kept for the hours last asked for, per thread, and asked
/// again when TZ changes. Clocks change on an hour boundary in every zone in use.
int64_t utcOffsetOfHour(int64_t hour)
{
    // INT64_MIN marks a slot not yet filled. The TZ text is kept with the offset, and tzSet tells
    // an unset TZ from an empty one.
    struct Slot {
        int64_t hour = INT64_MIN;
        int64_t offset = 0;
        std::string tz;
        bool tzSet = false;
    };
    // One slot per hour of a window of hours: a sweep compares the hours of thousands of visits
    // with now and with the log's time, and each miss costs a mktime.
    constexpr int64_t SLOTS = 64;
    thread_local Slot slots[SLOTS];
    const char* tz = std::getenv("TZ");
    // The mask gives 0 to 63 for negative hours too: -1 lands in slot 63. Hours 64 apart share a
    // slot and displace each other, hence the full comparison below.
    Slot& slot = slots[hour & (SLOTS - 1)];
    if (slot.hour == hour && slot.tzSet == (tz != nullptr) && (!tz || slot.tz == tz))
        return slot.offset;
    const Date start = Date::fromSeconds(hour * 3600);
    const int64_t unix = std::chrono::system_clock::to_time_t(start.toTimePoint());
    slot.hour = hour;
    // Reads the wall clock as if it were UTC and subtracts the true UTC seconds: a zone two hours
    // ahead gives 7200.
    slot.offset = start.seconds() + EPOCH_SHIFT_DAYS * Date::SECONDS_PER_DAY - unix;
    slot.tzSet = tz != nullptr;
    slot.tz = tz ? tz : "";
    return slot.offset;
}

bool readDigits(std::string_view text, size_t pos, size_t count, int& out)
{
    // Checks the length before touching a character. On failure out keeps its old value.
    if (pos + count > text.size())
        return false;
    int v = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    out = v;
    return true;
}

}  // namespace

std::optional<Date> Date::fromParts(int year, int month, int day, int hour, int minute, int second)
{
    // The month is tested before daysInMonth is called, which relies on it. 1900-02-29 is refused,
    // since 1900 divides by 100 but not by 400.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    const int64_t days = daysFromCivil(year, unsigned(month), unsigned(day)) - EPOCH_SHIFT_DAYS;
    return Date(days * SECONDS_PER_DAY + int64_t(hour) * 3600 + minute * 60 + second);
}

// The fraction is a time of day counted forward even when the serial is negative: -1.25 is day -1
// at 06:00, or -86400 + 21600 = -64800 seconds. Rounding goes to the nearest second and may carry
// into the next day.
Date Date::fromSerial(double serial)
{
    const double whole = std::trunc(serial);
    const double fraction = std::fabs(serial - whole);
    return Date(int64_t(whole) * SECONDS_PER_DAY + int64_t(std::llround(fraction * SECONDS_PER_DAY)));
}

double Date::toSerial() const
{
    const int64_t day = dayNumber();
    const int64_t time = timeSeconds();
    // Mirrors fromSerial: day -1 with 21600 seconds gives -1 - 0.25 = -1.25, not -0.75.
    if (day < 0 && time > 0)
        return double(day) - double(time) / SECONDS_PER_DAY;
    return double(day) + double(time) / SECONDS_PER_DAY;
}

Date Date::fromTimePoint(std::chrono::system_clock::time_point instant)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(instant);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0. The result holds local wall-clock time, not
    // UTC.
    const int64_t days =
        daysFromCivil(tm.tm_year + 1900, unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday)) - EPOCH_SHIFT_DAYS;
    return Date(days * SECONDS_PER_DAY + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
}

std::chrono::system_clock::time_point Date::toTimePoint() const
{
    const Civil c = civilOf(*this);
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = hour();
    tm.tm_min = minute();
    tm.tm_sec = second();
    // A negative value makes mktime work out for itself whether summer time applies to this date.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// Takes the change of the UTC offset out of the wall-clock difference. If clocks jump from 02:00
// to 03:00, then 01:30 to 03:30 is 7200 seconds on the clock, less a shift of 3600, so 3600
// passed. Two times in the same hour need no offset lookup.
int64_t Date::elapsedSeconds(Date earlier, Date later)
{
    const int64_t laterHour = floorDiv(later.m_seconds, 3600), earlierHour = floorDiv(earlier.m_seconds, 3600);
    const int64_t shift = laterHour == earlierHour ? 0 : utcOffsetOfHour(laterHour) - utcOffsetOfHour(earlierHour);
    return later.m_seconds - earlier.m_seconds - shift;
}

int Date::year() const { return civilOf(*this).year; }
int Date::month() const { return civilOf(*this).month; }
int Date::day() const { return civilOf(*this).day; }

int Date::weekday() const
{
    // Day 0 (1899-12-30) was a Saturday.
    const int64_t w = (dayNumber() + 6) % 7;
    // The remainder is negative for days before the zero date, so 7 is added. The result runs from
    // 1 for Sunday to 7 for Saturday: day 0 gives 6 + 1 = 7.
    return int(w < 0 ? w + 7 : w) + 1;
}

std::string Date::toIsoString() const
{
    const Civil c = civilOf(*this);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, hour(), minute(), second());
    return buf;
}

std::string Date::toDigits() const
{
    const Civil c = civilOf(*this);
    std::string out(8, '0');
    putDigits(out.data(), c.year, 4);
    putDigits(out.data() + 4, c.month, 2);
    putDigits(out.data() + 6, c.day, 2);
    return out;
}

std::string Date::toTimeText() const
{
    // The digits overwrite the zeros around the colons, which stay at places 2 and 5.
    std::string out = "00:00:00";
    putDigits(out.data(), hour(), 2);
    putDigits(out.data() + 3, minute(), 2);
    putDigits(out.data() + 6, second(), 2);
    return out;
}

std::optional<Date> Date::parseIso(std::string_view text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    size_t timeAt = 0;
    // Accepts 2024-03-05 or 20240305. The length is tested before places 4 and 7 are read.
    if (readDigits(text, 0, 4, y) && text.size() >= 10 && text[4] == '-' && text[7] == '-' &&
        readDigits(text, 5, 2, mo) && readDigits(text, 8, 2, d)) {
        timeAt = 10;
    } else if (readDigits(text, 0, 4, y) && readDigits(text, 4, 2, mo) && readDigits(text, 6, 2, d)) {
        timeAt = 8;
    } else {
        return std::nullopt;
    }
    if (text.size() != timeAt) {
        // A time must be exactly nine characters, a blank or T and then hh:mm:ss. Checking the
        // length first keeps every index below within the text.
        if (text.size() != timeAt + 9 || (text[timeAt] != ' ' && text[timeAt] != 'T') || text[timeAt + 3] != ':' ||
            text[timeAt + 6] != ':' || !readDigits(text, timeAt + 1, 2, h) || !readDigits(text, timeAt + 4, 2, mi) ||
            !readDigits(text, timeAt + 7, 2, s))
            return std::nullopt;
    }
    // Only digits and separators have been checked so far; fromParts refuses values out of range,
    // such as month 13.
    return fromParts(y, mo, d, h, mi, s);
}

std::optional<Date> Date::parseTime(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int part[3] = {0, 0, 0};
    int parts = 0;
    size_t i = 0;
    // Reads up to three groups of one or two digits, so 9:5 means 9:05. A colon with no digit
    // after it fails, and so does a lone hour.
    while (parts < 3) {
        size_t start = i;
        int v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 2)
            v = v * 10 + (text[i++] - '0');
        if (i == start)
            return std::nullopt;
        part[parts++] = v;
        if (i < text.size() && text[i] == ':' && parts < 3)
            ++i;
        else
            break;
    }
    if (parts < 2)
        return std::nullopt;
    std::string_view rest = text.substr(i);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    int hour = part[0];
    if (!rest.empty()) {
        const bool pm = rest == "PM" || rest == "pm" || rest == "P" || rest == "p";
        const bool am = rest == "AM" || rest == "am" || rest == "A" || rest == "a";
        if ((!pm && !am) || hour < 1 || hour > 12)
            return std::nullopt;
        // 12 counts as 0 before the half day is added: 12 AM gives 0, 12 PM gives 12 and 3 PM
        // gives 15.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    if (hour > 23 || part[1] > 59 || part[2] > 59)
        return std::nullopt;
    return fromTime(hour, part[1], part[2]);
}

}  // namespace ostrel::values
