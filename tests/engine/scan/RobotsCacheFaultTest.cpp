// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/RobotsCache.h"

#include "ScanFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <csignal>
#include <sys/resource.h>

using namespace ostrel;
using namespace ostrel::engine;

// Provokes real file-system errors around robots.dat and checks that the data already on disk
// survives them. Each test gives a RobotsCache an entry to save, makes the write fail, then
// compares the returned status, the program log and the bytes in the folder.
TEST(RobotsCacheFault, AnUnreadableFileIsReportedAndNeverWrittenOver)
{
    test::ScanFixture f;
    // A folder in the file's place cannot be read, whoever runs the test.
    std::filesystem::create_directory(f.data / "robots.dat");
    f.data.write("robots.dat/inside", "kept");
    RobotsCache cache;
    cache.ReadRobotsCache(f.data.path(), f.log, f.errors);
    EXPECT_EQ(cache.RobotsCacheCount(), 0);
    EXPECT_FALSE(cache.RobotsCacheChanged());
    EXPECT_NE(f.qvmLog().find("From ReadRobotsCache"), std::string::npos) << f.qvmLog();
    EXPECT_TRUE(f.prompter.shown.empty());

    // The add marks the cache as changed, so the write is really attempted; an unchanged cache
    // would report success without touching the disk.
    cache.add("1.2.3.4", "SomeBot");
    EXPECT_FALSE(cache.WriteRobotsCache(f.data.path(), f.log).ok());
    EXPECT_NE(f.qvmLog().find("robots.dat not written: "), std::string::npos) << f.qvmLog();
    EXPECT_EQ(test::TempDir::read(f.data / "robots.dat/inside"), "kept");
    EXPECT_TRUE(cache.RobotsCacheChanged());
}

TEST(RobotsCacheFault, AFullDiskKeepsTheOldFileWhole)
{
    test::ScanFixture f;
    f.data.write("robots.dat", "1.2.3.4 OldBot\r\n");
    RobotsCache cache;
    cache.ReadRobotsCache(f.data.path(), f.log, f.errors);
    // The agent alone is 100,000 bytes, far over the 4096-byte limit set below, so the new file
    // cannot fit.
    cache.add("5.6.7.8", std::string(100'000, 'z'));

    // A file-size limit stands in for a full disk: the write fails part way with EFBIG.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write return an error instead.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so an ordinary user can raise it again.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto written = cache.WriteRobotsCache(f.data.path(), f.log);
    // The limit holds for the whole process, so it is lifted before anything else writes a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written.ok());
    EXPECT_NE(f.qvmLog().find("robots.dat not written: "), std::string::npos);
    EXPECT_EQ(test::TempDir::read(f.data / "robots.dat"), "1.2.3.4 OldBot\r\n");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(f.data.path()))
        ++files;
    EXPECT_EQ(files, 2u);  // robots.dat and QVM.LOG: no temporary file left behind
}
