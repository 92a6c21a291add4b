// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands on sites, views, windows, the service and the companion programs,
// and the dispatcher; the commands on the selected visitor are in VisitorCommands.cpp.
#include "MainCommands.h"

#include "SiteTree.h"

#include "core/SharedHelpers.h"

#include <exception>

namespace ostrel::console {
namespace {

/// Line breaks inside a box's text.
constexpr const char* BREAK = "\r\n";

/// The scan schedule looks for a newer log file and scans a restarted site at its next tick:
/// both times are put this far back.
constexpr int RESTART_MINUTES_BACK = 60;

// The code of the original error is kept, so callers can still tell failures apart; the message
// alone gets the program's path in front. For "/opt/m/OTView" and "denied" it reads "Could not
// start /opt/m/OTView: denied".
values::Error startError(const std::string& program, const values::Error& error)
{
    return {error.code, "Could not start " + program + ": " + error.message};
}

}  // namespace

// Folders are tried in the order given, so a program present in two of them is taken from the
// earlier one. The name is joined as it stands, with no suffix added, and an empty folder list
// gives nullopt.
std::optional<std::filesystem::path> findCompanion(
    const std::vector<std::filesystem::path>& folders, std::string_view program)
{
    for (const std::filesystem::path& folder : folders) {
        const std::filesystem::path file = folder / program;
        // With an error_code the check returns false instead of throwing, so a folder that is
        // missing or cannot be read is passed over and the search goes on. A directory of the same
        // name is passed over too.
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error))
            return file;
    }
    return std::nullopt;
}

// The parts are moved in, but their reference members still point at objects owned elsewhere.
// Those objects and the host must outlive this one.
MainCommands::MainCommands(MainCommandsParts parts, CommandHost& host) : m_parts(std::move(parts)), m_host(host) {}

// The list is built on the first call and shared by all instances; it holds member pointers, so a
// row needs an object to run on. A new command needs a row here besides its declaration: without
// one its tool does nothing when clicked and commandNames does not list it.
const std::vector<MainCommands::Command>& MainCommands::table()
{
    // The order in which a tool's name is compared; the first equal name runs.
    // clang-format off
    static const std::vector<Command> commands = {
        {"miAdd", &MainCommands::miAdd},                   {"miEdit", &MainCommands::miEdit},
        {"miDelete", &MainCommands::miDelete},             {"miStart", &MainCommands::miStart},
        {"miStop", &MainCommands::miStop},                 {"miOptions", &MainCommands::miOptions},
        {"miHide", &MainCommands::miHide},                 {"miViewVisitors", &MainCommands::miViewVisitors},
        {"miViewAlerts", &MainCommands::miViewAlerts},     {"miViewSpiders", &MainCommands::miViewSpiders},
        {"miViewExceptions", &MainCommands::miViewExceptions}, {"miHelp", &MainCommands::miHelp},
        {"miAbout", &MainCommands::miAbout},               {"miConnect", &MainCommands::miConnect},
        {"miSupport", &MainCommands::miSupport},           {"miUpdateCheck", &MainCommands::miUpdateCheck},
        {"miWhois", &MainCommands::miWhois},               {"miOpenReferrer", &MainCommands::miOpenReferrer},
        {"miOpenPage", &MainCommands::miOpenPage},         {"miViewLog", &MainCommands::miViewLog},
        {"miTracert", &MainCommands::miTracert},           {"miPing", &MainCommands::miPing},
        {"miAddKnown", &MainCommands::miAddKnown},         {"miGroup", &MainCommands::miGroup},
        {"miGroups", &MainCommands::miGroups},             {"miHistory", &MainCommands::miHistory},
        {"miViewVisitDetails", &MainCommands::miViewVisitDetails}, {"miViewDownloads", &MainCommands::miViewDownloads},
        {"miEmailView", &MainCommands::miEmailView},       {"miShowPages", &MainCommands::miShowPages},
        {"miShowTrace", &MainCommands::miShowTrace},       {"miLockTrace", &MainCommands::miLockTrace},
        {"miExclude", &MainCommands::miExclude},           {"miTopReferers", &MainCommands::miTopReferers},
        {"miTopDownloads", &MainCommands::miTopDownloads}, {"miPrint", &MainCommands::miPrint},
        {"miInstallService", &MainCommands::miInstallService}, {"miStopService", &MainCommands::miStopService},
        {"miRemoveService", &MainCommands::miRemoveService}, {"miOTDB", &MainCommands::miOTDB},
        {"miDBView", &MainCommands::miDBView},             {"miOTIIS", &MainCommands::miOTIIS},
        {"miExit", &MainCommands::miExit},
    };
    // clang-format on
    return commands;
}

