// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/notify/NotifyBacklog.h"

#include <gtest/gtest.h>

#include <string>

using namespace ostrel::engine;
using Backlog = NotifyBacklog<std::string>;

namespace {

// Checks the limits of the backlog of unsent messages: entry count, total bytes and age. Entries
// are pushed with an explicit time and size, so nothing depends on the real clock or on the length
// of the strings. Whatever a limit removes adds to a counter that takeDropped returns and resets.
const Backlog::TimePoint T0 = std::chrono::system_clock::from_time_t(1751364000);

std::string items(const Backlog& backlog)
{
    std::string out;
    for (const auto& entry : backlog.entries())
        out += entry.item;
    return out;
}

}  // namespace

TEST(NotifyBacklog, TheOldestGoFirstAndAreCounted)
{
    Backlog backlog;
    for (int n = 0; n < int(Backlog::MAX_MESSAGES) + 3; ++n)
        backlog.push(n < 3 ? "o" : "n", T0, 1);
    EXPECT_EQ(backlog.size(), Backlog::MAX_MESSAGES);
    EXPECT_EQ(items(backlog).find('o'), std::string::npos);
    EXPECT_EQ(backlog.takeDropped(), 3u);
    EXPECT_EQ(backlog.takeDropped(), 0u) << "counted once";
}

TEST(NotifyBacklog, BytesAreBoundedButTheNewestEntryIsKept)
{
    Backlog backlog;
    // Rounded up, so two entries fit but three exceed MAX_BYTES by at least one byte, which pushes
    // out "a".
    const size_t third = Backlog::MAX_BYTES / 3 + 1;
    backlog.push("a", T0, third);
    backlog.push("b", T0, third);
    backlog.push("c", T0, third);
    EXPECT_EQ(items(backlog), "bc");
    backlog.push("huge", T0, 2 * Backlog::MAX_BYTES);
    EXPECT_EQ(items(backlog), "huge");
    EXPECT_EQ(backlog.takeDropped(), 3u);
}

TEST(NotifyBacklog, AnEntryPutBackKeepsItsPlaceAndItsAge)
{
    Backlog backlog;
    backlog.push("a", T0, 1);
    backlog.push("b", T0 + std::chrono::hours(1), 1);
    backlog.push("c", T0 + std::chrono::hours(2), 1);
    Backlog::Entry taken = backlog.take(1);
    EXPECT_EQ(items(backlog), "ac");
    backlog.putBack(std::move(taken), 1);
    EXPECT_EQ(items(backlog), "abc");

    // The ages are now 25, 24 and 23 hours: an entry of exactly 24 hours goes too, and only "c"
    // stays.
    backlog.expire(T0 + std::chrono::hours(25));
    EXPECT_EQ(items(backlog), "c");
    EXPECT_EQ(backlog.takeDropped(), 2u);
    backlog.clear();
    EXPECT_TRUE(backlog.empty());
    // Clearing counts the entry it discards as dropped.
    EXPECT_EQ(backlog.takeDropped(), 1u);
}
