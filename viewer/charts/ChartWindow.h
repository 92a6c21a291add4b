// SPDX-License-Identifier: GPL-3.0-or-later
// ChartWindow: the model of the chart window (the system's `frmCharts`): one site, one chart at
// a time over a range of days. It keeps the window's choice (chart, start date, period,
// grouping, weekends), the chart tree, the history of charts chosen for Back and Forward, the
// header texts, the marks, legend and page state, and the settings kept per user; RefreshChart
// hands the choice to the builders, which fill `chart` and `DataGrid`. Headless: the widget
// (frmCharts) draws it, prints and exports it. Reads the tables only through the builders.
#pragma once

#include "ChartBuilders.h"
#include "ChartData.h"
#include "viewer/daylists/DayLists.h"
#include "viewer/program/ViewerDatabase.h"
#include "viewer/program/ViewerState.h"

#include "core/grid/Grid.h"
#include "core/registry/cRegistry.h"
#include "platform/Clock.h"
#include "values/Date.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::viewer {

inline constexpr const char* CHARTS_SETTINGS_SECTION = "OstrelCharts";

inline constexpr int16_t PERIOD_ALL = 0;
inline constexpr int16_t PERIOD_YEAR = 1;
inline constexpr int16_t PERIOD_MONTH = 2;
inline constexpr int16_t PERIOD_WEEK = 3;

/// A node of the chart tree. Group nodes have no chart (ChartType 0) and no parent.
struct ChartNode {
    std::string key;
    std::string caption;
    std::string parent;
    int16_t chartType = 0;
    bool expanded = false;
};

/// One chart the user chose, for Back and Forward.
struct HistoryEntry {
    int16_t chartType = 0;
    int16_t alertNo = 0;
    int16_t exNumber = 0;
    std::string nodeKey;
};

/**
 * The chart window's state and behaviour. UI thread only; no timers. `changed` is called after
 * anything shown changed (chart, grid, header, tools). Commands that need a dialog (print,
 * export, setup, save, e-mail) are the widget's; it reads what it needs from here.
 */
class ChartWindow {
public:
    static constexpr int HISTORY_SIZE = 200;
    /// The week period spans seven days from the start date and steps by seven.
    static constexpr int WEEK_DAYS = 7;

    ChartWindow(ViewerState& state, ViewerDatabase& db, core::cRegistry& registry, const platform::Clock& clock);

    /// Reads the settings, builds the tree, finds the site's last day with data, resets the
    /// history to "Total Visitors" and draws it.
    void Form_Load();
    /// Saves the placement (only in the normal state), the weekend choice and the grouping.
    void Form_Unload(bool normalState, const Placement& current);
    const Placement& placement() const { return m_placement; }

    /// A toolbar or menu command by its tool name; unknown names do nothing.
    void ToolClick(std::string_view tool);
    /// "miBack" or "miForward".
    void BackBar_ToolClick(std::string_view tool);
    /// The user clicked the tree node with this key.
    void Tree_NodeClick(std::string_view key);
    /// The date picker is left with this date.
    void txtFromDate_Validate(values::Date date);
    void MoveDate(bool back);
    void RefreshChart();

    // --- the choice ---
    ChartChoice choice;
    values::Date LastDataDate;
    int16_t Period = PERIOD_ALL;
    values::Date txtFromDate;  ///< what the date picker shows

    // --- tree and history ---
    std::vector<ChartNode> tree;
    std::string selectedNode;
    std::array<HistoryEntry, HISTORY_SIZE> ChartHistory{};
    int HistoryPos = 1;  ///< 1-based
    int HistoryCount = 1;
    bool backEnabled() const { return HistoryPos >= 2; }
    bool forwardEnabled() const { return HistoryPos < HistoryCount; }

    // --- what the window shows ---
    std::string caption;             ///< the window's title
    std::string lblAdminObjectName;  ///< site and chart
    std::string lblAdminObjectDesc;  ///< the range and its length
    ChartData chart;
    core::Grid DataGrid;
    bool marks = true;
    bool legend = true;
    int currentPage = 1;
    bool hourglass = false;
    /// The page tools' enabled states after a draw.
    bool firstPageEnabled() const { return chart.pageCount() > 1 && currentPage >= 2; }
    bool lastPageEnabled() const { return chart.pageCount() > 1 && currentPage < chart.pageCount(); }

    const std::string& siteName() const { return m_state.selectedSite().Name; }
    /// The document name of a printed data table.
    std::string printTitle() const { return m_state.branding.AppTitle + " Charts"; }
    /// The chart file's and the mailed file's names: the caption as one safe file name.
    std::string chartFileName(std::string_view extension) const;

    std::function<void()> changed;

private:
    void buildTree();
    void findLastDataDate();
    void readSettings();
    void setPeriod(int16_t period);
    void setToDateForPeriod();
    void notifyChanged();
    void toggleMarks();
    const ChartNode* node(std::string_view key) const;

    ViewerState& m_state;
    ViewerDatabase& m_db;
    core::cRegistry& m_registry;
    const platform::Clock& m_clock;
    ChartBuilders m_builders;
    Placement m_placement;
};

}  // namespace ostrel::viewer
