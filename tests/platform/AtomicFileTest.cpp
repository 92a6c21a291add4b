// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AtomicFile.h"
#include "platform/FileNames.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ostrel;

namespace {

unsigned modeOf(const std::filesystem::path& file)
{
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 07777;
}

size_t entriesIn(const std::filesystem::path& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

}  // namespace

TEST(AtomicFile, ReplacesTheWholeFileKeepingItsPermissionsAndLeavesNoTemporaryFile)
{
    test::TempDir dir;
    const auto file = dir.write("SETTINGS.INI", "old contents that are longer than the new ones\r\n");
    ::chmod(file.c_str(), 0640);

    ASSERT_TRUE(platform::writeFileAtomically(file, "new\r\n"));
    EXPECT_EQ(test::TempDir::read(file), "new\r\n");
    EXPECT_EQ(modeOf(file), 0640u);
    EXPECT_EQ(entriesIn(dir.path()), 1u);

    ASSERT_TRUE(platform::writeFileAtomically(dir / "fresh.txt", "x", 0600u));
    EXPECT_EQ(modeOf(dir / "fresh.txt"), 0600u);
}

TEST(AtomicFile, AFailedRenameLeavesTheTargetAndNoTemporaryFile)
{
    test::TempDir dir;
    dir.write("target/inside", "kept");  // a folder with an entry cannot be replaced by a file
    auto done = platform::writeFileAtomically(dir / "target", "new");
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().message.find((dir / "target").string()), std::string::npos);
    EXPECT_EQ(test::TempDir::read(dir / "target" / "inside"), "kept");
    EXPECT_EQ(entriesIn(dir.path()), 1u);

    EXPECT_FALSE(platform::writeFileAtomically(dir / "no such folder" / "x", "new"));
}

// 2026-12-17, issue 13: the failure was made with folder permissions, which root ignores, so the
// test skipped itself in CI; a file size limit holds for root too.
TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNamesTheFile)
{
    test::TempDir dir;
    const auto file = dir.write("data/OSTREL.INI", "[Site]\r\n");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    struct rlimit small = saved;
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto done = platform::writeFileAtomically(file, "longer than the limit");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().message.find(file.string()), std::string::npos);
    EXPECT_EQ(test::TempDir::read(file), "[Site]\r\n");
    EXPECT_EQ(entriesIn(dir / "data"), 1u);
}

// 2026-12-17, issue 13: a link at the file's name was replaced by a regular file, a new file took
// the umask's mode, and a rewrite by root gave the file to root.
TEST(AtomicFile, FollowsALinkSetsItsOwnModeAndKeepsTheOwner)
{
    test::TempDir dir;
    const auto real = dir.write("elsewhere/SETTINGS.INI", "old");
    std::filesystem::create_directory(dir / "program");
    std::filesystem::create_symlink("../elsewhere/SETTINGS.INI", dir / "program" / "SETTINGS.INI");
    ASSERT_TRUE(platform::writeFileAtomically(dir / "program" / "SETTINGS.INI", "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "program" / "SETTINGS.INI"));
    EXPECT_EQ(test::TempDir::read(real), "new");

    const mode_t saved = ::umask(0);
    auto made = platform::writeFileAtomically(dir / "EXTYPES.INI", "x");
    ::umask(saved);
    ASSERT_TRUE(made);
    EXPECT_EQ(modeOf(dir / "EXTYPES.INI"), 0644u);

    if (::geteuid() != 0)
        return;  // only root can give a file away or keep another's owner
    ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
    ASSERT_TRUE(platform::writeFileAtomically(real, "newer"));
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

TEST(AtomicFile, ReadsWholeFilesAndTellsAMissingFileFromAnError)
{
    test::TempDir dir;
    const std::string bytes("a\0b\r\nc", 6);
    const auto file = dir.write("bin", bytes);
    auto read = platform::readWholeFile(file);
    ASSERT_TRUE(read && read->has_value());
    EXPECT_EQ(**read, bytes);

    auto missing = platform::readWholeFile(dir / "none");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->has_value());

    EXPECT_FALSE(platform::readWholeFile(dir.path()));  // a folder is not a file
}

TEST(FileNames, FindsUpperCaseNamesWithoutRegardToCase)
{
    test::TempDir dir;
    EXPECT_EQ(platform::findFileNoCase(dir.path(), "SETTINGS.INI"), dir / "SETTINGS.INI");
    dir.write("settings.ini", "");
    EXPECT_EQ(platform::findFileNoCase(dir.path(), "SETTINGS.INI"), dir / "settings.ini");
    dir.write("SETTINGS.INI", "");
    EXPECT_EQ(platform::findFileNoCase(dir.path(), "SETTINGS.INI"), dir / "SETTINGS.INI");
    EXPECT_EQ(platform::findFileNoCase(dir / "missing", "X.INI"), dir / "missing" / "X.INI");
}

// 2026-12-17, issue 13: a folder that could not be listed threw out of the look-up, and so out of
// a settings read or write.
TEST(FileNames, AFileWhereTheFolderShouldBeGivesAFailureValueNotAnException)
{
    test::TempDir dir;
    dir.write("Data", "a file where the data folder should be");
    std::filesystem::path found;
    ASSERT_NO_THROW(found = platform::findFileNoCase(dir / "Data", "SETTINGS.INI"));
    EXPECT_EQ(found, dir / "Data" / "SETTINGS.INI");
    auto read = platform::readWholeFile(found);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message.find("Not a directory"), std::string::npos) << read.error().message;
    EXPECT_FALSE(platform::writeFileAtomically(found, "x"));
}
