// SPDX-License-Identifier: GPL-3.0-or-later
// SiteSelection: the start page's model (the system's `frmSelect`): which site and which of the
// two views the user picks, preset from the last choice kept per user, and the welcome shown to
// a user once. Headless; the start page widget shows it and hands the clicks in.
#pragma once

#include "ViewerReporter.h"
#include "ViewerState.h"

#include "core/registry/cRegistry.h"

#include <string>
#include <vector>

namespace ostrel::viewer {

/**
 * The start page's choices. Owned by the start page; UI thread only. Load runs once when the
 * page is made; Activate every time it is shown; Start when the user presses "Start >".
 */
class SiteSelection {
public:
    enum class View { DayLists, Charts };

    static constexpr const char* CAPTION = "View Historical Data";
    static constexpr const char* TITLE = "Welcome To The [APPTITLE] Database Query Tool";
    static constexpr const char* SUBTITLE = "Use this wizard to view your [APPTITLE] visitor database ";
    static constexpr const char* WELCOME =
        "Welcome To The [APPTITLE] View Historical Data Wizard\r\n\r\nThis program lets you view current and "
        "historical data from the [APPTITLE] Database. If you have not already done so, you will need to run the "
        "Analyze Log Files Wizard to update your [APPTITLE] Database with historical log file data.";

    SiteSelection(ViewerState& state, core::cRegistry& registry, ViewerReporter& reporter, bool chartsAvailable);

    /// Fills the site list in site order and presets the site and view from LastSite and
    /// LastSelect (the charts only when the program has them).
    void Load();
    /// The first activation for a user shows the welcome box once and stores FirstRun "False".
    void Activate();
    /// Sets SelectedSite from the chosen entry and stores LastSite and LastSelect.
    View Start();

    std::vector<std::string> siteNames;  ///< the entries of the site list
    int selectedIndex = 0;               ///< 0-based entry chosen
    View view = View::DayLists;
    bool chartsAvailable;
    std::string title;     ///< the title band's first line, placeholders replaced
    std::string subtitle;  ///< its second line

private:
    ViewerState& m_state;
    core::cRegistry& m_registry;
    ViewerReporter& m_reporter;
};

}  // namespace ostrel::viewer
