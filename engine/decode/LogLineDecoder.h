// SPDX-License-Identifier: GPL-3.0-or-later
// LogLineDecoder: one log line of one site becomes a hit of a visitor. It reads the line's date,
// drops what is not counted (another day, not a page, excluded addresses and pages, the product's
// own requests), finds or opens the address's visit, and then counts the page: the visit's
// fields, the exceptions one request can raise, downloads, the visitor events, the pages grid,
// the trace and the database layer's records. It decides from the open visits in memory; tables
// are reached only through the database layer.
#pragma once

#include "LogHit.h"

#include "engine/scan/LogLineSink.h"

#include "core/ErrorReporter.h"
#include "core/grid/MainGrids.h"
#include "core/grid/MainWindowState.h"
#include "core/settings/CountryNames.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"
#include "core/visits/CurrentVisitors.h"
#include "core/visits/ProgramCounters.h"
#include "core/visits/VisitDatabase.h"
#include "platform/Clock.h"
#include "platform/SoundPlayer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ostrel::engine {

class AlertRows;
class LiveGrids;
class RobotsCache;
class ReverseDNS;
class VisitEnd;
class VisitorEvents;
class VisitorGroups;

/// What the decoder works with; all owned by the wiring class and outliving the decoder.
struct LogLineDecoderContext {
    const core::GlobalSettings& settings;  ///< page extensions, inactivity, spiders, sounds, zones
    core::SiteTable& sites;
    core::CurrentVisitors& visitors;
    core::ProgramCounters& counters;
    core::MainGrids& grids;              ///< pageGrid
    const core::MainWindowState& state;  ///< Today, ShowTraceView
    core::VisitDatabase& database;
    core::CountryNames& countries;
    LiveGrids& liveGrids;
    ReverseDNS& dns;
    VisitEnd& visitEnd;
    AlertRows& alertRows;
    VisitorEvents& events;
    RobotsCache& robots;
    VisitorGroups& groups;
    platform::SoundPlayer& sounds;
    const platform::Clock& clock;
    core::ErrorReporter& errors;
    /// The trace view's row of a counted line; may be empty.
    std::function<void(int32_t site, std::string_view line)> addTrace;
};

/**
 * The line decoder of the monitor: the scanner's line sink. Built by the wiring class; called by
 * the scanner and the FTP transfers on the main thread, once for every line that is not a header.
 * It never reports a failure to its caller: a step that fails is skipped and the next one runs.
 */
class LogLineDecoder final : public LogLineSink {
public:
    /// How long before midnight a line of the next day is held rather than dropped: servers whose
    /// clocks run ahead of this machine's by up to this much lose none of the new day's lines.
    static constexpr int64_t ROLL_OVER_HOLD_MINUTES = 10;

    explicit LogLineDecoder(LogLineDecoderContext context) : m_context(context) {}

    /// Empties the hit and takes the offset added to the scan's log times: the machine's own
    /// (scan.SystemTimeOffsetSeconds, set by the scanner), or the global setting.
    void beginScan(int32_t site, LogScanState& scan) override;
    /// The column map is already in the scan state; nothing of the decoder's own changes.
    void fieldsLine(int32_t, std::string_view, LogScanState&) override {}
    /// Decodes one line of site `site` (1-based) within that site's scan.
    void SplitLine(std::string_view line, int32_t site, LogScanState& scan) override;
    /// A scan that was catching up gives the window its rows.
    void endScan(int32_t site, LogScanState& scan) override;
    /// Lines of every day, as a rebuild of old logs reads them: a line of a day other than
    /// Today first calls `dayChange` with its day (which moves Today there), and no line is held
    /// for a roll-over. Without it (the monitor) lines of other days are dropped.
    void setEveryDay(std::function<void(values::Date day)> dayChange) { m_dayChange = std::move(dayChange); }

    /// Forgets the log minutes of the sweeps, as at a start: the days are read again.
    void forgetSweeps() { m_sweptMinute.clear(); }

private:
    void followCatchUp(LogScanState& scan);
    bool readFields(std::string_view line, core::SiteRecord& site, LogScanState& scan, values::Date& time);
    bool holdForRollOver(values::Date time) const;
    bool readPage(core::SiteRecord& site, LogScanState& scan);
    void readOtherFields(int16_t type, LogScanState& scan);
    void sweepByLogTime(int32_t site, const core::SiteRecord& record, values::Date time);
    int32_t findVisit(int32_t site, core::SiteRecord& record, const LogHit& hit, values::Date time);
    void endVisit(int32_t index);
    int32_t NewVisitor(int32_t site, core::SiteRecord& record, const LogScanState& scan, values::Date time);
    void countHit(
        int32_t index, core::SiteRecord& record, const LogScanState& scan, values::Date time, std::string_view line);
    void hitExceptions(int32_t index, core::SiteRecord& record, values::Date time);
    void livePart(int32_t index, core::SiteRecord& record, std::string_view line);
    void raise(int32_t site, int16_t number, values::Date time, std::optional<values::Variant> value,
        std::string_view address, int32_t visitNo);
    bool isPageExtension(std::string_view extension);

    LogLineDecoderContext m_context;
    std::string m_agentBuffer;
    std::string m_key;
    /// The current line's page extension in lower case.
    std::string m_extension;
    /// The alert rule (1-based) that the line's new visitor matched, 0 for none.
    int32_t m_alertRule = 0;
    /// By site: the log minute at which open visits were last swept during a first scan.
    std::unordered_map<int32_t, int64_t> m_sweptMinute;
    std::function<void(values::Date)> m_dayChange;
};

}  // namespace ostrel::engine
