// SPDX-License-Identifier: GPL-3.0-or-later
// RebuildEngine: the monitor's scanning machinery wired for a rebuild: the log file scanner, the
// line decoder in its every-day mode, reverse DNS, the visit end, the DNS groups, the alert rows
// and the threshold exceptions, over a database layer on the rebuild's own folder. Sites are read
// one at a time as site 1 of a table of their own, so day summaries and open visits never mix
// sites. Nothing here plays a sound, mails, runs a program or raises a D-Bus event: every site is
// in its first scan with no live hits, where the engine records and acts on nothing live.
#pragma once

#include "core/ErrorReporter.h"
#include "core/ProgramLog.h"
#include "core/grid/MainGrids.h"
#include "core/grid/MainWindowState.h"
#include "core/registry/Branding.h"
#include "core/registry/RegistryStore.h"
#include "core/registry/cRegistry.h"
#include "core/settings/CountryNames.h"
#include "core/settings/ExType.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"
#include "core/visits/CurrentVisitors.h"
#include "core/visits/ProgramCounters.h"
#include "core/visits/VisitDatabase.h"
#include "engine/scan/RobotsCache.h"
#include "platform/Clock.h"
#include "tablestore/TBDBF.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace ostrel::engine {
class DecoderChain;
class LiveGrids;
class LogFileScanner;
class ReverseResolver;
class ThresholdExceptions;
class VisitorEvents;
}  // namespace ostrel::engine

namespace ostrel::rebuild {

struct RebuildEngineParts {
    core::GlobalSettings settings;  ///< a copy: DDFPath is the new tables' folder
    const std::vector<core::ExType>& exTypes;
    const std::vector<core::CountryEntry>& countries;
    engine::RobotsCache& robots;
    core::ProgramLog& programLog;
    const core::Branding& branding;
    const platform::Clock& clock;
    std::filesystem::path programFolder;
    int64_t systemTimeOffsetSeconds = 0;
    /// The data folder of the old tables: host and friendly names its Visitor table knows are
    /// taken from there, not looked up again.
    std::filesystem::path oldTables;
    /// Every 100 lines: false stops the file being read (cancel, or the tables refuse writes).
    std::function<bool()> yield;
    /// A long file's progress, in bytes read.
    std::function<void(int64_t position)> progress;
    /// More than DNS_PAUSE look-ups pending: waits for them (the look-ups of later visitors
    /// would otherwise not start).
    std::function<void()> dnsPause;
};

class RebuildEngine {
public:
    /// The new tables are read by no one before the run has finished, so they are committed
    /// seldom (each commit writes the pages changed since the last), as a catch-up's scan is.
    static constexpr std::chrono::seconds COMMIT_INTERVAL{5};
    /// Look-ups pending at most, and the count above which the reading waits for them.
    static constexpr int MAX_LOOKUPS = 100;
    static constexpr int DNS_PAUSE = 95;

    explicit RebuildEngine(RebuildEngineParts parts);
    ~RebuildEngine();

    /// Opens the new tables; false when they cannot be created.
    bool open();
    /// The site to read from now on (a copy becomes site 1, with its own alert rules).
    void beginSite(const core::SiteRecord& site, const std::vector<core::AlertRule>& rules);
    /// Reads one file whole; false when it cannot be opened or read (errno in errorNumber).
    bool readFile(const std::filesystem::path& file, int& errorNumber);
    /// After each file: the day's counts into DaySum and the site's threshold exceptions.
    void endFile();
    /// Ends the site's open visits as the idle sweep would, writes its day and forgets it.
    void endSite();
    /// Commits what was written; the table store's status (0 when everything is stored).
    int32_t flush();
    /// Commits every COMMIT_INTERVAL while a file is read; false once a commit failed (the
    /// tables refuse writes: refusedStatus() holds the status).
    bool flushDue();
    int32_t refusedStatus() const { return m_refused; }
    /// Whether the site's columns are known: a fixed format, or a "#Fields:" line of this file or
    /// an earlier one of the site.
    bool fieldsKnown() const { return !m_sites.Sites.empty() && m_sites.Sites.front().HasFieldsLine; }
    /// Commits the last rows and makes the new tables fit for the monitor; the first failure's
    /// status (also in refusedStatus()), 0 when everything is stored.
    int32_t finish();
    /// Writes the last rows and closes the tables.
    void close();

    int pendingLookups() const;
    bool stopped() const;
    int64_t linesRead() const { return m_lines; }
    int64_t visitsAdded() const { return m_visits; }
    int64_t pagesAdded() const { return m_pages; }
    int64_t exceptionsAdded() const { return m_exceptions; }
    core::VisitDatabase& database() { return *m_database; }
    engine::ReverseResolver& resolver();

    /// Today before any line of a file has named a day (1 January 1900).
    static values::Date noDay();

private:
    class Host;
    class Inert;
    void dayChange(values::Date day);
    void writeDay();
    void countSite();
    /// The seven tables the run fills.
    std::array<tablestore::TBDBF*, 7> newTables();

    RebuildEngineParts m_parts;
    core::SiteTable m_sites;
    core::MainWindowState m_state;
    core::CurrentVisitors m_visitors;
    core::ProgramCounters m_counters;
    core::MainGrids m_grids;
    std::unique_ptr<Inert> m_inert;
    std::unique_ptr<core::RegistryStore> m_noteStore;
    std::unique_ptr<core::cRegistry> m_notes;
    std::unique_ptr<core::ErrorReporter> m_errors;
    std::unique_ptr<core::VisitDatabase> m_database;
    std::unique_ptr<core::CountryNames> m_countries;
    std::unique_ptr<engine::LiveGrids> m_live;
    std::unique_ptr<engine::VisitorEvents> m_events;
    std::unique_ptr<engine::DecoderChain> m_chain;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<engine::LogFileScanner> m_scanner;
    std::unique_ptr<engine::ThresholdExceptions> m_thresholds;
    std::unique_ptr<tablestore::TBDBF> m_oldVisitors;
    std::chrono::steady_clock::time_point m_lastFlush = std::chrono::steady_clock::now();
    int32_t m_refused = 0;
    int64_t m_lines = 0;
    int64_t m_visits = 0;
    int64_t m_pages = 0;
    int64_t m_exceptions = 0;
};

}  // namespace ostrel::rebuild
