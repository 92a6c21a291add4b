// SPDX-License-Identifier: GPL-3.0-or-later
// DayLists: the model of the day-lists window (the system's `frmViewer`): one site, one day,
// five views (all visitors, alerts, spiders, exceptions, and the live list of current visitors).
// It keeps the window's state, its four grids, header and status texts, the alert and exception
// selectors, the commands, the progress of a load and the placement kept per user. DayLists.cpp
// holds the window's behaviour, DayListLoading.cpp the loading of a day (LoadData) and
// LiveView.cpp the live list (LoadCurrentData). Reads the tables through the read-only controls
// of ViewerDatabase and writes none. Headless: the widget (frmViewer) shows it.
#pragma once

#include "viewer/program/ViewerDatabase.h"
#include "viewer/program/ViewerReporter.h"
#include "viewer/program/ViewerState.h"

#include "core/grid/Grid.h"
#include "core/registry/cRegistry.h"

#include "platform/Clock.h"
#include "values/Date.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::viewer {

/// The five views, as kept in the per-user value ViewType.
inline constexpr int16_t VIEW_ALL_VISITORS = 0;
inline constexpr int16_t VIEW_ALERTS = 1;
inline constexpr int16_t VIEW_SPIDERS = 2;
inline constexpr int16_t VIEW_EXCEPTIONS = 3;
inline constexpr int16_t VIEW_CURRENT = 4;

/// Window placement in twips, as kept per user.
struct Placement {
    double top = 500;
    double left = 300;
    double width = 10500;
    double height = 8595;
};

/// The placement kept per user in a section of the viewer's settings, with the designed defaults
/// for values that are missing or not numbers.
Placement loadPlacement(core::cRegistry& registry, const char* section);
void savePlacement(core::cRegistry& registry, const char* section, const Placement& placement);

/// Everything the model reads of the program. Owned by the wiring class; outlives the model.
struct DayListsContext {
    ViewerState& state;
    ViewerDatabase& db;
    ViewerReporter& reporter;
    core::cRegistry& registry;
    const platform::Clock& clock;
};

/**
 * The day-lists window's state and behaviour. UI thread only. A load lets pending window events
 * run every few hundred records (through `yield`), so a busy day keeps the window responsive;
 * while a load runs, busy() is true and the commands and the live timer are ignored, and
 * cancelLoad() (closing the window) ends it at its next step.
 *
 * Hooks set by the view: `yield` runs pending window events; `changed` is called after the
 * header, status, progress, selectors or the shown view changed; `askSetIndexFailed` shows the
 * box "Failed To Set Index".
 */
class DayLists {
public:
    static constexpr int ALERT_COLOURS = 100;
    static constexpr int REFRESH_SECONDS = 10;
    /// Records read between two runs of pending window events during a load.
    static constexpr int YIELD_EVERY = 250;

    explicit DayLists(DayListsContext context);

    // --- the window's life ---
    /// Reads the placement and view, lays the grids out, fills the selectors and loads the view.
    void Form_Load();
    /// Reads the placement kept per user (Form_Load reads it too), so the window can be placed
    /// and shown before the lists load.
    void readPlacement();
    /// The placement read at load, for the window to take.
    const Placement& placement() const { return m_placement; }
    /// The window closes: saves the placement (only when it is in its normal state) and the view.
    void Form_Unload(bool normalState, const Placement& current);

    // --- views and header ---
    void SeCurrentView();
    void ShowDayHeader();
    /// Runs a toolbar or menu command by its tool name ("miVisitors", "miNext", ...). The window
    /// itself handles "miClose" and "miPrint". Ignored while a load runs.
    void ToolClick(std::string_view tool);
    /// The date picker shows another date.
    void pickDate(values::Date date);
    /// A tick of the one-second live timer.
    void timerTick();
    bool timerEnabled() const { return ViewType == VIEW_CURRENT; }
    /// True for the day tools (date picker, previous and next day), which the live view disables.
    bool dayToolsEnabled() const { return ViewType != VIEW_CURRENT; }

    // --- selectors and filters ---
    void FillAlertFilter();
    void selectAlert(int position);
    void selectException(int position);
    void FilterAlertRows();
    void FilterExceptionRows();

