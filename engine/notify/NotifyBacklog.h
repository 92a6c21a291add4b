// SPDX-License-Identifier: GPL-3.0-or-later
// NotifyBacklog: the notifications one peer (the mail server, the SMS gateway) has not taken yet,
// oldest first. A send that fails leaves its message here for the next timer cycle, so a peer
// that is down for a while loses nothing; a peer that stays down cannot make it grow without
// end: beyond MAX_MESSAGES, or once older than MAX_AGE, the oldest go and are counted, so their
// owner can write one program-log line for them. Plain C++, no clock of its own: callers pass
// the time.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <utility>

namespace ostrel::engine {

template <typename T>
class NotifyBacklog {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    /// Sized for a busy day of alerts; a mail of a few kilobytes keeps the whole backlog within
    /// a few megabytes.
    static constexpr size_t MAX_MESSAGES = 1000;
    /// A notification older than a day tells nobody anything useful any more.
    static constexpr std::chrono::hours MAX_AGE{24};

    struct Entry {
        T item;
        TimePoint queuedAt;
    };

    /// Appends; the oldest beyond the bound are dropped and counted.
    void push(T item, TimePoint now)
    {
        m_entries.push_back({std::move(item), now});
        while (m_entries.size() > MAX_MESSAGES) {
            m_entries.pop_front();
            ++m_dropped;
        }
    }
    /// Puts an entry taken with `take` back at the head (its send failed), unless the bound has
    /// been reached meanwhile; then it is the oldest and is dropped.
    void putBack(Entry entry)
    {
        if (m_entries.size() >= MAX_MESSAGES) {
            ++m_dropped;
            return;
        }
        m_entries.push_front(std::move(entry));
    }
    /// Removes and returns the oldest entry; the backlog must not be empty.
    Entry take()
    {
        Entry entry = std::move(m_entries.front());
        m_entries.pop_front();
        return entry;
    }
    /// Drops (and counts) every entry queued MAX_AGE or more before `now`.
    void expire(TimePoint now)
    {
        while (!m_entries.empty() && now - m_entries.front().queuedAt >= MAX_AGE) {
            m_entries.pop_front();
            ++m_dropped;
        }
    }
    /// Drops (and counts) everything.
    void clear()
    {
        m_dropped += m_entries.size();
        m_entries.clear();
    }
    /// The number dropped since the last call.
    size_t takeDropped() { return std::exchange(m_dropped, 0); }

    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    const T& front() const { return m_entries.front().item; }
    const std::deque<Entry>& entries() const { return m_entries; }

private:
    std::deque<Entry> m_entries;
    size_t m_dropped = 0;
};

}  // namespace ostrel::engine
