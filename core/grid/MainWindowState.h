// SPDX-License-Identifier: GPL-3.0-or-later
// The console's state that the engine, the commands and the window all read and write: service
// mode, today's date, the selected site and view, the band and tray switches, and the main
// window's own flags. Plain data with no behaviour; the load event fills it and the shut-down
// saves the parts that are kept.
#pragma once

#include "values/Date.h"

#include <cstdint>
#include <string>

namespace ostrel::core {

/// Views of the main window (`CurrentView`), as stored in the registry value `CurrentViewType`.
inline constexpr int16_t VIEW_VISITORS = 1;
inline constexpr int16_t VIEW_ALERTS = 2;
inline constexpr int16_t VIEW_SPIDERS = 3;
inline constexpr int16_t VIEW_EXCEPTIONS = 4;

/// The application name under which per-user settings are kept.
inline constexpr const char* USER_SETTINGS_NAME = "ostrel";

/**
 * Program-wide console state and the main window's own variables. Owned by the wiring class,
 * passed by reference to whatever reads it; main thread only. Booleans are plain bool here and
 * become the files' True/False (-1/0) only where they are stored.
 */
struct MainWindowState {
    // --- program-wide, for the whole run ---
    bool ServiceMode = false;  ///< running as a service: no message boxes, close only hides
    std::string CommandLine;   ///< upper-cased, trimmed; empty = started by the service manager
    values::Date Today;        ///< today's date; moved on by the day roll-over
    int32_t CurrentSite = 0;   ///< selected site (index into the sites), 0 = none or all sites
    int16_t CurrentView = VIEW_VISITORS;
    bool ShowVisitedPages = false;   ///< the page-list band is shown
    bool ShowTraceView = false;      ///< the trace band is shown
    bool TraySummaryVisible = true;  ///< open the tray summary when going to the tray
    bool TraySummaryShown = false;   ///< the tray summary window is open
    int32_t WindowsPlatform = 2;     ///< platform number; 2 or more is the NT family, as Linux is
    std::string VersionText;         ///< "major.minor.revision", part of the window caption
    std::string UserSettingsName = USER_SETTINGS_NAME;
    bool DialogCancelled = false;  ///< outcome of the last site dialog: Cancel sets it

    // --- the main window's own, for the life of the window ---
    bool Busy = false;             ///< a log-file scan is running; the timer handlers return at once
    int16_t CancelClose = 0;       ///< 1 when the close confirmation was not answered Yes
    bool LayoutChanged = false;    ///< the toolbar layout was changed and is to be saved
    bool ShutdownStarted = false;  ///< the shut-down runs once only
    bool Activated = false;        ///< the first activation has run
};

}  // namespace ostrel::core