    // --- the referrer pop-up and printing ---
    /// The referrer of the current row of the visitor or spider list, or nullopt when no pop-up
    /// opens (another view, or no current data row).
    std::optional<std::string> popupReferrer() const;
    /// The shown view's grid.
    core::Grid& shownGrid();
    /// The document name of a printout of the shown view.
    std::string printTitle() const;
    /// The live view prints without the print dialog.
    bool printShowsDialog() const { return ViewType != VIEW_CURRENT; }
    /// The print without a dialog found no printer to print on: the user is told.
    void printFailed();

    // --- loading ---
    /// Looks the address up in Visitor for the selected site; on true TBVIS stands on it.
    bool FindVisitor(std::string_view ip);
    void StepProgress();
    void LoadData();
    void LoadCurrentData();
    bool busy() const { return m_loading; }
    void cancelLoad() { m_cancel = true; }

    // --- window state ---
    int16_t ViewType = VIEW_CURRENT;
    values::Date ViewDate;
    int16_t AlertFilter = 0;
    int16_t ExceptionFilter = 0;
    std::array<int32_t, ALERT_COLOURS> AlertColors{};
    int16_t SiteRuleCount = 0;
    int32_t DayAlerts = 0, DayExceptions = 0, DaySpiders = 0, DayVisitors = 0, DayNewVisitors = 0;
    int32_t LiveVisitors = 0;
    bool NoDayData = false;
    int16_t RefreshCountdown = 0;

    core::Grid logGrid;
    core::Grid spiderGrid;
    core::Grid EXGrid;
    core::Grid CurrentGrid;

    // --- what the window shows ---
    std::string caption;                        ///< the window's title
    std::string headerLine;                     ///< lblAdminObjectName: site and counts
    std::string headerTitle;                    ///< lblAdminObjectDesc: the view's title
    std::string statusText;                     ///< lblStatus
    std::string secsText;                       ///< lblSecs: the live countdown
    std::vector<std::string> alertEntries;      ///< miAlertSelect
    std::string alertLabel;                     ///< miLabelAlerts of the alert band
    std::vector<std::string> exceptionEntries;  ///< miExcSelect
    int progressValue = 0;
    int progressMax = 1;
    bool progressVisible = false;
    bool hourglass = false;

    std::function<void()> yield;
    std::function<void()> changed;
    std::function<void()> askSetIndexFailed;

private:
    /// A row gathered by a loader before the rows are ordered and put into the grid.
    struct PendingRow {
        std::vector<core::GridCell> cells;
        std::string rowData;
        values::Date when;
        bool hidden = false;
    };
    void layOutGrids();
    void fillExceptionSelector();
    void fillAlertColours();
    void notifyChanged();
    /// Lets pending events run every YIELD_EVERY calls; true when the load is to stop.
    bool pause(int& counter);
    void loadDay();
    /// The last table call failed (not merely ended): reported under "frmViewer.LoadData".
    bool readFailed(tablestore::TBDBF& table);
    void reportUnreadable(tablestore::TBDBF& table, int32_t status);
    void loadVisits(const std::string& siteKey, const std::string& dayKey);
    void loadExceptions(const std::string& siteKey, const std::string& dayKey, int32_t summaryExceptions);
    void loadCurrent();
    /// The display name, friendly flag and country of a visit's address.
    struct VisitorInfo {
        std::string display;
        bool friendly = false;
        std::string country;
        std::string dns;
    };
    VisitorInfo visitorInfo(std::string_view ip);
    std::string exceptionDetails(
        const values::Variant& number, std::string_view value, std::string_view ip, const values::Variant& visitNo);
    /// Puts the rows into the grid; with `yielding`, pending events run every few hundred rows.
    void fillGrid(core::Grid& grid, std::vector<PendingRow>& rows, bool yielding = true);

    DayListsContext m_context;
    Placement m_placement;
    bool m_loading = false;
    bool m_cancel = false;
    bool m_visitorsUnreadable = false;  ///< a Visitor look-up of this load failed (said once)
};

}  // namespace ostrel::viewer