// Built from the table the dispatcher searches, so the two cannot drift apart.
std::vector<std::string> MainCommands::commandNames()
{
    std::vector<std::string> names;
    for (const Command& command : table())
        names.emplace_back(command.name);
    return names;
}

// The comparison is exact and minds upper and lower case: "miadd" runs nothing. A command reports
// failure by returning an error or by throwing, and both end in the one ReportError call below, so
// commands need not report errors they return.
void MainCommands::ActiveBar_ToolClick(std::string_view tool)
{
    for (const Command& command : table()) {
        if (tool != command.name)
            continue;
        values::Result<void> done;
        try {
            done = (this->*command.run)();
        } catch (const std::exception& error) {
            // A thrown std::exception becomes an ordinary error here, so a failing command does
            // not throw out of the click handler. An exception of another type still passes
            // through.
            done = values::Error{values::ERR_INTERNAL, error.what()};
        }
        if (!done)
            m_parts.errors.ReportError("ActiveBar_ToolClick", false, done.error());
        return;
    }
}

// A second call for the same window replaces the opener. The name is not checked against
// COMMAND_WINDOWS, so it must be spelled exactly as the commands spell it, or openWindow does not
// find it.
void MainCommands::setWindowOpener(const std::string& window, WindowOpener opener)
{
    m_windows[window] = std::move(opener);
}

// Until this is called the member is an empty std::function, and calling an empty one throws
// std::bad_function_call, so test it before use.
void MainCommands::setLogExtractor(std::function<values::Result<std::string>(std::string_view)> extractor)
{
    m_extractLog = std::move(extractor);
}

// miStopService tests for an empty function before calling it, so leaving this unset costs a log
// line and no exception.
void MainCommands::setServiceStop(std::function<void()> stop) { m_stopService = std::move(stop); }

// The two belong together: miRemoveService does nothing but log when either is empty.
void MainCommands::setServiceRemoval(std::function<bool()> installed, std::function<values::Result<void>()> remove)
{
    m_serviceInstalled = std::move(installed);
    m_removeService = std::move(remove);
}

// The box is titled with the branded application title. The callers here that need consent compare
// the answer with Yes alone, so No, Cancel and whatever else the prompter returns count as a
// refusal.
platform::PromptAnswer MainCommands::ask(std::string text, platform::PromptButtons buttons, platform::PromptIcon icon)
{
    return m_parts.prompter.show({m_parts.branding.AppTitle, std::move(text), buttons, icon});
}

// There are three outcomes: true when the opener succeeded, false when there is none, and the
// opener's own error. Callers must test the result before reading the bool, which an error does
// not hold.
values::Result<bool> MainCommands::openWindow(const char* window, const WindowValues& values)
{
    const auto it = m_windows.find(window);
    // An opener registered as an empty function counts as none; calling it would throw.
    if (it == m_windows.end() || !it->second) {
        m_parts.log.WriteProgramLog(std::string("The window ") + window + " is not part of this version");
        return false;
    }
    if (values::Result<void> opened = it->second(values); !opened)
        return opened.error();
    return true;
}

// Turns the bool of openWindow into plain success, so a window without an opener ends the command
// quietly and an error alone reaches the dispatcher.
values::Result<void> MainCommands::open(const char* window, const WindowValues& values)
{
    values::Result<bool> opened = openWindow(window, values);
    return opened ? values::Result<void>() : values::Result<void>(opened.error());
}

