// SPDX-License-Identifier: GPL-3.0-or-later
// MainWindowModel: what the main window decides, kept apart from its widgets: the four views,
// the site tree and the commands a selected site allows, the alert and exception selectors and
// their per-site choices, the enabling of the visitor pop-up menu, the bands the user closes or
// moves, and the close confirmation. It reads and changes the console state and filters the live
// grids; the window (frmLog) only shows the results.
#pragma once

#include "SiteTree.h"

#include "core/grid/MainGrids.h"
#include "core/grid/MainWindowState.h"
#include "core/settings/ExType.h"
#include "core/settings/SiteTable.h"
#include "core/visits/CurrentVisitor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::platform {
class Prompter;
}
namespace ostrel::engine {
class LiveGrids;
}

namespace ostrel::console {

/// One tool's state (enabled, checked or visible, as the caller's list says) to apply.
struct ToolState {
    std::string tool;
    bool on = false;
};

/// A monitor runs for months: the trace keeps its heading and this many events.
inline constexpr int TRACE_ROWS = 5000;
/// Appends an event to the trace: the site's name, its read position and the text (each TAB a
/// blank). Once the grid holds TRACE_ROWS events, the oldest goes first. Returns the new row.
int AddTraceRow(core::Grid& trace, const core::SiteTable& sites, int site, std::string_view text);

/// The tip of a visitors-grid cell: the log's user name on the key, the first visit's date on
/// the visit, the address on the host name, the pages and the latest method on the page, the
/// whole user agent on the browser, the country on the location; "" elsewhere.
std::string visitorTip(const core::CurrentVisitor& visitor, int column);

/// Shows in the page list only the pages of the visitor with `key` ("" for none).
void showPagesOf(core::Grid& pages, std::string_view key);

/// One of the four views: the pane shown (0 to 3, in view order), its view tool and the title of
/// the header strip.
struct ViewSpec {
    int16_t view;
    int pane;
    const char* tool;
    const char* title;
};
/// The view, or nullptr for a number outside 1 to 4.
const ViewSpec* viewSpec(int16_t view);
/// The four view tools, in view order.
std::vector<std::string> viewTools();

struct SelectorContents {
    std::vector<std::string> entries;
    int selected = 0;
    std::string label;  ///< the caption of the label beside the alert selector
};

/// What opening a band as a menu does to the tools: a cancelled opening changes nothing.
struct PopupDecision {
    bool cancel = false;
    std::vector<ToolState> enabled;
};

/// What a band closed by the user changes, besides the console state.
struct BandClosedEffect {
    std::vector<ToolState> checked;
    std::vector<ToolState> visible;
};

enum class CloseOutcome {
    HideToTray,  ///< service mode: the window hides and the monitor keeps running
    Stay,        ///< the user did not confirm
    Close,       ///< confirmed; the shut-down follows
};
struct CloseDecision {
    CloseOutcome outcome = CloseOutcome::Stay;
    bool saveLayout = false;  ///< the band layout changed and is to be written first
};

/**
 * The main window's decisions. Owned by the window (or a test); main thread only. The state,
 * sites, exception types, grids and live grids are the program's and outlive it.
 */
class MainWindowModel {
public:
    MainWindowModel(core::MainWindowState& state, core::SiteTable& sites, const std::vector<core::ExType>& exTypes,
        const core::MainGrids& grids, engine::LiveGrids& live, std::string appTitle);

    const std::string& appTitle() const { return m_appTitle; }
    core::MainWindowState& state() { return m_state; }

    // --- site tree ---
    /// The nodes SetToolBar shows, the current site's node selected.
    std::vector<SiteTreeNode> treeNodes() const;
    /// miEdit and miDelete: usable while any site is monitored.
    std::vector<ToolState> siteToolStates() const;
    /// The user clicked a node: a site's node or "All Sites" selects that site, refreshes the
    /// counters and filters the grids; the root and the sites folder change nothing (false).
    bool onTreeNodeClick(std::string_view key);
    /// The commands on the selected site, usable only while one site is selected: start only
    /// while it is paused, stop only while it is not.
    std::vector<ToolState> selectedSiteToolStates() const;
    /// The log file followed for the selected site, for the status band; empty with none.
    std::string currentLogFileText() const;

    // --- selectors ---
    /// The alert selector for the selected site, its stored choice selected.
    SelectorContents alertSelector() const;
    /// "(all exceptions)" and one entry per exception type; filled once for all sites.
    std::vector<std::string> exceptionSelectorEntries() const;
    /// The user chose an alert entry: with a site selected, stores the position for the site,
    /// filters the grids and returns the label's new caption; with all sites, nothing (nullopt).
    std::optional<std::string> onAlertChoice(int position, const std::string& entryText);
    /// The same for the exception selector; true when the choice was stored and applied.
    bool onExceptionChoice(int position);

    // --- bands ---
    /// A band is about to open as a menu. Only the visitor pop-up is decided here: it does not
    /// open in the exceptions view, and its visitor commands follow the current grid's row.
    PopupDecision onBandOpening(std::string_view band) const;
    BandClosedEffect onBandClosed(std::string_view band);
    /// A band was moved, docked, floated or resized by the user.
    void onLayoutChanged() { m_state.LayoutChanged = true; }

    /// The window is asked to close.
    CloseDecision onCloseRequested(platform::Prompter& prompter);

private:
    const core::SiteRecord* selectedSite() const;
    const core::Grid* currentGrid() const;

    core::MainWindowState& m_state;
    core::SiteTable& m_sites;
    const std::vector<core::ExType>& m_exTypes;
    const core::MainGrids& m_grids;
    engine::LiveGrids& m_live;
    std::string m_appTitle;
};

}  // namespace ostrel::console
