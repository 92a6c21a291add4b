// SPDX-License-Identifier: GPL-3.0-or-later
// ReplayMonitor: the monitor's log reading (its scan engine, built as the monitor builds it
// without a window) over tables in a folder of its own, with reverse DNS off and every action of
// an exception or alert recorded instead of run, so a log file can be fed through the real line
// decoder, or scanned by the real scanner, and the tables it leaves be read back. Used by the
// replay tool, the first-scan benchmark and the decoder's tests; touches nothing outside its data
// folder.
#pragma once

#include "core/ProgramLog.h"
#include "core/fakes/RecordingDatabaseSeams.h"
#include "core/registry/Branding.h"
#include "core/registry/RegistryStore.h"
#include "core/registry/cRegistry.h"
#include "core/settings/CountryNames.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"
#include "core/visits/ScanCheckpoint.h"
#include "core/visits/VisitDatabase.h"
#include "engine/LiveGrids.h"
#include "engine/decode/LogLineDecoder.h"
#include "engine/fakes/RecordingCaptions.h"
#include "engine/scan/RobotsCache.h"
#include "engine/visitors/VisitorEvents.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingSoundPlayer.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace ostrel::console {
class ScanEngine;
}

namespace ostrel::tools {

/// The site a replay reads: its log type (0 W3C .. 5 ISA) and the settings that change decoding.
struct ReplaySite {
    int16_t Type = 0;
    std::string Domain = "www.shop.example";
    std::string HomePage = "default.htm";
    bool IncludeQuery = false;
    std::string Exclude;
    std::string ExcludePages;
    /// Lines end with LF alone, as the generator writes them (the scanner reads it; fed text
    /// may end its lines either way).
    bool Unix = true;
};

/**
 * One monitor over one site. The data folder must exist and be empty; the program's stores are
 * kept in sub-folders of it. Build it, set what the test needs on settings() and site(), then
 * replay lines or files. Needs a QCoreApplication (the resolver is a QObject); main thread only.
 */
class ReplayMonitor {
public:
    ReplayMonitor(const std::filesystem::path& dataFolder, values::Date day, const ReplaySite& site);
    ~ReplayMonitor();

    core::GlobalSettings& settings() { return m_settings; }
    core::SiteRecord& site() { return m_sites.site(1); }
    core::CurrentVisitors& visitors() { return m_seams.visitors; }
    core::VisitDatabase& database() { return *m_database; }
    core::MainGrids& grids() { return m_seams.grids; }
    engine::RobotsCache& robots() { return m_robots; }
    engine::LogScanState& scan() { return m_scan; }
    engine::LogLineDecoder& decoder();
    core::ProgramCounters& counters() { return m_seams.counters; }
    engine::VisitorEvents& events() { return m_events; }
    /// The monitor's clock (it starts a minute before the end of the replayed day) and window
    /// state (Today): a test moves them as time passes and the day rolls over.
    platform::FakeClock& clock() { return m_clock; }
    core::MainWindowState& state() { return m_state; }
    const core::SiteTable& sites() const { return m_sites; }
    core::ProgramLog& programLog() { return m_programLog; }

    /// One line of the log as the scanner hands it on: a "#Fields:" header sets the column map,
    /// other comments and empty lines are passed over, anything else is decoded.
    void feedLine(std::string_view line);
    /// Every line of the text, whatever its line ends (CR LF, LF or CR alone); a leading UTF-8
    /// byte-order mark is not part of the first line.
    void feedText(std::string_view text);
    /// The site's first scan of the file by the log file scanner, as the monitor runs it: the
    /// file is the site's log (its folder and name as the mask), read from its start. False when
    /// the scan failed (the site's status text says why).
    bool scanFile(const std::filesystem::path& file);
    /// The site's next scan, as the schedule runs it: what was written since the last one.
    bool scanAgain();
    /// Ends every open visit, as the idle sweep does at the end of the day, and commits the tables.
    void finish();

    /// The tables in a stable text form: one section per table, one line per record in the
    /// table's key order, "name=value" pairs without the record number; then the counters.
    std::string dump();
    /// The records of one table (Visitor, Visits, Pages, Downloads, Exceptions) as dump() writes
    /// them, without the named fields.
    std::vector<std::string> records(
        const core::VisitTableDef& table, std::initializer_list<std::string_view> leaveOut = {});

private:
    /// Feeds the complete lines of text that begins at byte `offset` of the log (all of it when
    /// atEnd); returns how many bytes were used.
    size_t feedLines(std::string_view text, int64_t offset, bool atEnd);

    std::filesystem::path m_folder;
    platform::FakeClock m_clock;
    core::ProgramLog m_programLog;
    core::RegistryStore m_store;
    core::cRegistry m_registry;
    core::Branding m_branding;
    core::GlobalSettings m_settings;
    core::SiteTable m_sites;
    core::MainWindowState m_state;
    core::RecordingDatabaseSeams m_seams;
    engine::RecordingCaptions m_captions;
    engine::LiveGrids m_live;
    std::unique_ptr<core::VisitDatabase> m_database;
    std::unique_ptr<core::ScanCheckpoint> m_checkpoint;  ///< the scanner's, unused by a replay fed line by line
    std::vector<core::CountryEntry> m_countryList;
    core::CountryNames m_countries;
    engine::VisitorEvents m_events;
    engine::RobotsCache m_robots;
    platform::RecordingSoundPlayer m_sounds;
    std::filesystem::path m_programFolder;
    std::unique_ptr<console::ScanEngine> m_engine;
    engine::LogScanState m_scan;
    int64_t m_position = 0;
    int64_t m_lineStart = 0;
};

}  // namespace ostrel::tools
