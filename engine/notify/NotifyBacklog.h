// SPDX-License-Identifier: GPL-3.0-or-later
// NotifyBacklog: the notifications one peer (the mail server, the SMS gateway) has not taken yet,
// oldest first. A send that fails leaves its message here for the next timer cycle, so a peer
// that is down for a while loses nothing; a peer that stays down cannot make it grow without
// end: beyond MAX_MESSAGES or MAX_BYTES, or once older than MAX_AGE, the oldest go and are
// counted, so their owner can write one program-log line for them. Plain C++, no clock of its own: callers pass
// the time.
#pragma once

#include <algorithm>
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
    /// Batches of a busy cycle can reach megabytes; a day of them must not take the machine's
    /// memory. The newest entry is kept whatever its size.
    static constexpr size_t MAX_BYTES = size_t(64) << 20;

    struct Entry {
        T item;
        TimePoint queuedAt;
        size_t bytes = 0;
    };

    /// Appends an entry of `bytes` (its share of MAX_BYTES); the oldest beyond the bound are
    /// dropped and counted.
    void push(T item, TimePoint now, size_t bytes)
    {
        m_bytes += bytes;
        m_entries.push_back({std::move(item), now, bytes});
        while (m_entries.size() > 1 && (m_entries.size() > MAX_MESSAGES || m_bytes > MAX_BYTES))
            dropOldest();
    }
    /// Puts an entry taken with `take` back at `index` (its send failed); when the bound has
    /// been reached meanwhile, the oldest entries make room.
    void putBack(Entry entry, size_t index = 0)
    {
        while (!m_entries.empty() && (m_entries.size() >= MAX_MESSAGES || m_bytes + entry.bytes > MAX_BYTES)) {
            dropOldest();
            index = index > 0 ? index - 1 : 0;
        }
        m_bytes += entry.bytes;
        m_entries.insert(m_entries.begin() + std::ptrdiff_t(std::min(index, m_entries.size())), std::move(entry));
    }
    /// Removes and returns the entry at `index` (the oldest by default), which must exist.
    Entry take(size_t index = 0)
    {
        Entry entry = std::move(m_entries[index]);
        m_entries.erase(m_entries.begin() + std::ptrdiff_t(index));
        m_bytes -= entry.bytes;
        return entry;
    }
    /// Drops (and counts) every entry queued MAX_AGE or more before `now`.
    void expire(TimePoint now)
    {
        while (!m_entries.empty() && now - m_entries.front().queuedAt >= MAX_AGE)
            dropOldest();
    }
    /// Drops (and counts) everything.
    void clear()
    {
        while (!m_entries.empty())
            dropOldest();
    }
    /// The number dropped since the last call.
    size_t takeDropped() { return std::exchange(m_dropped, 0); }

    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    const T& front() const { return m_entries.front().item; }
    const std::deque<Entry>& entries() const { return m_entries; }

private:
    void dropOldest()
    {
        m_bytes -= m_entries.front().bytes;
        m_entries.pop_front();
        ++m_dropped;
    }

    std::deque<Entry> m_entries;
    size_t m_bytes = 0;
    size_t m_dropped = 0;
};

}  // namespace ostrel::engine
