// SPDX-License-Identifier: GPL-3.0-or-later
// LiveGrids: how the engine's state shows in the main window: one row of the visitors grid per
// open visit (added, refreshed), the caption with the counters over the grids, each site's text in
// the site tree, and the site filter over the visitors, alerts, spiders and exceptions grids. It
// writes only into the headless grids and through ConsoleCaptions, never into widgets.
#pragma once

#include "ConsoleCaptions.h"

#include "core/grid/MainGrids.h"
#include "core/grid/MainWindowState.h"
#include "core/settings/ExType.h"
#include "core/settings/SiteTable.h"
#include "core/visits/CurrentVisitors.h"
#include "core/visits/ProgramCounters.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::core {
class ErrorReporter;
}

namespace ostrel::engine {

/// Columns of the visitors grid.
enum VisitorColumn : int {
    VISITOR_COL_SITE = 0,
    VISITOR_COL_KEY = 1,  ///< only the visitor's picture, centred
    VISITOR_COL_NO = 2,
    VISITOR_COL_VISIT = 3,
    VISITOR_COL_DNS = 4,
    VISITOR_COL_PAGE = 5,
    VISITOR_COL_START = 6,
    VISITOR_COL_LAST = 7,
    VISITOR_COL_BROWSER = 8,
    VISITOR_COL_LOC = 9,
    VISITOR_COL_REFERRER = 10,
};

/// The visitor's picture and the name shown for it, as both the new row and every refresh show
/// them: idle, returning or first visit; a friendly name or a DNS group instead of the host name;
/// the hacker picture over everything.
struct VisitorLook {
    int picture = -1;
    std::string name;
};
VisitorLook visitorLook(const core::CurrentVisitor& visitor);

/// The browser cell: a spider's picture alone; the family picture and the version for the
/// families the window knows; any other code whole; nothing for a code under 3 characters.
struct BrowserCell {
    int picture = -1;
    std::string text;
};
BrowserCell browserCell(const core::CurrentVisitor& visitor);
/// The same for a browser code alone (a stored visit, which is no spider).
BrowserCell browserCodeCell(std::string_view code);

/**
 * The live grids and captions of the main window. Built by the wiring class over the program's
 * shared state; every call runs on the main thread, between timer ticks and control events.
 * Visitors are addressed by their 1-based index in CurrentVisitors.
 */
class LiveGrids {
public:
    /// Lines of a catch-up between two drawn batches: a few hundredths of a second of reading,
    /// so the window follows without redrawing for every row.
    static constexpr int CATCH_UP_BATCH_LINES = 2000;

    LiveGrids(core::MainGrids& grids, core::CurrentVisitors& visitors, const core::SiteTable& sites,
        const std::vector<core::ExType>& exTypes, const core::ProgramCounters& counters,
        const core::MainWindowState& state, ConsoleCaptions& captions, core::ErrorReporter& reporter);

    /// Adds the row of a new visitor at the end of the visitors grid, hidden when another site
    /// is selected; the selected row stays selected. A bad index adds nothing.
    void AddVisitorToGrid(int32_t index);
    /// Refreshes the visitor's row and clears its RowChanged. Without a row nothing changes; a
    /// bad index is reported under "UpdateGrid".
    void UpdateGrid(int32_t index);
    /// A scan catching up with its log begins: until endCatchUp the visitors and pages grids
    /// get no row per line, and the alerts, spiders and exceptions grids show their new rows in
    /// batches (catchUpLine). Calls nest.
    void beginCatchUp();
    /// One line of a catching-up scan: every CATCH_UP_BATCH_LINES lines the rows added since
    /// the last batch are drawn, so the window follows the scan at the pace it yields.
    void catchUpLine();
    /// The last catching-up scan ends: every open visitor's row is added or refreshed in one
    /// pass, and the grids draw again.
    void endCatchUp();
    bool catchingUp() const { return m_catchUps > 0; }

    /// Writes the caption over the grids for `site`, 0 meaning the selected site.
    void UpdateCounters(int32_t site);
    /// Writes the site's text into the site tree.
    void UpdatePausedCaptions(int32_t site);
    /// Shows only the selected site's rows (all rows for all sites) in the four grids, with the
    /// alert and exception filters of the site.
    void FilterGrids();

    /// The caption UpdateCounters writes.
    std::string countersCaption(int32_t site) const;
    /// The tree text UpdatePausedCaptions writes; empty for a site that does not exist.
    std::string pausedCaption(int32_t site) const;

private:
    const core::SiteRecord* siteOf(int32_t number) const;
    void addRow(const core::CurrentVisitor& visitor);
    void refreshRow(int row, core::CurrentVisitor& visitor);
    void holdGrids(bool hold);
    void writeLook(int row, const core::CurrentVisitor& visitor);
    void filterVisitors(int32_t site, const std::string& name);
    void filterAlerts(int32_t site, const core::SiteRecord* record);
    void filterSpiders(int32_t site);
    void filterExceptions(int32_t site, const core::SiteRecord* record);

    core::MainGrids& m_grids;
    core::CurrentVisitors& m_visitors;
    const core::SiteTable& m_sites;
    const std::vector<core::ExType>& m_exTypes;
    const core::ProgramCounters& m_counters;
    const core::MainWindowState& m_state;
    ConsoleCaptions& m_captions;
    core::ErrorReporter& m_reporter;
    int m_catchUps = 0;
    int m_catchUpLines = 0;
};

}  // namespace ostrel::engine
