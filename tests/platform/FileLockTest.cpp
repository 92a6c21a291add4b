// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileLock.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace ostrel;
using platform::FileLock;

TEST(FileLock, SecondHolderIsRefusedUntilTheFirstEnds)
{
    test::TempDir dir;
    const auto file = dir / FileLock::MONITOR_LOCK_FILE;
    EXPECT_FALSE(FileLock::isHeld(file)) << "no lock file yet";
    {
        // The lock lives as long as `first` does. The closing brace of this block destroys it,
        // which is what lets the checks after the block find the file free.
        auto first = FileLock::tryAcquire(file);
        ASSERT_TRUE(first && first->has_value());
        EXPECT_TRUE(FileLock::isHeld(file));
        auto second = FileLock::tryAcquire(file);
        // Being refused is not an error: the result succeeds and holds an empty optional. A failed
        // result is kept for trouble such as a missing folder.
        ASSERT_TRUE(second);
        EXPECT_FALSE(second->has_value());
    }
    EXPECT_FALSE(FileLock::isHeld(file));
    auto again = FileLock::tryAcquire(file);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->has_value());
}

TEST(FileLock, MissingFolderIsAnError)
{
    test::TempDir dir;
    auto lock = FileLock::tryAcquire(dir / "gone" / "x.lock");
    EXPECT_FALSE(lock);
    EXPECT_FALSE(FileLock::isHeld(dir / "gone" / "x.lock"));
}

TEST(FileLock, KilledHolderReleasesTheLock)
{
    test::TempDir dir;
    const auto file = dir / "OTArchive.lock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child keeps the lock while it sleeps in pause, so SIGKILL ends it without running a
        // destructor. The release seen later can only come from the system.
        auto held = FileLock::tryAcquire(file);
        const char ok = held && held->has_value() ? '1' : '0';
        (void)::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    // This read blocks until the child has tried for the lock, so isHeld is not asked too early.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, '1');
    EXPECT_TRUE(FileLock::isHeld(file)) << "held by another process";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(FileLock::isHeld(file)) << "a crash ends the lock";
    ::close(ready[0]);
    ::close(ready[1]);
}