// Sites are numbered from 1. With three sites, 1 to 3 give a record, while 0 (no single site
// selected) and 4 give nullptr. The pointer leads into the site table, so fetch it again after
// anything that may change the table.
core::SiteRecord* MainCommands::currentSiteRecord()
{
    const int32_t site = m_parts.state.CurrentSite;
    return site >= 1 && site <= m_parts.sites.SiteCount() ? &m_parts.sites.site(site) : nullptr;
}

// --- sites ---

values::Result<void> MainCommands::miAdd()
{
    // Without an opener this yields false, and the DialogCancelled value left by some earlier
    // dialog is then not consulted.
    values::Result<bool> opened = openWindow("frmWizard", {});
    if (!opened)
        return opened.error();
    // The wizard is still open: this is the outcome of the site dialog that closed last.
    if (*opened && !m_parts.state.DialogCancelled) {
        m_host.SetToolBar();
        // The highest site number becomes the current one: with four sites in the table that is 4.
        // It is set before the two host calls below because they are given no site number.
        m_parts.state.CurrentSite = m_parts.sites.SiteCount();
        m_host.SelectCurrentSite();
        m_host.FillAlertSelector();
    }
    return {};
}

values::Result<void> MainCommands::miEdit()
{
    if (m_parts.state.CurrentSite == 0)
        return {};
    // Number 0 has already ended quietly above. A number outside the table is an inconsistency, so
    // it returns an error for the dispatcher to report.
    core::SiteRecord* site = currentSiteRecord();
    if (!site)
        return values::subscriptError();
    // Not scanned while the dialog loads it. Put back whatever the opening did, so a failing
    // dialog never leaves the site paused without the user knowing.
    const bool paused = site->Paused;
    site->Paused = true;
    WindowValues values;
    values.SiteNumber = m_parts.state.CurrentSite;
    values::Result<bool> opened = openWindow("frmProperties", values);
    // The record is looked up afresh instead of through `site`, since the opener runs other code
    // that may have changed the table. This stands before the error check so that the flag is put
    // back on failure as well.
    if (core::SiteRecord* again = currentSiteRecord())
        again->Paused = paused;
    if (!opened)
        return opened.error();
    if (*opened && !m_parts.state.DialogCancelled) {
        // Accepted settings start with a retry count of 0, as in miStart. A cancelled dialog
        // leaves the count alone.
        if (core::SiteRecord* edited = currentSiteRecord())
            edited->RetryCount = 0;
        m_host.SetToolBar();
        m_host.SelectCurrentSite();
        m_host.FillAlertSelector();
    }
    return {};
}

// A key that names no site, or gives number 0, does nothing. The method returns no result, so an
// opener's error stays here and is not passed to the dispatcher.
void MainCommands::TreeView_DblClick(std::string_view key)
{
    const std::optional<int32_t> site = siteOfKey(key);
    if (!site || *site == 0)
        return;
    // The site is selected before its dialog opens and stays selected even when the dialog is
    // cancelled or fails.
    m_parts.state.CurrentSite = *site;
    WindowValues values;
    values.SiteNumber = *site;
    // The tree's handlers end quietly on a failure.
    values::Result<bool> opened = openWindow("frmProperties", values);
    // The order of the tests matters: `*opened` may be read only once `opened` has shown there is
    // no error.
    if (opened && *opened && !m_parts.state.DialogCancelled) {
        m_host.SetToolBar();
        m_host.ShowPausedMarks();
    }
}

// The record is marked and not taken out of the table, so the numbers of the other sites do not
// shift. CurrentSite and the alert rules refer to sites by number and would point at the wrong
// ones if they did.
values::Result<void> MainCommands::miDelete()
{
    if (m_parts.state.CurrentSite == 0)
        return {};
    core::SiteRecord* site = currentSiteRecord();
    if (!site)
        return values::subscriptError();
    const std::string text =
        std::string("Are you sure you want to stop monitoring the site: ") + BREAK + BREAK + site->Name;
    // Cancel has the same effect as No: nothing is changed.
    if (ask(text, platform::PromptButtons::YesNoCancel, platform::PromptIcon::Question) != platform::PromptAnswer::Yes)
        return {};
    // Both marks are set before the toolbar is refreshed, so the refresh can already see the site
    // as gone.
    site->Deleted = true;
    site->Paused = true;
    m_host.SetToolBar();
    return {};
}

