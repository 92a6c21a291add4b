// SPDX-License-Identifier: GPL-3.0-or-later
// ReverseDNS: host names of the visitors. A new visitor takes the name the Visitor table keeps for
// its address, or else starts a look-up (not during a site's first scan, at most 75 pending); the
// completed look-up writes the name into the visitor, the Visitor table, the visitors, alerts and
// spiders grids and the DNSResolved event. The logged address is never replaced by anything, so
// a visitor's key stays what the log said.
#pragma once

#include "ReverseResolver.h"

#include "core/ErrorReporter.h"
#include "core/ProgramLog.h"
#include "core/grid/MainGrids.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"
#include "core/visits/CurrentVisitors.h"
#include "core/visits/VisitDatabase.h"

#include <cstdint>
#include <string>

namespace ostrel::engine {

class ConsoleCaptions;
class LiveGrids;
class VisitorEvents;

struct ReverseDNSContext {
    const core::GlobalSettings& settings;  ///< ReverseDNS: look-ups on or off
    const core::SiteTable& sites;          ///< ScanCount of the visitor's site
    core::CurrentVisitors& visitors;
    core::VisitDatabase& database;  ///< the host-name cache in the Visitor table
    core::MainGrids& grids;         ///< DNS cells of the alerts and spiders grids
    LiveGrids& liveGrids;           ///< the visitor's row
    ConsoleCaptions& captions;      ///< the status band's DNS item
    VisitorEvents& events;
    core::ProgramLog& programLog;
    core::ErrorReporter& errors;
};

/**
 * Reverse DNS of the monitor. Built by the wiring class over its resolver, whose callbacks it
 * takes; main thread only. A completion finds its visitor by request id, never by index, since
 * the table may have been compacted meanwhile.
 */
class ReverseDNS {
public:
    /// Most look-ups pending at once; a new visitor beyond them keeps its address.
    static constexpr int MAX_PENDING = 75;

    ReverseDNS(ReverseDNSContext context, ReverseResolver& resolver);

    /// For a rebuild, which reads every log in a site's first scan: names are looked up then too,
    /// at most `maxPending` at once (its reader waits for them before that).
    void lookUpInFirstScans(int maxPending)
    {
        m_firstScans = true;
        m_maxPending = maxPending;
    }

    /// The host name for new visitor `visitor` (1-based): the cached name, or the trimmed address
    /// while a look-up runs (or none may start). Never fails.
    std::string ResolveDNS(int32_t visitor);

    /// A look-up ended: see the file comment. Failures are reported under
    /// "IPInfo.RequestComplete" without a box.
    void RequestComplete(const ReverseLookup& lookup);
    /// The resolver failed: logged as "Reverse DNS failed: ", the code and the text; every
    /// pending look-up is given up.
    void ResolverError(int code, const std::string& description);

    /// The status band's DNS text for a pending count: "Pending DNS:" and the count, or empty.
    static std::string pendingText(int pending);

private:
    void showPending();
    void completeLookup(const ReverseLookup& lookup);

    ReverseDNSContext m_context;
    ReverseResolver& m_resolver;
    bool m_firstScans = false;
    int m_maxPending = MAX_PENDING;
};

}  // namespace ostrel::engine
