// SPDX-License-Identifier: GPL-3.0-or-later
// The LIST lines of Unix and DOS servers, listing times and the remote names that may be asked for.
#include "engine/ftp/FtpListing.h"

#include <gtest/gtest.h>

using ostrel::engine::FtpListEntry;
using ostrel::engine::listingTime;
using ostrel::engine::parseListLine;
using ostrel::engine::safeRemoteName;
using ostrel::values::Date;

TEST(FtpListing, ReadsUnixAndDosLines)
{
    // An entry holds name, folder flag, size and time text, in that order; nullopt means the line
    // yields no entry at all.
    struct Case {
        const char* line;
        std::optional<FtpListEntry> entry;
    };
    // The name is everything after the time, so its spaces survive, while a trailing CR and a
    // link's " -> target" are dropped. The owner and group columns may be fewer, as in the line
    // with only "ftp" before the size 52. Unix time text is joined with single spaces ("Jan  3
    // 2025" gives "Jan 3 2025"), but DOS time text keeps its two. 9876543210 needs a size wider
    // than 32 bits, and a folder in a DOS listing gets size 0.
    const Case cases[] = {
        {"-rw-r--r--    1 owner    group        1234 Dec 17 16:51 access.log",
            FtpListEntry{"access.log", false, 1234, "Dec 17 16:51"}},
        {"drwxr-xr-x   2 owner group 4096 Jan  3  2025 old logs", FtpListEntry{"old logs", true, 4096, "Jan 3 2025"}},
        {"-rw-r--r-- 1 ftp 52 Mar 05 09:10 ex 2026.log\r", FtpListEntry{"ex 2026.log", false, 52, "Mar 05 09:10"}},
        {"lrwxrwxrwx 1 o g 12 Dec 17 16:51 current.log -> ex261217.log",
            FtpListEntry{"current.log", false, 12, "Dec 17 16:51"}},
        {"-rw-r--r-- 1 o g 9876543210 Dec 17 16:51 huge.log",
            FtpListEntry{"huge.log", false, 9876543210, "Dec 17 16:51"}},
        {"12-17-26  04:51PM                 1234 ex261217.log",
            FtpListEntry{"ex261217.log", false, 1234, "12-17-26  04:51PM"}},
        {"12-17-2026  16:51       <DIR>          logs", FtpListEntry{"logs", true, 0, "12-17-2026  16:51"}},
        {"01-02-27  09:05AM                    0 a b.log", FtpListEntry{"a b.log", false, 0, "01-02-27  09:05AM"}},
        {"total 12", std::nullopt},
        {"", std::nullopt},
        {"226 Transfer complete.", std::nullopt},
        {"-rw-r--r-- 1 o g 12 Dec 17 16:51", std::nullopt},        // no name
        {"-rw-r--r-- 1 o g twelve Dec 17 16:51 x", std::nullopt},  // no size
        {"12-17-26  04:51PM   many access.log", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseListLine(c.line), c.entry) << c.line;
}

TEST(FtpListing, ListingTimesOfBothForms)
{
    // The hour matters for times without a year: from noon on the 17th, "Dec 18 08:00" is 20 hours
    // ahead and keeps 2026, while "Dec 19 08:00" is 44 hours ahead and falls back to 2025.
    const Date today = *Date::fromParts(2026, 12, 17, 12, 0, 0);
    struct Case {
        const char* text;
        Date time;
    };
    // Out-of-range parts roll forward instead of failing: month 13 of 2026 is January 2027, and
    // February 30 is two days past the 28th, so March 2. Text that is no time gives a default
    // Date.
    const Case cases[] = {
        {"12-17-26  04:51PM", *Date::fromParts(2026, 12, 17, 16, 51, 0)},
        {"12-17-2026  04:51PM", *Date::fromParts(2026, 12, 17, 16, 51, 0)},  // the year read whole
        {"03-15-00  10:22AM", *Date::fromParts(2026, 3, 15, 10, 22, 0)},     // year 0: this year
        {"12-17-99  01:00", *Date::fromParts(1999, 12, 17, 1, 0, 0)},
        {"13-01-26  00:00", *Date::fromParts(2027, 1, 1)},  // a month beyond its range carries over
        {"02-30-26", *Date::fromParts(2026, 3, 2)},
        {"Dec 17 16:51", *Date::fromParts(2026, 12, 17, 16, 51, 0)},
        {"Jan 3 2025", *Date::fromParts(2025, 1, 3)},
        {"Dec 18 08:00", *Date::fromParts(2026, 12, 18, 8, 0, 0)},  // a server ahead by a day
        {"Dec 19 08:00", *Date::fromParts(2025, 12, 19, 8, 0, 0)},  // no year, months ahead: last year
        {"yesterday", Date()},
        {"", Date()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listingTime(c.text, today), c.time) << c.text;
}

TEST(FtpListing, ANewYearKeepsDecemberFilesInTheOldYear)
{
    // Read with the current year, "Dec 31 23:59" would lie almost twelve months ahead and rank as
    // newer than the January file.
    const Date january = *Date::fromParts(2027, 1, 5, 9, 0, 0);
    EXPECT_EQ(listingTime("Dec 31 23:59", january), *Date::fromParts(2026, 12, 31, 23, 59, 0));
    EXPECT_LT(listingTime("Dec 31 23:59", january), listingTime("Jan 4 10:00", january));
}

TEST(FtpListing, RemoteNamesWithPathsOrControlsAreRefused)
{
    // Dots within a name and a leading dash are accepted; only the whole names "." and ".." are
    // refused for their dots.
    for (const char* good : {"access.log", "ex261217.log", "a b.log", "access..log", "-x.log"})
        EXPECT_TRUE(safeRemoteName(good)) << good;
    // Both slash directions count as a path. A CR or LF would end the FTP command line, so
    // "a\nDELE x" would send a second command.
    for (const char* bad : {"", ".", "..", "../etc/passwd", "logs/access.log", "a\\b.log", "a\rb.log", "a\nDELE x",
             "bell\x07.log", "del\x7f.log"})
        EXPECT_FALSE(safeRemoteName(bad)) << bad;
}