// Just a paused site is reset; one that is running keeps its times and status. The selection is
// refreshed in either case, even without a current site.
values::Result<void> MainCommands::miStart()
{
    core::SiteRecord* site = currentSiteRecord();
    if (site && site->Paused) {
        site->Paused = false;
        site->RetryCount = 0;
        // At 14:30 both times become 13:30, far enough back to count as due.
        const values::Date due = m_parts.clock.now().addMinutes(-RESTART_MINUTES_BACK);
        site->LastScanTime = due;
        site->LastFileCheck = due;
        // Removes the "Paused by user" that miStop wrote, or whatever other status stood there.
        site->StatusText.clear();
    }
    m_host.SelectCurrentSite();
    return {};
}

// The counterpart of miStart. The status text tells the user that the pause was asked for; without
// a current site just the refresh runs.
values::Result<void> MainCommands::miStop()
{
    if (core::SiteRecord* site = currentSiteRecord()) {
        site->Paused = true;
        site->StatusText = "Paused by user";
    }
    m_host.SelectCurrentSite();
    return {};
}

// --- views and panes ---

values::Result<void> MainCommands::setView(int16_t view)
{
    // Stored first, because SwitchView is given no argument and the new view is known from the
    // state alone.
    m_parts.state.CurrentView = view;
    m_host.SwitchView();
    return {};
}

values::Result<void> MainCommands::miViewVisitors() { return setView(core::VIEW_VISITORS); }
values::Result<void> MainCommands::miViewAlerts() { return setView(core::VIEW_ALERTS); }
values::Result<void> MainCommands::miViewSpiders() { return setView(core::VIEW_SPIDERS); }
values::Result<void> MainCommands::miViewExceptions() { return setView(core::VIEW_EXCEPTIONS); }

values::Result<void> MainCommands::miShowPages()
{
    // The flag is turned first and its new value passed on, so state and pane agree.
    // MainWindowModel::onBandClosed clears the same flag when the user closes the band itself, so
    // the next click shows the pane again.
    m_parts.state.ShowVisitedPages = !m_parts.state.ShowVisitedPages;
    m_host.showPagesPane(m_parts.state.ShowVisitedPages);
    return {};
}

values::Result<void> MainCommands::miShowTrace()
{
    // Works like miShowPages; here it is the closing of "BandTrace" that clears the flag.
    m_parts.state.ShowTraceView = !m_parts.state.ShowTraceView;
    m_host.showTracePane(m_parts.state.ShowTraceView);
    return {};
}

values::Result<void> MainCommands::miLockTrace()
{
    // The lock is kept by the host and not in the window state, so it is read there and written
    // back inverted.
    m_host.setTraceLocked(!m_host.TraceLocked());
    return {};
}

values::Result<void> MainCommands::miHide()
{
    // Without a counting function the tip shows 0. For a title of "Monitor" and 12 visitors it
    // reads "Monitor: [12 Visitors]".
    const int32_t visitors = m_parts.currentVisitorCount ? m_parts.currentVisitorCount() : 0;
    m_host.hideToTray(m_parts.branding.AppTitle + ": [" + std::to_string(visitors) + " Visitors]");
    // The window is already in the tray here, so a failure to open the summary does not bring it
    // back.
    if (!m_parts.state.TraySummaryVisible)
        return {};
    values::Result<bool> opened = openWindow("frmTraySummary", {});
    if (!opened)
        return opened.error();
    // A missing opener gives false, and the summary must then not be recorded as shown.
    if (*opened)
        m_parts.state.TraySummaryShown = true;
    return {};
}

