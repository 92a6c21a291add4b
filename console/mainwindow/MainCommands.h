// SPDX-License-Identifier: GPL-3.0-or-later
// MainCommands: what every tool of the main window does when clicked, in whichever band: the
// commands on sites, views, windows, the service and the companion programs, and those on the
// visitor selected in the current grid. ActiveBar_ToolClick compares the tool's name with the
// command table in its fixed order and runs the first that matches; a name without a command
// does nothing. Widgets are reached only through CommandHost (the main window) and the windows
// the commands open only through the openers given to setWindowOpener.
#pragma once

#include "core/ErrorReporter.h"
#include "core/ProgramLog.h"
#include "core/grid/MainGrids.h"
#include "core/grid/MainWindowState.h"
#include "core/registry/Branding.h"
#include "core/settings/SiteTable.h"
#include "platform/Clock.h"
#include "platform/ProcessLauncher.h"
#include "platform/Prompter.h"
#include "platform/UrlOpener.h"
#include "values/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::console {

/// The values a command hands to the window it opens. A value left empty is not set, so the
/// window keeps the one it received last.
struct WindowValues {
    std::optional<std::string> VisitorKey;
    std::optional<int32_t> VisitNumber;
    std::optional<std::string> LookupHost;
    std::optional<int32_t> SiteNumber;
    std::optional<int16_t> MailViewCode;
    bool operator==(const WindowValues&) const = default;
};

/// Opens one window: sets the values given, shows it (owned by the main window, unowned or modal
/// as the window is made), and asks it to fill itself where it has such a step. Every window but
/// the new-site wizard is one instance for the whole program, made on first use; the wizard's
/// opener makes a fresh one each time. An error is reported by the dispatcher.
using WindowOpener = std::function<values::Result<void>(const WindowValues&)>;

/// The windows the commands open, by the names the openers are given under.
// clang-format off
inline constexpr const char* COMMAND_WINDOWS[] = {
    "frmWizard", "frmProperties", "frmSettings", "frmGroup", "frmAbout", "frmTraySummary",
    "frmReferers", "frmTopDownloads", "frmService", "frmEmailView", "frmWhoIs", "frmTracert",
    "frmPing", "frmKnownVisitor", "frmPrevVisits", "frmPrevDownloads", "frmVisitDetails",
};
// clang-format on

/// The companion programs, found beside the running monitor or in the program folder.
inline constexpr const char* VIEWER_PROGRAM = "OTView";
inline constexpr const char* REBUILD_PROGRAM = "otDBCreate";
inline constexpr const char* IMPORT_PROGRAM = "otSiteImport";

/// The update check lives on the maker's own host, whatever the branding says.
inline constexpr const char* UPDATE_CHECK_PAGE = "https://www.quorvane.example/support/buildcheck.asp";

/// The first companion folder holding `program` as a regular file; nullopt when none does.
std::optional<std::filesystem::path> findCompanion(
    const std::vector<std::filesystem::path>& folders, std::string_view program);

/** What the commands change on the main window. Implemented by frmLog; UI thread. */
class CommandHost {
public:
    virtual ~CommandHost() = default;
    virtual void SwitchView() = 0;
    virtual void SetToolBar() = 0;
    virtual void SelectCurrentSite() = 0;
    virtual void FillAlertSelector() = 0;
    virtual void ShowPausedMarks() = 0;
    /// The visited-pages pane: its tool's check mark and its band.
    virtual void showPagesPane(bool shown) = 0;
    /// The trace pane: its tool's check mark, its band and the lock tool of the status band.
    virtual void showTracePane(bool shown) = 0;
    virtual bool TraceLocked() const = 0;
    virtual void setTraceLocked(bool locked) = 0;
    /// Hides the window behind the tray icon, whose tip is `tip`.
    virtual void hideToTray(const std::string& tip) = 0;
    /// Prints the grid with the title, in landscape, after the print dialog.
    virtual void printGrid(const core::Grid& grid, const std::string& title) = 0;
    /// Closes the window without asking again; the monitor ends.
    virtual void unload() = 0;
};

/// What the commands read and use, owned by the program's wiring class.
struct MainCommandsParts {
    core::MainWindowState& state;
    core::SiteTable& sites;
    core::MainGrids& grids;
    platform::Prompter& prompter;
    platform::ProcessLauncher& launcher;
    platform::UrlOpener& opener;
    const platform::Clock& clock;
    core::ProgramLog& log;
    core::ErrorReporter& errors;
    core::Branding branding;
    std::filesystem::path programFolder;
    /// Where the companion programs are looked for, in order.
    std::vector<std::filesystem::path> companionFolders;
    /// The number of current visitors, for the tray icon's tip.
    std::function<int32_t()> currentVisitorCount;
    /// Writes the sites file (WriteINI).
    std::function<values::Result<void>()> writeSites;
    /// The stored host name of an address; "" when none is known.
    std::function<std::string(std::string_view address)> lookupDNS;
};

