// SPDX-License-Identifier: GPL-3.0-or-later
// RobotsCache: the addresses and agents of unknown robots that asked for robots.txt, so that every
// later visitor from such an address (on any site) is taken for a spider. Loaded from robots.dat
// in the data folder at start, grown by the line decoder, written back at shut-down, with
// robots.day beside it: which of its robots were learned on the last day, and by which site, so
// that a start on that day can read the day again as the run that learned them read it. Plain
// C++; the two files are the only I/O, each rewritten atomically.
#pragma once

#include "core/ErrorReporter.h"
#include "core/ProgramLog.h"

#include "values/Date.h"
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
/// Beside it: the day (first line, "yyyy-mm-dd"), then one line per robot learned that day, the
/// site whose line taught it, a tab, and its address as robots.dat has it. LF lines.
inline constexpr const char* ROBOTS_DAY_FILE_NAME = "robots.day";

/**
 * The cache of one program run, owned by its wiring class (the rebuild utility keeps its own).
 * Entries are numbered from 1 in the order they came. UI thread only.
 */
class RobotsCache {
public:
    struct Entry {
        std::string Key;   ///< the client address that asked for robots.txt
        std::string Name;  ///< the user agent it sent
        std::string Site;  ///< the site whose line taught it today; empty for an earlier day's
    };

    int32_t RobotsCacheCount() const { return int32_t(m_entries.size()); }
    const std::vector<Entry>& entries() const { return m_entries; }
    /// Set by add(), cleared when the file has been read.
    bool RobotsCacheChanged() const { return m_changed; }

    /// Whether an entry has this address as its Key.
    bool hasKey(std::string_view address) const;
    /// Appends an entry and sets RobotsCacheChanged. The decoder adds an address once. An entry
    /// set aside with the address (setAsideDay) is learned again: it is no longer set aside.
    void add(std::string key, std::string name, std::string site = {});
    /// Forgets the entries after the first `count`: the lines that added them were not stored
    /// and are read again.
    void keepFirst(int32_t count);

    /// A new day begins: the entries so far are an earlier day's; entries still set aside are
    /// known again.
    void beginDay();
    /// Forgets the entries learned today: the lines that taught them are read again.
    void forgetDay() { keepFirst(m_firstOfDay); }

    /**
     * At a start on `today`, after ReadRobotsCache: the entries robots.day lists as learned today
     * by a site that reads its day again (`readsAgain`) are set aside: unknown until a line read
     * again teaches them again (add) or the site reads on past the lines the earlier run handled
     * (knowAgain), as they were unknown to that run until it met those lines. A day file of
     * another day, or one that cannot be read (logged), sets nothing aside.
     */
    void setAsideDay(const std::filesystem::path& dataFolder, values::Date today, core::ProgramLog& log,
        const std::function<bool(std::string_view site)>& readsAgain);
    /// Whether entries are set aside.
    bool settingAside() const { return !m_setAside.empty(); }
    /// The entries set aside for `site` are known again.
    void knowAgain(std::string_view site);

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
     * Name has more than two characters (those set aside included), one a line, control
     * characters turned into "?" so an agent can never add a line. The old file stays whole until
     * the new one replaces it. A failure is written to the program log and returned;
     * RobotsCacheChanged stays set either way. With a `today`, robots.day is written first with
     * the entries learned today (a failure logged, and robots.dat written all the same): a crash
     * between the two leaves robots.day new, whose entries robots.dat lacks are passed over.
     */
    values::Result<void> WriteRobotsCache(
        const std::filesystem::path& dataFolder, core::ProgramLog& log, values::Date today = {}) const;

private:
    std::vector<std::string> sitesSetAside() const;
    /// The cache holds these entries alone; RobotsCacheChanged and the entries set aside stay.
    void rebuild(std::vector<Entry> entries);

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
    /// Entries before it were learned on an earlier day.
    int32_t m_firstOfDay = 0;
    /// Learned today by an earlier run, for lines being read again: not known meanwhile.
    std::vector<Entry> m_setAside;
};

}  // namespace ostrel::engine