values::Result<void> MainCommands::miPrint()
{
    const core::SiteRecord* site = currentSiteRecord();
    const std::string domain = site && m_parts.state.CurrentSite > 0 ? site->Domain : std::string();
    // Decides whether the title names a site. With the domain "example.org" the alerts are headed
    // "Alerts: example.org", without a current site just "Alerts". It affects the title alone; the
    // grid is handed over as it is.
    const bool one = site && m_parts.state.CurrentSite > 0;
    switch (m_parts.state.CurrentView) {
    case core::VIEW_VISITORS:
        m_host.printGrid(m_parts.grids.VsGrid, one ? "Current Visitors: " + domain : "Current Visitors");
        break;
    case core::VIEW_ALERTS:
        m_host.printGrid(m_parts.grids.logGrid, one ? "Alerts: " + domain : "Alerts");
        break;
    case core::VIEW_SPIDERS:
        m_host.printGrid(m_parts.grids.spiderGrid, one ? "Spiders:" + domain : "Spiders");
        break;
    default:
        break;  // the exceptions view is not printed
    }
    return {};
}

// --- windows ---

values::Result<void> MainCommands::miOptions() { return open("frmSettings"); }

values::Result<void> MainCommands::miAbout() { return open("frmAbout"); }

values::Result<void> MainCommands::miGroups()
{
    WindowValues values;
    // The key is set to an empty string on purpose. Left unset, the window would keep the key it
    // received last and open for that earlier visitor.
    values.VisitorKey = std::string();
    return open("frmGroup", values);
}

values::Result<void> MainCommands::miEmailView()
{
    WindowValues values;
    // Hands over the view now in front, so the window can follow what the user is looking at.
    values.MailViewCode = m_parts.state.CurrentView;
    return open("frmEmailView", values);
}

values::Result<void> MainCommands::miTopReferers() { return open("frmReferers"); }

values::Result<void> MainCommands::miTopDownloads() { return open("frmTopDownloads"); }

values::Result<void> MainCommands::miInstallService() { return open("frmService"); }

// --- help and web pages ---

values::Result<void> MainCommands::miHelp()
{
    std::string topic = "Welcome";
    core::ShowHelp(m_parts.opener, m_parts.programFolder, m_parts.state.ServiceMode, topic);
    return {};
}

values::Result<void> MainCommands::miConnect()
{
    (void)core::OpenURL(m_parts.opener, "", m_parts.branding.AppDomain);
    // The cast drops the outcome of OpenURL, so the dispatcher sees success even when no page
    // could be opened. miSupport and miUpdateCheck do the same.
    return {};
}

values::Result<void> MainCommands::miSupport()
{
    (void)core::OpenURL(m_parts.opener, m_parts.branding.AppSupportPage + "?buildno=" + m_parts.state.VersionText,
        m_parts.branding.AppDomain);
    return {};
}

values::Result<void> MainCommands::miUpdateCheck()
{
    (void)core::OpenURL(m_parts.opener, std::string(UPDATE_CHECK_PAGE) + "?buildno=" + m_parts.state.VersionText,
        m_parts.branding.AppDomain);
    return {};
}

// --- the service ---

values::Result<void> MainCommands::miStopService()
{
    // Outside service mode there is nothing to stop, so not even the question appears.
    if (!m_parts.state.ServiceMode)
        return {};
    const std::string question = "Are you sure you want to stop the " + m_parts.branding.AppTitle + " Service?";
    if (ask(question, platform::PromptButtons::YesNo, platform::PromptIcon::Question) != platform::PromptAnswer::Yes)
        return {};
    if (!m_stopService) {
        m_parts.log.WriteProgramLog("The service cannot be stopped from this version");
        return {};
    }
    // The window is not closed from here; the service's own stop event does what follows.
    m_stopService();
    return {};
}

values::Result<void> MainCommands::miRemoveService()
{
    if (!m_serviceInstalled || !m_removeService) {
        m_parts.log.WriteProgramLog("The service installer is not part of this version");
        return {};
    }
    // Nothing installed means nothing to do, and no box is shown.
    if (!m_serviceInstalled())
        return {};
    // An error leaves before the box below, so the success message appears only after a removal
    // that worked.
    if (values::Result<void> removed = m_removeService(); !removed)
        return removed.error();
    ask("The Service has been removed.", platform::PromptButtons::Ok, platform::PromptIcon::Information);
    return {};
}