/**
 * The main window's commands. Built by the wiring class (or a test) after the window, which it
 * drives through CommandHost; UI thread. It keeps no state between clicks.
 */
class MainCommands {
public:
    MainCommands(MainCommandsParts parts, CommandHost& host);

    /// The click on a tool: runs the command of that name. An error stops the command where it
    /// stands and is reported under "ActiveBar_ToolClick" without a box.
    void ActiveBar_ToolClick(std::string_view tool);
    /// Every tool name that has a command, in the table's order.
    static std::vector<std::string> commandNames();

    /// Gives a window named in COMMAND_WINDOWS its opener. Until then the commands that open it
    /// write one program-log line and do nothing.
    void setWindowOpener(const std::string& window, WindowOpener opener);
    /// The log extract of a visitor: the name of the file its log lines were written to, "" when
    /// nothing was written.
    void setLogExtractor(std::function<values::Result<std::string>(std::string_view visitorKey)> extractor);
    /// Stops the running service (its stop event follows).
    void setServiceStop(std::function<void()> stop);
    /// Asks whether the service is installed, and removes it.
    void setServiceRemoval(std::function<bool()> installed, std::function<values::Result<void>()> remove);

    /// The site tree's double-click on the node with `key`: a site's properties dialog opens.
    void TreeView_DblClick(std::string_view key);
    /// The visitor's log lines written to a file, which is opened.
    values::Result<void> ViewLog(std::string_view visitorKey);
    /// Asks, then adds the visitor's address to the exclusion list of every site that lacks it.
    void AddToExcludeList(std::string_view visitorKey);
    /// The first start without a site: when the import companion is at hand, offers it; on Yes
    /// starts it and closes the window. False when the new-site wizard is to open instead.
    bool offerSiteImport();

private:
    using Run = values::Result<void> (MainCommands::*)();
    struct Command {
        const char* name;
        Run run;
    };
    static const std::vector<Command>& table();

    platform::PromptAnswer ask(std::string text, platform::PromptButtons buttons, platform::PromptIcon icon);
    /// Opens the window; false (after a program-log line) when it has no opener yet.
    values::Result<bool> openWindow(const char* window, const WindowValues& values);
    /// The same, for a command that goes on with nothing after the opening.
    values::Result<void> open(const char* window, const WindowValues& values = {});
    /// Opens the window with the selected row's visitor key (kept as it was in the exceptions view).
    values::Result<void> openForVisitor(const char* window);
    core::SiteRecord* currentSiteRecord();
    values::Result<void> setView(int16_t view);
    values::Result<void> startCompanion(const char* program, const char* wizardName, bool closes);
    /// The grid of the current view; nullptr in the exceptions view.
    const core::Grid* currentGrid() const;
    /// The grid's current data row, -1 for none.
    int selectedRow(const core::Grid& grid) const;
    /// The selected row's key, and its cell under the view's caption (visitors, alerts, spiders):
    /// nullopt in the exceptions view, "" without a selected row.
    std::optional<std::string> selectedKey() const;
    std::optional<std::string> selectedCell(const char* const (&captions)[3]) const;

    values::Result<void> miAdd();
    values::Result<void> miEdit();
    values::Result<void> miDelete();
    values::Result<void> miStart();
    values::Result<void> miStop();
    values::Result<void> miOptions();
    values::Result<void> miHide();
    values::Result<void> miViewVisitors();
    values::Result<void> miViewAlerts();
    values::Result<void> miViewSpiders();
    values::Result<void> miViewExceptions();
    values::Result<void> miHelp();
    values::Result<void> miAbout();
    values::Result<void> miConnect();
    values::Result<void> miSupport();
    values::Result<void> miUpdateCheck();
    values::Result<void> miWhois();
    values::Result<void> miOpenReferrer();
    values::Result<void> miOpenPage();
    values::Result<void> miViewLog();
    values::Result<void> miTracert();
    values::Result<void> miPing();
    values::Result<void> miAddKnown();
    values::Result<void> miGroup();
    values::Result<void> miGroups();
    values::Result<void> miHistory();
    values::Result<void> miViewVisitDetails();
    values::Result<void> miViewDownloads();
    values::Result<void> miEmailView();
    values::Result<void> miShowPages();
    values::Result<void> miShowTrace();
    values::Result<void> miLockTrace();
    values::Result<void> miExclude();
    values::Result<void> miTopReferers();
    values::Result<void> miTopDownloads();
    values::Result<void> miPrint();
    values::Result<void> miInstallService();
    values::Result<void> miStopService();
    values::Result<void> miRemoveService();
    values::Result<void> miOTDB();
    values::Result<void> miDBView();
    values::Result<void> miOTIIS();
    values::Result<void> miExit();

    MainCommandsParts m_parts;
    CommandHost& m_host;
    std::map<std::string, WindowOpener, std::less<>> m_windows;
    std::function<values::Result<std::string>(std::string_view)> m_extractLog;
    std::function<void()> m_stopService;
    std::function<bool()> m_serviceInstalled;
    std::function<values::Result<void>()> m_removeService;
};

}  // namespace ostrel::console
