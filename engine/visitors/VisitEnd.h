// SPDX-License-Identifier: GPL-3.0-or-later
// VisitEnd: the end of visits. A web-server log has no "goodbye", so a visit ends when its visitor
// has been quiet longer than InactivityMins, by the clock or by the site's own log time. The sweep
// marks idle and ended visits; the removal pass takes an ended visitor's rows out of the grids,
// completes its alert row's time on site, raises VisitorLeft, completes its Visits record and
// closes the gap in CurrentVisitors.
#pragma once

#include "core/ErrorReporter.h"
#include "core/grid/MainGrids.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"
#include "core/visits/CurrentVisitors.h"
#include "core/visits/VisitDatabase.h"
#include "platform/Clock.h"

#include <string>
#include <vector>

namespace ostrel::engine {

class LiveGrids;
class VisitorEvents;

struct VisitEndContext {
    const core::GlobalSettings& settings;  ///< InactivityMins
    core::SiteTable& sites;                ///< last visit fields, visitor counts, LastReadDateTime
    core::CurrentVisitors& visitors;
    core::MainGrids& grids;
    LiveGrids& liveGrids;
    core::VisitDatabase& database;  ///< the Visits record completed at the end
    VisitorEvents& events;
    const platform::Clock& clock;
    core::ErrorReporter& errors;
};

/**
 * The idle sweep and the removal pass. Built by the wiring class; main thread only, never inside
 * a scan (the second timer skips its tick while one runs).
 */
class VisitEnd {
public:
    explicit VisitEnd(VisitEndContext context) : m_context(context) {}

    /// One sweep: marks visits idle at half the inactivity time and ended past it, refreshes the
    /// rows that changed, then ends the marked visits in one pass. A failure is reported under
    /// "ScanToRemove" and ends this sweep.
    void ScanToRemove();
    /// Ends every visit marked Ended, in table order, with one compaction and one redraw. A
    /// failure is reported under "RemoveInactive" and ends the pass.
    void RemoveInactive();

    /// The alert row's time on site: whole minutes, ":" and two-digit seconds ("10:05"); "0:00"
    /// for a negative span.
    static std::string minsOnSite(int64_t seconds);

private:
    bool markIdleOrEnded(core::CurrentVisitor& visitor, int64_t minutes) const;
    void endVisit(int32_t index);
    void completeAlertRow(const core::CurrentVisitor& visitor);
    /// Takes the ended visitors' rows out of the visitors and pages grids.
    void removeGridRows(const std::vector<std::string>& keys);
    void removeMarked();

    VisitEndContext m_context;
};

}  // namespace ostrel::engine
