// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/RobotsCache.h"

#include "ScanFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace ostrel;
using namespace ostrel::engine;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Exercises RobotsCache through its two files, robots.dat with one address and agent per line and
// robots.day with the robots learned on one day. Most tests fill a cache by add or
// ReadRobotsCache, write it, and compare the exact bytes or what a second cache reads back. The
// later tests follow a restart, where setAsideDay must come after the read and hides the day's
// robots until add or knowAgain brings them back. Entries are compared in order, since the cache
// keeps the order in which they were added or read.
Entries entriesOf(const RobotsCache& cache)
{
    Entries out;
    for (const auto& e : cache.entries())
        out.emplace_back(e.Key, e.Name);
    return out;
}

}  // namespace

TEST(RobotsCache, AMissingFileIsAnEmptyCache)
{
    test::ScanFixture f;
    RobotsCache cache;
    // Added before the read to show that a read replaces what the cache held: both the entry and
    // its changed mark are gone afterwards, even with no file to read.
    cache.add("1.2.3.4", "SomeBot");
    cache.ReadRobotsCache(f.data.path(), f.log, f.errors);
    EXPECT_EQ(cache.RobotsCacheCount(), 0);
    EXPECT_FALSE(cache.RobotsCacheChanged());
    EXPECT_EQ(f.qvmLog(), "");
}

TEST(RobotsCache, ReadKeepsWellFormedLinesAndLogsTheOthers)
{
    struct Case {
        const char* name;
        std::string bytes;
        Entries entries;
        // Number of line breaks expected in the program log, one for each rejected line. Blank
        // lines are skipped without a log entry.
        int loggedLines;
    };
    const Case cases[] = {
        {"CR LF", "1.2.3.4 SomeBot/1.0\r\n5.6.7.8 Other Bot 2\r\n",
            {{"1.2.3.4", "SomeBot/1.0"}, {"5.6.7.8", "Other Bot 2"}}, 0},
        {"LF, no final break", "1.2.3.4 SomeBot/1.0\n5.6.7.8 Other", {{"1.2.3.4", "SomeBot/1.0"}, {"5.6.7.8", "Other"}},
            0},
        {"CR alone", "1.2.3.4 SomeBot\r5.6.7.8 Other\r", {{"1.2.3.4", "SomeBot"}, {"5.6.7.8", "Other"}}, 0},
        {"byte-order mark",
            "\xEF\xBB\xBF"
            "1.2.3.4 SomeBot\r\n",
            {{"1.2.3.4", "SomeBot"}}, 0},
        {"blank lines", "\r\n   \r\n1.2.3.4 SomeBot\r\n\r\n", {{"1.2.3.4", "SomeBot"}}, 0},
        {"address only", "1.2.3.4\r\n5.6.7.8 Other\r\n", {{"5.6.7.8", "Other"}}, 1},
        {"one-character name", "1.2.3.4 x\r\n1.2.3.5  y \r\n5.6.7.8 ab\r\n", {{"5.6.7.8", "ab"}}, 2},
        {"name keeps its blanks", "  1.2.3.4   Bot  with blanks  \r\n", {{"1.2.3.4", "  Bot  with blanks"}}, 0},
        {"IPv6", "2001:db8::1 SomeBot\n", {{"2001:db8::1", "SomeBot"}}, 0},
        {"NUL and bytes", std::string("1.2.3.4 Bot\0\xFF", 13) + "\n", {{"1.2.3.4", std::string("Bot\0\xFF", 5)}}, 0},
    };
    for (const auto& c : cases) {
        // A new fixture for each case gives it an empty log, so the count below covers this case
        // alone.
        test::ScanFixture f;
        f.data.write("robots.dat", c.bytes);
        RobotsCache cache;
        cache.ReadRobotsCache(f.data.path(), f.log, f.errors);
        EXPECT_EQ(entriesOf(cache), c.entries) << c.name;
        // Rejected lines do not mark the cache as changed either, so reading a file with bad lines
        // does not by itself cause it to be rewritten.
        EXPECT_FALSE(cache.RobotsCacheChanged()) << c.name;
        const std::string log = f.qvmLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), c.loggedLines) << c.name << ": " << log;
    }
}

