// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PosixFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace ostrel;

TEST(PosixFile, AppendInOneWriteAddsAtTheEndAndMakesAMissingFileWithItsMode)
{
    test::TempDir dir;
    const auto file = dir / "QVM.LOG";
    // The umask is fixed so that the result does not depend on the caller's: 0666 less 022 gives
    // 0644.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(platform::appendInOneWrite(file, "one\n", 0666), 0);
    // The mode counts only when the file is made; 0600 here must leave the existing file at 0644.
    EXPECT_EQ(platform::appendInOneWrite(file, "two\n", 0600), 0);
    ::umask(mask);
    EXPECT_EQ(test::TempDir::read(file), "one\ntwo\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "made by the first append, less the umask";
}

TEST(PosixFile, AppendInOneWriteReportsTheReasonItFailed)
{
    test::TempDir dir;
    // The return value is the errno number itself, with 0 for success, so callers can tell the
    // reasons apart.
    EXPECT_EQ(platform::appendInOneWrite(dir / "gone" / "POLLED.TXT", "line\r\n", 0644), ENOENT);
    EXPECT_EQ(platform::appendInOneWrite(dir.path(), "line\r\n", 0644), EISDIR);
}

TEST(PosixFile, FileErrorNamesTheStepTheFileAndTheReason)
{
    // The code passes through unchanged, while the errno value only supplies the text after the
    // colon.
    const values::Error e = platform::fileError(75, "/srv/x.key", "Cannot write", EACCES);
    EXPECT_EQ(e.code, 75);
    EXPECT_EQ(e.message, "Cannot write /srv/x.key: Permission denied");
}

// 2026-12-17, issue 13: a file standing where the folder goes was taken for the folder.
TEST(PosixFile, MakeFolderReportsAFileWhereAFolderGoes)
{
    test::TempDir dir;
    dir.write("store", "a file");
    // The file stands once at the folder's own name and once at its parent's; both must fail with
    // the same reason.
    for (const auto& folder : {dir / "store", dir / "store" / "inner"}) {
        const values::Result<void> made = platform::makeFolder(folder, 0700);
        ASSERT_FALSE(made) << folder;
        EXPECT_NE(made.error().message.find("Not a directory"), std::string::npos) << made.error().message;
    }
    // Neither "a" nor "b" exists yet, so missing parents are made too.
    EXPECT_TRUE(platform::makeFolder(dir / "a" / "b", 0755));
    EXPECT_TRUE(platform::makeFolder(dir / "a" / "b", 0755)) << "a folder that is there is made already";
}
