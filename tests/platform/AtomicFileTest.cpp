// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AtomicFile.h"
#include "platform/FileNames.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNamesTheFile)
{
    test::TempDir dir;
    const auto file = dir.write("data/OSTREL.INI", "[Site]\r\n");
    ::chmod((dir / "data").c_str(), 0500);  // no new entries in the folder
    if (::access((dir / "data").c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with rights that ignore folder permissions";

    auto done = platform::writeFileAtomically(file, "lost");
    ::chmod((dir / "data").c_str(), 0700);
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().message.find(file.string()), std::string::npos);
    EXPECT_EQ(test::TempDir::read(file), "[Site]\r\n");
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
