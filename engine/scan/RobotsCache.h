// SPDX-License-Identifier: GPL-3.0-or-later
// RobotsCache: the addresses and agents of unknown robots that asked for robots.txt, so that every
// later visitor from such an address (on any site) is taken for a spider. Loaded from robots.dat
// in the data folder at start, grown by the line decoder, written back at shut-down. Plain C++;
// the file is the only I/O, and it is rewritten atomically.
#pragma once

#include "core/ErrorReporter.h"
#include "core/ProgramLog.h"

#include "values/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ostrel::engine {

/// robots.dat in the data folder: one entry a line, the address, one blank, the agent.
inline constexpr const char* ROBOTS_FILE_NAME = "robots.dat";

/**
 * The cache of one program run, owned by its wiring class (the rebuild utility keeps its own).
 * Entries are numbered from 1 in the order they came. UI thread only.
 */
class RobotsCache {
public:
    struct Entry {
        std::string Key;   ///< the client address that asked for robots.txt
        std::string Name;  ///< the user agent it sent
    };

    int32_t RobotsCacheCount() const { return int32_t(m_entries.size()); }
    const std::vector<Entry>& entries() const { return m_entries; }
    /// Set by add(), cleared when the file has been read.
    bool RobotsCacheChanged() const { return m_changed; }

    /// Whether an entry has this address as its Key.
    bool hasKey(std::string_view address) const;
    /// Appends an entry and sets RobotsCacheChanged. The decoder adds an address once.
    void add(std::string key, std::string name);
    /// Forgets the entries after the first `count`: the lines that added them were not stored
    /// and are read again.
    void keepFirst(int32_t count);

    /// The cache's part of spider detection: true when an entry has the address as its Key, or a
    /// Name (as stored, compared exactly) that occurs in `upperAgent`.
    bool knows(std::string_view upperAgent, std::string_view address) const;

    /**
     * Empties the cache and reads `dataFolder`/robots.dat when it exists. A line gives an entry
     * when, trimmed, it holds a blank and at least two characters after it (trimmed); the Name
     * keeps its blanks. Other lines are skipped with a program-log line; blank lines silently.
     * Lines may end with CR LF, LF or CR. An unreadable file is reported under "ReadRobotsCache"
     * and leaves the cache empty. RobotsCacheChanged is cleared in every case.
     */
    void ReadRobotsCache(const std::filesystem::path& dataFolder, core::ProgramLog& log, core::ErrorReporter& errors);

    /**
     * Rewrites `dataFolder`/robots.dat when the cache changed since it was read: every entry whose
     * Name has more than two characters, one a line, control characters turned into "?" so an
     * agent can never add a line. The old file stays whole until the new one replaces it. A
     * failure is written to the program log and returned; RobotsCacheChanged stays set either way.
     */
    values::Result<void> WriteRobotsCache(const std::filesystem::path& dataFolder, core::ProgramLog& log) const;

private:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

    std::vector<Entry> m_entries;
    TextSet m_keys;
    /// Distinct names, each once, for the agent search (many addresses of one crawler share one).
    std::vector<std::string> m_names;
    TextSet m_nameSet;
    bool m_changed = false;
};

}  // namespace ostrel::engine
