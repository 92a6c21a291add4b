// SPDX-License-Identifier: GPL-3.0-or-later
// The two programs as an operator starts them: OTArchive with "AUTO" as the monitor starts it at
// night, and a second copy of either program while the first runs. Each runs in this process's
// temporary program folder, machine store and user store, on the offscreen platform.
#include "platform/FileLock.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <zip.h>

using namespace ostrel;
namespace fs = std::filesystem;

namespace {

/// Runs the program with its arguments; its exit code, or -1 when it did not end within 30 s
/// (it is then killed).
int runProgram(const char* program, std::vector<std::string> arguments)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>(program)};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(program, argv.data());
        ::_exit(127);
    }
    int status = 0;
    for (int waited = 0; waited < 3000; ++waited) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
}

fs::path home() { return std::getenv("OSTREL_HOME"); }

}  // namespace

TEST(OTArchiveProgram, AutomaticRunArchivesWithoutAWindowAndEnds)
{
    test::TempDir logs;
    const fs::path old = logs.write("ex240101.log", "old line\r\n");
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(24 * 40));
    logs.write("ex991231.log", "today\r\n");
    std::ofstream(home() / "SETTINGS.INI") << "[Ostrel Settings]\r\nAutoArchiveDays=20\r\n";
    std::ofstream(home() / "OSTREL.INI") << "[Shop]\r\nFolder=" << logs.folder()
                                         << "\r\nMask=ex*.log\r\nAutoArchive=True\r\n";
    ASSERT_EQ(runProgram(OTARCHIVE, {"AUTO"}), 0);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(logs / "ex991231.log"));
    int error = 0;
    zip_t* zip = zip_open((logs / "ARCHIVE.ZIP").c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    EXPECT_GE(zip_name_locate(zip, "ex240101.log", 0), 0);
    zip_discard(zip);
    const std::string log = test::TempDir::read(home() / "Data" / "ARCHIVE.LOG");
    EXPECT_NE(log.find(" Deleted: " + old.string() + "\n"), std::string::npos) << log;
}

// 2026-12-18, issue 36: an unattended run whose folders failed ended with 0, so a timer unit or
// a script never saw it.
TEST(OTArchiveProgram, AutomaticRunWithAFailedFolderEndsWithAFailureCode)
{
    test::TempDir logs;
    const fs::path old = logs.write("ex240101.log", "old line\r\n");
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(24 * 40));
    fs::create_directories(logs / "ARCHIVE.ZIP");  // cannot be written
    std::ofstream(home() / "OSTREL.INI") << "[Shop]\r\nFolder=" << logs.folder()
                                         << "\r\nMask=ex*.log\r\nAutoArchive=True\r\n";
    EXPECT_EQ(runProgram(OTARCHIVE, {"AUTO"}), 1);
    EXPECT_TRUE(fs::exists(old));
}

TEST(CompanionPrograms, ASecondCopyEndsAtOnceWithoutAWindow)
{
    fs::create_directories(home() / "Data");
    test::TempDir logs;
    const fs::path old = logs.write("a.log", "old");
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(24 * 90));
    std::ofstream(home() / "OSTREL.INI") << "[Shop]\r\nFolder=" << logs.folder() << "\r\nAutoArchive=True\r\n";
    for (const auto& [program, name] : {std::pair{OTARCHIVE, "OTArchive"}, {OTSITEIMPORT, "otSiteImport"}}) {
        SCOPED_TRACE(name);
        auto first = platform::FileLock::tryAcquire(home() / "Data" / (std::string(name) + ".lock"));
        ASSERT_TRUE(first && first->has_value());
        EXPECT_EQ(runProgram(program, {"AUTO"}), 0);
    }
    EXPECT_TRUE(fs::exists(old)) << "the second copy did nothing";
}