values::Result<void> MainCommands::miExit()
{
    // A service is ended through miStopService, not by closing its window;
    // MainWindowModel::onCloseRequested likewise hides the window in this mode.
    if (m_parts.state.ServiceMode)
        return {};
    const std::string question = "Are you sure you want to close " + m_parts.branding.AppTitle + "?";
    // The question has been answered here, so the host is told to unload, which does not ask
    // again. An ordinary close request would put the same question a second time.
    if (ask(question, platform::PromptButtons::YesNo, platform::PromptIcon::Question) == platform::PromptAnswer::Yes)
        m_host.unload();
    return {};
}

// --- companion programs ---

values::Result<void> MainCommands::startCompanion(const char* program, const char* wizardName, bool closes)
{
    // The steps run in a fixed order: find the program, check the mode, get consent, write the
    // sites, start, close. A step that fails leaves all later ones undone, and a program that is
    // not there ends the command before any box appears.
    const std::optional<std::filesystem::path> file = findCompanion(m_parts.companionFolders, program);
    if (!file)
        return {};
    const std::string& title = m_parts.branding.AppTitle;
    if (closes) {
        // A program that needs the monitor closed cannot run beside the service, so the user is
        // told to stop the service first.
        if (m_parts.state.ServiceMode) {
            ask("You are running " + title + " as a Service. Stop the Service first and run the " + wizardName +
                    " from the Start menu.",
                platform::PromptButtons::Ok, platform::PromptIcon::Exclamation);
            return {};
        }
        const std::string question =
            "This option will close " + title + " and start the " + wizardName + ". Are you sure you want to do this?";
        if (ask(question, platform::PromptButtons::YesNoCancel, platform::PromptIcon::Question) !=
            platform::PromptAnswer::Yes)
            return {};
        // The utility works on the sites as they are now; without them written it must not run.
        if (values::Result<void> written = m_parts.writeSites(); !written)
            return written.error();
    } else if (m_parts.state.ServiceMode) {
        // A program that does not close the monitor is simply not started from a service, without
        // a message.
        return {};
    }
    // The start comes before the unload: if it fails, the window stays open and the error can
    // still be reported.
    if (values::Result<int> started = m_parts.launcher.start({file->string(), {}, {}, {}}); !started)
        return startError(file->string(), started.error());
    if (closes)
        m_host.unload();
    return {};
}

// True means the import program is running and the window is closing. A missing program, a refusal
// and a failed start all give false, so the caller can go on with the wizard in each case.
bool MainCommands::offerSiteImport()
{
    const std::optional<std::filesystem::path> file = findCompanion(m_parts.companionFolders, IMPORT_PROGRAM);
    if (!file)
        return false;
    const std::string& title = m_parts.branding.AppTitle;
    const std::string question = "Welcome To " + title + "!" + BREAK + BREAK +
        "Do you want to run the otSiteImport Wizard to import your web site settings into " + title +
        " automatically?" + BREAK + BREAK +
        "Note: If you don't run Apache or nginx on this computer or if you use another type of web server, "
        "choose No and you can setup your sites using the New Site Wizard";
    if (ask(question, platform::PromptButtons::YesNo, platform::PromptIcon::Question) != platform::PromptAnswer::Yes)
        return false;
    if (values::Result<int> started = m_parts.launcher.start({file->string(), {}, {}, {}}); !started) {
        // The bool result has no room for an error, so it is reported here and not left to a
        // caller as in startCompanion.
        m_parts.errors.ReportError("Form_Activate", false, startError(file->string(), started.error()));
        return false;
    }
    m_host.unload();
    return true;
}

values::Result<void> MainCommands::miOTDB() { return startCompanion(REBUILD_PROGRAM, "Database Wizard", true); }
// The wizard name is empty because it appears just in the boxes of the closing branch, which
// `false` skips.
values::Result<void> MainCommands::miDBView() { return startCompanion(VIEWER_PROGRAM, "", false); }
values::Result<void> MainCommands::miOTIIS() { return startCompanion(IMPORT_PROGRAM, "otSiteImport Wizard", true); }

}  // namespace ostrel::console