TEST(RobotsCache, WriteThenReadGivesTheSameEntries)
{
    test::ScanFixture f;
    RobotsCache cache;
    cache.add("1.2.3.4", "SomeBot/1.0 (+http://example.com/bot)");
    cache.add("2001:db8::7", "Other Bot");
    cache.add("5.6.7.8", "ab");  // two characters: kept in memory, not written
    // Shows that neither the writer nor the reader cuts a very long line.
    cache.add("9.9.9.9", std::string(100'000, 'z'));
    ASSERT_TRUE(cache.RobotsCacheChanged());
    ASSERT_TRUE(cache.WriteRobotsCache(f.data.path(), f.log).ok());
    // A successful write leaves the changed mark set, so callers cannot use it to tell whether the
    // cache has been saved.
    EXPECT_TRUE(cache.RobotsCacheChanged());

    RobotsCache reread;
    reread.ReadRobotsCache(f.data.path(), f.log, f.errors);
    EXPECT_EQ(entriesOf(reread),
        (Entries{{"1.2.3.4", "SomeBot/1.0 (+http://example.com/bot)"}, {"2001:db8::7", "Other Bot"},
            {"9.9.9.9", std::string(100'000, 'z')}}));
    EXPECT_TRUE(reread.hasKey("2001:db8::7"));
    EXPECT_FALSE(reread.hasKey("5.6.7.8"));
}

TEST(RobotsCache, AFirstKeyBeginningWithTheBytesOfAByteOrderMarkReadsBackWhole)
{
    // 2026-12-17, issue 17 (found by fuzzing): the first line written was taken for the file's
    // own mark, a UTF-8 one dropped and a UTF-16 one turning the whole file into UTF-16.
    const std::string marks[] = {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    for (const std::string& mark : marks) {
        test::ScanFixture f;
        RobotsCache cache;
        // The marked key is added first because entries are written in order, which puts its bytes
        // where a reader looks for the file's own mark.
        cache.add(mark + "1.2.3.4", "SomeBot");
        cache.add("5.6.7.8", "Other Bot");
        ASSERT_TRUE(cache.WriteRobotsCache(f.data.path(), f.log).ok());
        RobotsCache reread;
        reread.ReadRobotsCache(f.data.path(), f.log, f.errors);
        EXPECT_EQ(entriesOf(reread), (Entries{{mark + "1.2.3.4", "SomeBot"}, {"5.6.7.8", "Other Bot"}}))
            << "mark " << int(static_cast<unsigned char>(mark[0]));
        // An empty log shows that no line was rejected on the way back.
        EXPECT_EQ(f.qvmLog(), "");
    }
}

TEST(RobotsCache, ALineBeginningWithAUtf16MarkInsideTheFileComesBackAfterARewrite)
{
    // 2026-12-17, issue 17: the fuzzing input, its bytes as found. The entry before the marked
    // line has a two-character agent, so the marked line is the first one written.
    const std::string found("\xEF\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
                            "2\0\0\0~\0\0\0\0 ot\r5.6.7.8\x03\0\0\0\n\xFF\xFEr%6\xEF"
                            "1m ot(5.6.Um ot\r5.6.\nUmasMERCATk:",
        80);
    test::ScanFixture f;
    f.data.write("robots.dat", found);
    RobotsCache first;
    first.ReadRobotsCache(f.data.path(), f.log, f.errors);
    // Five lines are read, as CR and LF each end one. Only the first and the third have a blank
    // followed by an agent of at least two characters; the other three hold no blank and are
    // dropped.
    ASSERT_EQ(first.RobotsCacheCount(), 2);
    EXPECT_EQ(first.entries()[1].Key,
        "\xFF\xFEr%6\xEF"
        "1m");

    // The entries go through add into a second cache because the first is unchanged since its
    // read, and writing it would leave the file alone.
    RobotsCache copy;
    for (const auto& entry : first.entries())
        copy.add(entry.Key, entry.Name);
    ASSERT_TRUE(copy.WriteRobotsCache(f.data.path(), f.log).ok());
    RobotsCache second;
    second.ReadRobotsCache(f.data.path(), f.log, f.errors);
    // The agent "ot" is too short to be written, so the marked line is all that comes back.
    EXPECT_EQ(entriesOf(second),
        (Entries{{"\xFF\xFEr%6\xEF"
                  "1m",
            "ot(5.6.Um ot"}}));
}

TEST(RobotsCache, AnAgentCannotAddALineToTheFile)
{
    test::ScanFixture f;
    RobotsCache cache;
    cache.add("1.2.3.4", "Bot\r\n6.6.6.6 Injected");
    ASSERT_TRUE(cache.WriteRobotsCache(f.data.path(), f.log).ok());
    EXPECT_EQ(test::TempDir::read(f.data / "robots.dat"), "1.2.3.4 Bot??6.6.6.6 Injected\r\n");
}

TEST(RobotsCache, AnUnchangedCacheLeavesTheFileAlone)
{
    test::ScanFixture f;
    // The one-character line serves as a probe: a rewrite drops it, so its presence after the
    // first write proves that the file was not touched.
    f.data.write("robots.dat", "1.2.3.4 x\r\n5.6.7.8 SomeBot\r\n");
    RobotsCache cache;
    cache.ReadRobotsCache(f.data.path(), f.log, f.errors);
    ASSERT_TRUE(cache.WriteRobotsCache(f.data.path(), f.log).ok());
    EXPECT_EQ(test::TempDir::read(f.data / "robots.dat"), "1.2.3.4 x\r\n5.6.7.8 SomeBot\r\n");

    cache.add("9.9.9.9", "NewBot");
    ASSERT_TRUE(cache.WriteRobotsCache(f.data.path(), f.log).ok());
    EXPECT_EQ(test::TempDir::read(f.data / "robots.dat"), "5.6.7.8 SomeBot\r\n9.9.9.9 NewBot\r\n");
}

TEST(RobotsCache, KeepingTheFirstEntriesForgetsTheLaterAddressesAndAgents)
{
    RobotsCache cache;
    cache.add("1.2.3.4", "OLDBOT");
    cache.add("5.6.7.8", "NEWBOT");
    // Shares its agent with the first entry. Dropping this one must not make the cache forget
    // OLDBOT, which the kept entry still needs.
    cache.add("9.9.9.9", "OLDBOT");
    cache.keepFirst(1);
    EXPECT_EQ(entriesOf(cache), (Entries{{"1.2.3.4", "OLDBOT"}}));
    EXPECT_FALSE(cache.hasKey("5.6.7.8"));
    EXPECT_FALSE(cache.knows("MOZILLA NEWBOT/1.0", "10.0.0.1"));
    EXPECT_TRUE(cache.knows("MOZILLA OLDBOT/1.0", "10.0.0.1"));
    EXPECT_TRUE(cache.RobotsCacheChanged()) << "what was added since the file was read is still to be written";
    // A number above the count keeps everything.
    cache.keepFirst(5);
    EXPECT_EQ(cache.RobotsCacheCount(), 1);
}

namespace {

// A fixed day, so that the date line of robots.day can be compared as literal text.
const values::Date TODAY = *values::Date::fromParts(2026, 12, 18);

/// A run that learned 1.1.1.1 on an earlier day and two robots today, one on each site, and
/// stopped: robots.dat and robots.day as it left them.
void stopAfterADay(test::ScanFixture& f)
{
    RobotsCache run;
    run.add("1.1.1.1", "OldBot");
    // Divides the earlier robots from the day's: only what is added after this call is listed in
    // robots.day.
    run.beginDay();
    run.add("2.2.2.2", "ShopBot", "Shop");
    run.add("3.3.3.3", "BlogBot", "Blog");
    ASSERT_TRUE(run.WriteRobotsCache(f.data.path(), f.log, TODAY).ok());
}

}  // namespace

// 2026-12-18, issue 33: a start that read the day again knew the robots the earlier run learned
// that day from robots.dat, and did not raise their new-robot exceptions again.
TEST(RobotsCache, AStartOnTheSameDaySetsTheDaysRobotsOfSitesReadAgainAsideUntilTheirLinesArePast)
{
    test::ScanFixture f;
    stopAfterADay(f);
    EXPECT_EQ(test::TempDir::read(f.data / ROBOTS_DAY_FILE_NAME), "2026-12-18\nShop\t2.2.2.2\nBlog\t3.3.3.3\n");

    struct Case {
        const char* name;
        values::Date today;
        std::vector<std::string> readAgain;
        // Addresses that hasKey must deny once the day has been set aside.
        std::vector<std::string> unknown;
    };
    const Case cases[] = {
        {"both sites read the day again", TODAY, {"Shop", "Blog"}, {"2.2.2.2", "3.3.3.3"}},
        {"one site read again", TODAY, {"Blog"}, {"3.3.3.3"}},
        {"a start on the next day", TODAY.addDays(1), {"Shop", "Blog"}, {}},
    };
    for (const Case& c : cases) {
        RobotsCache cache;
        cache.ReadRobotsCache(f.data.path(), f.log, f.errors);
        // The callback is asked by site name whether that site reads the day again; only the
        // robots of sites it accepts are set aside.
        cache.setAsideDay(f.data.path(), c.today, f.log, [&](std::string_view site) {
            return std::find(c.readAgain.begin(), c.readAgain.end(), site) != c.readAgain.end();
        });
        for (const char* address : {"1.1.1.1", "2.2.2.2", "3.3.3.3"}) {
            const bool unknown = std::find(c.unknown.begin(), c.unknown.end(), address) != c.unknown.end();
            EXPECT_EQ(cache.hasKey(address), !unknown) << c.name << ": " << address;
        }
        EXPECT_EQ(cache.settingAside(), !c.unknown.empty()) << c.name;
        // Setting robots aside is not a change to save, since robots.dat still lists them.
        EXPECT_FALSE(cache.RobotsCacheChanged()) << c.name;
    }

    // The day read again meets Shop's robot; Blog reads on past its earlier lines.
    RobotsCache cache;
    cache.ReadRobotsCache(f.data.path(), f.log, f.errors);
    cache.setAsideDay(f.data.path(), TODAY, f.log, [](std::string_view) { return true; });
    // Adding a robot that was set aside makes it known again, while Blog's stays hidden by address
    // and by agent.
    cache.add("2.2.2.2", "ShopBot", "Shop");
    EXPECT_TRUE(cache.hasKey("2.2.2.2"));
    EXPECT_FALSE(cache.knows("MOZILLA BlogBot", "9.9.9.9"));
    // Brings back what is still set aside for this site. Blog was the last one, so settingAside
    // turns false.
    cache.knowAgain("Blog");
    EXPECT_TRUE(cache.knows("MOZILLA BlogBot", "9.9.9.9"));
    EXPECT_TRUE(cache.hasKey("3.3.3.3"));
    EXPECT_FALSE(cache.settingAside());
    EXPECT_EQ(cache.RobotsCacheCount(), 3);

    // A stop before then keeps them in both files.
    RobotsCache stopped;
    stopped.ReadRobotsCache(f.data.path(), f.log, f.errors);
    stopped.setAsideDay(f.data.path(), TODAY, f.log, [](std::string_view) { return true; });
    stopped.add("4.4.4.4", "NewBot", "Shop");
    ASSERT_TRUE(stopped.WriteRobotsCache(f.data.path(), f.log, TODAY).ok());
    EXPECT_EQ(test::TempDir::read(f.data / "robots.dat"),
        "1.1.1.1 OldBot\r\n4.4.4.4 NewBot\r\n2.2.2.2 ShopBot\r\n3.3.3.3 BlogBot\r\n");
    EXPECT_EQ(test::TempDir::read(f.data / ROBOTS_DAY_FILE_NAME),
        "2026-12-18\nShop\t4.4.4.4\nShop\t2.2.2.2\nBlog\t3.3.3.3\n");
}

TEST(RobotsCache, ADayFileThatCannotBeWrittenStillLetsRobotsDatBeWritten)
{
    test::ScanFixture f;
    // A folder with something in it stands in the day file's place, so it can neither be opened
    // for writing nor replaced by a rename.
    std::filesystem::create_directories(f.data / ROBOTS_DAY_FILE_NAME / "in-the-way");
    RobotsCache cache;
    cache.add("2.2.2.2", "ShopBot", "Shop");
    // The result speaks for robots.dat alone; the day file's failure shows only in the log.
    EXPECT_TRUE(cache.WriteRobotsCache(f.data.path(), f.log, TODAY).ok());
    EXPECT_EQ(test::TempDir::read(f.data / "robots.dat"), "2.2.2.2 ShopBot\r\n");
    EXPECT_NE(f.qvmLog().find("robots.day not written"), std::string::npos) << f.qvmLog();
}

TEST(RobotsCache, ForgettingTheDayKeepsTheRobotsReadAtTheStart)
{
    // 2026-12-18, issue 33: a full disk's read-on forgot every robot when the start had found
    // no robots of the day to set aside.
    test::ScanFixture f;
    f.data.write("robots.dat", "1.1.1.1 OldBot\r\n");
    RobotsCache cache;
    cache.ReadRobotsCache(f.data.path(), f.log, f.errors);
    // There is no robots.day here, so nothing is set aside, yet the call must still mark where the
    // day begins. forgetDay drops what was added after that point and keeps 1.1.1.1.
    cache.setAsideDay(f.data.path(), TODAY, f.log, [](std::string_view) { return true; });
    cache.add("2.2.2.2", "NewBot", "Shop");
    cache.forgetDay();
    EXPECT_EQ(entriesOf(cache), (Entries{{"1.1.1.1", "OldBot"}}));
}
