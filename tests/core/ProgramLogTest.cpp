// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ProgramLog.h"
#include "platform/fakes/FakeClock.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>

using namespace ostrel;
using namespace ostrel::core;

// Drives the program log through real files in a temporary folder and compares what lands in
// QVM.LOG. A fake clock supplies the time, so the prefix of a normal line is known to the second,
// while a raw line gets none. The later tests cover appending, control characters in the text, a
// folder that does not exist, and two log objects writing to one file from two threads.
TEST(ProgramLog, NormalLinesCarryTheFixedDateAndTimeRawLinesDoNot)
{
    test::TempDir data;
    platform::FakeClock clock(*values::Date::fromParts(2024, 3, 5, 7, 8, 9));
    ProgramLog log(data.folder(), clock);
    log.WriteProgramLog("Database opened in " + data.folder());
    // The clock moves 14 hours and 1 second, so 07:08:09 becomes 21:08:10; the second prefix shows
    // that the time is taken at each write.
    clock.advanceSeconds(3600 * 14 + 1);
    log.WriteProgramLog("End of session------------------------------------------------------------");
    log.WriteProgramLog("", true);
    log.WriteProgramLog("Ostrel Version 2.0.0", true);

    // clang-format off
    EXPECT_EQ(test::TempDir::read(data / "QVM.LOG"),
              "2024-03-05 07:08:09 Database opened in " + data.folder() + "\n"
              "2024-03-05 21:08:10 End of session------------------------------------------------------------\n"
              "\n"
              "Ostrel Version 2.0.0\n");
    // clang-format on
}

TEST(ProgramLog, AppendsToWhatIsThere)
{
    test::TempDir data;
    data.write("QVM.LOG", "2024-01-01 00:00:00 from an earlier run\n");
    platform::FakeClock clock;
    ProgramLog(data.path(), clock).WriteProgramLog("next", false);
    EXPECT_EQ(test::TempDir::read(data / "QVM.LOG"),
        "2024-01-01 00:00:00 from an earlier run\n"
        "2024-01-02 03:04:05 next\n");
}

TEST(ProgramLog, TextFromOutsideCannotAddLines)
{
    test::TempDir data;
    platform::FakeClock clock;
    ProgramLog log(data.path(), clock);
    // The carriage return, the line feed and the tab each become one blank, which is why two
    // blanks follow "bad.example" in the expected text.
    log.WriteProgramLog("DNS name bad.example\r\n2024-01-02 03:04:05 forged\tline");
    EXPECT_EQ(test::TempDir::read(data / "QVM.LOG"),
        "2024-01-02 03:04:05 DNS name bad.example  2024-01-02 03:04:05 forged line\n");
}

TEST(ProgramLog, MissingFolderIsIgnored)
{
    test::TempDir data;
    platform::FakeClock clock;
    ProgramLog log(data / "no" / "such", clock);
    log.WriteProgramLog("lost");
    EXPECT_FALSE(std::filesystem::exists(data / "no"));

    // The data folder chosen later takes the next lines.
    log.setDataFolder(data.path());
    log.WriteProgramLog("kept");
    EXPECT_EQ(test::TempDir::read(data / "QVM.LOG"), "2024-01-02 03:04:05 kept\n");
}

TEST(ProgramLog, TwoWritersAppendingAtOnceKeepEveryLineWhole)
{
    // The monitor and the viewer append to one file, each with its own log object.
    test::TempDir data;
    platform::FakeClock clock;
    constexpr int LINES = 2000;
    auto writer = [&](char mark) {
        ProgramLog log(data.path(), clock);
        for (int i = 0; i < LINES; ++i)
            log.WriteProgramLog(std::string(1, mark) + std::to_string(i) + std::string(200, mark));
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();

    std::istringstream in(test::TempDir::read(data / "QVM.LOG"));
    std::set<std::string> seen;
    std::string line;
    while (std::getline(in, line)) {
        ASSERT_EQ(line.substr(0, 20), "2024-01-02 03:04:05 ");
        const char mark = line[20];
        ASSERT_TRUE(mark == 'a' || mark == 'b') << line;
        // The prefix fills columns 0 to 19, the mark stands at 20 and the number starts at 21, so
        // the next mark ends the number. What follows must be exactly 200 marks; a line mixed with
        // the other writer's would fail here.
        const size_t digitsEnd = line.find(mark, 21);
        ASSERT_EQ(line.substr(digitsEnd), std::string(200, mark)) << line;
        seen.insert(line.substr(20, digitsEnd - 20));
    }
    // Entries such as "a17" and "b17" differ, so 2 * 2000 lines give 4000 distinct entries, and a
    // lost line lowers the count.
    EXPECT_EQ(seen.size(), size_t(2 * LINES));
}
