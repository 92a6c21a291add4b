// SPDX-License-Identifier: GPL-3.0-or-later
// See MonitorApp.h.
#include "MonitorApp.h"

#include "console/mainwindow/ConsoleIcons.h"
#include "console/mainwindow/MainCommands.h"
#include "console/mainwindow/frmAbout.h"
#include "console/mainwindow/frmLog.h"
#include "console/mainwindow/frmTraySummary.h"
#include "console/nettools/NetworkTools.h"
#include "console/service/frmService.h"
#include "console/visitorwindows/VisitorWindows.h"
#include "core/SharedHelpers.h"
#include "core/registry/RegSettings.h"
#include "core/settings/SettingsIni.h"
#include "core/settings/SitesFile.h"
#include "dialogs/frmGroup.h"
#include "dialogs/frmKnownVisitor.h"
#include "dialogs/frmProperties.h"
#include "dialogs/frmSQLServerCheck.h"
#include "dialogs/frmSettings.h"
#include "dialogs/frmWizard.h"
#include "engine/DailyReport.h"
#include "engine/LiveGrids.h"
#include "engine/notify/frmEmail.h"
#include "engine/touch/frmTouch.h"
#include "platform/ServiceNotifier.h"
#include "uikit/ImageList.h"
#include "uikit/MessageBoxPrompter.h"
#include "values/FixedText.h"
#include "webaccess/interface/InterfaceBus.h"
#include "webaccess/mail/frmEmailView.h"
#include "webaccess/pages/VisitorList.h"
#include "webaccess/pages/WebPageSource.h"
#include "webaccess/server/ControllerCommands.h"
#include "webaccess/server/RequestHandler.h"
#include "webaccess/server/frmWebServer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>
#include <sys/socket.h>
#include <unistd.h>

namespace ostrel::console {

namespace {

// The window's place is kept in twips, as the settings have always held it.
constexpr int TWIPS_PER_PIXEL = 15;

// Carries signals from the handler into the event loop: writeSignalNumber writes end [1], and
// run() watches end [0] with a QSocketNotifier. It is global because a signal handler receives
// nothing but the signal's number. The value -1 means that no pair was made, and run() then sets
// up no notifier.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, possibly in the middle of an allocation or a log write, so it may call
// nothing but async-signal-safe functions such as write(). It passes on one byte, the signal's
// number; the logging, pausing and stopping happen later in onSignal, on the event loop.
void writeSignalNumber(int number)
{
    // The interrupted code may be between a failed call and its look at errno, so the value
    // write() leaves there must not reach it.
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

// The settings' paths are joined by plain text concatenation (DDFPath + "Temp/"), so a folder has
// to end in a slash. "/srv/data" becomes "/srv/data/", a path that has its slash stays as it is,
// and an empty text becomes "/".
std::string withSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

/// The registry's booleans are the texts "True" and "False".
bool regBool(const std::string& text, bool fallback)
{
    // Case does not matter, so "true" counts as well as "True". A text that is neither of the two
    // words, an empty one or "1" for example, gives the fallback.
    if (values::toUpper(text) == "TRUE")
        return true;
    if (values::toUpper(text) == "FALSE")
        return false;
    return fallback;
}

/// The event log's socket: the system's, unless OSTREL_SYSLOG_SOCKET names another (tests).
std::string syslogSocket()
{
    const char* path = std::getenv("OSTREL_SYSLOG_SOCKET");
    // A variable that is set but empty counts as not set.
    return path && *path ? path : platform::SyslogEventLog::DEFAULT_SOCKET;
}

// Names the monitor that holds the lock, from the process number Main writes into the lock file
// once it has the lock. The file can still be empty if the other copy has locked it but not yet
// written its number; the text is then "another process".
std::string lockHolder(const std::filesystem::path& lockFile)
{
    std::ifstream in(lockFile);
    std::string pid;
    std::getline(in, pid);
    return values::trim(pid).empty() ? std::string("another process") : "process " + std::string(values::trim(pid));
}

}  // namespace

std::string versionText(int major, int minor, int revision)
{
    return std::to_string(major) + "." + std::to_string(minor) + "." + values::zeroPadded(revision, 3);
}

// Seconds to add to UTC to get local time at the given moment: 7200 where the clock runs two hours
// ahead, negative west of Greenwich. If the time cannot be converted the result is 0, the same as
// for UTC.
int32_t GetTimeDifference(std::time_t at)
{
    struct tm local {};
    if (!localtime_r(&at, &local))
        return 0;
    // tm_gmtoff already holds the daylight-saving shift when it is in force.
    return int32_t(local.tm_gmtoff);
}

// Only prepares the two timers. Their handlers use m_schedule and m_service without a check, and
// both are made in loadConsole, so the timers must not be started before that; StartTimers does it
// there.
MonitorApp::MonitorApp(platform::Paths paths, std::vector<std::string> arguments, bool windowed)
    : m_paths(std::move(paths)), m_arguments(std::move(arguments)), m_windowed(windowed), m_store(m_paths),
      m_registry(m_store), m_eventLog("ostrel20", syslogSocket()), m_opener(m_launcher)
{
    m_timer1.setInterval(2000);
    m_timer2.setInterval(5000);
    connect(&m_timer1, &QTimer::timeout, this, [this] {
        // The scans of this tick run inside this call and turn the event loop as they go, so
        // signals, clicks and bus calls can arrive before it returns. That is why a shut-down
        // asked for meanwhile is looked at further down, after the call.
        m_schedule->Timer1_Timer();
        m_service->updateTray(m_visitors.CurrentVisitorCount());
        if (m_traySummary && m_state.TraySummaryShown)
            m_traySummary->Update();
        // A shut-down asked for during the tick's scan runs once the scan has stopped.
        if (m_scanning && m_scanning->host().stopRequested())
            EndSession();
    });
    connect(&m_timer2, &QTimer::timeout, this, [this] { m_schedule->Timer2_Timer(); });
}

MonitorApp::~MonitorApp() = default;

// Has to be called before run(), which attaches its notifier only if the socket pair exists. The
// pair is made before any handler is installed, so the handler never writes to a descriptor of -1.
// If the pair cannot be made, the signals keep their previous handling and the result is false.
bool MonitorApp::installSignalHandlers()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are restarted where the system allows it, so file and
    // socket code elsewhere sees fewer EINTR failures.
    action.sa_flags = SA_RESTART;
    bool installed = true;
    // sigaction stands to the left of &&, so the remaining signals are still installed after one
    // has failed; the other way round, the first failure would skip the rest.
    for (int number : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2})
        installed = ::sigaction(number, &action, nullptr) == 0 && installed;
    return installed;
}

// Returns m_exitCode when Main declines to start or the event loop ends normally, and 2 when the
// start-up throws or the loop ends with another code. The signal notifier is set up before Main,
// so that a box opened during the start-up, which runs a loop of its own, can be closed by a
// signal.
int MonitorApp::run()
{
    if (g_signalPipe[0] >= 0) {
        m_signals = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
        connect(m_signals, &QSocketNotifier::activated, this, &MonitorApp::onSignal);
    }
    try {
        // While this is set, requestEnd only notes the wish to stop, in m_stopAtStart, and does
        // not tear down parts that Main is still building.
        m_starting = true;
        const bool started = Main();
        m_starting = false;
        if (!started)
            return m_exitCode;
        // Queued, not called directly: QCoreApplication::exit has no effect before exec() runs, so
        // an end made here would be lost and the loop below would then run on.
        if (m_stopAtStart)
            QMetaObject::invokeMethod(this, &MonitorApp::requestEnd, Qt::QueuedConnection);
    } catch (const std::exception& error) {
        // A part that cannot be made (memory, a library refusing) ends the start-up with a trace.
        if (m_log) {
            // The log is made before the reporter in SetStartupProperties, so an exception between
            // the two finds a log but no reporter.
            if (m_errors)
                m_errors->ReportError("Main", false, values::Error{0, error.what()});
            m_log->WriteProgramLog("Failed to load. Check dependencies");
        }
        std::cerr << "Failed to load: " << error.what() << '\n';
        return 2;
    }
    return QCoreApplication::exec() == 0 ? m_exitCode : 2;
}

// The value is looked up under the branding's AppTitle, so m_branding must have been read first;
// SetStartupProperties does that before its first call. The same holds for saveReg.
std::string MonitorApp::regText(const char* section, const char* name, const char* fallback)
{
    return core::GetRegSetting(m_registry, m_branding.AppTitle, section, name, fallback).toString();
}

void MonitorApp::saveReg(const char* section, const char* name, const values::Variant& value)
{
    core::SaveRegSetting(m_registry, m_branding.AppTitle, section, name, value);
}

// The order of the steps matters: the branding gives the registry keys, the registry gives the
// data folder, the folder gives the program log, the log is needed by the error reporter, and both
// go to the readers of the robots cache and the settings. Moving a step up means using a part that
// is not there yet.
void MonitorApp::SetStartupProperties()
{
    m_state.VersionText = versionText(OSTREL_VERSION_MAJOR, OSTREL_VERSION_MINOR, OSTREL_VERSION_PATCH);
    m_state.UserSettingsName = core::USER_SETTINGS_NAME;
    m_programFolder = withSlash(std::string(values::trim(m_paths.programFolder.string())));
    m_branding = core::readBranding(m_registry);

    // A text that is no number gives 1, and a number outside the known views falls back to the
    // visitors view below, so a damaged setting cannot select a view that does not exist.
    m_state.CurrentView = int16_t(values::Variant(regText("Settings", "CurrentViewType", "1")).toLong().valueOr(1));
    if (m_state.CurrentView < core::VIEW_VISITORS || m_state.CurrentView > core::VIEW_EXCEPTIONS)
        m_state.CurrentView = core::VIEW_VISITORS;
    m_state.ShowVisitedPages = regBool(regText("Settings", "ShowVisitedPages", "True"), true);
    m_state.ShowTraceView = regBool(regText("Settings", "ShowTraceView", "True"), true);
    std::string data = regText("Settings", "DDFPath", "");
    // On a first start nothing is stored. The default, Data/ under the program folder, is then
    // written back, so the registry names the folder from that moment on.
    if (data.empty()) {
        data = m_programFolder.string() + "Data/";
        saveReg("Settings", "DDFPath", data);
    }
    m_settings.DDFPath = withSlash(std::string(values::trim(data)));
    // The result is kept, not reported at once, because the program log that would take the
    // message lives in this very folder and is not open yet.
    const values::Result<void> dataFolder = core::EnsureFolder(m_settings.DDFPath);
    (void)core::EnsureFolder(m_settings.DDFPath + "Temp/");
    (void)core::EnsureFolder(m_programFolder / "Images");

    m_state.Today = m_clock.now().dateOnly();
    m_log = std::make_unique<core::ProgramLog>(m_settings.DDFPath, m_clock);
    // A folder can exist and still refuse writes, hence the second test. If the folder could not
    // be made, access() is not called and errno means nothing, so the reason then comes from the
    // stored error.
    if (!dataFolder || ::access(m_settings.DDFPath.c_str(), W_OK) != 0)
        reportUnwritableDataFolder(dataFolder ? std::string(std::strerror(errno)) : dataFolder.error().message);
    // A first reporter with the unattended prompter, so that errors in the reads below can be
    // reported without a box. Main replaces it once it knows which prompter this run uses.
    m_errors = std::make_unique<core::ErrorReporter>(
        *m_log, m_unattended, static_cast<core::ConsoleEvents&>(*this), [this] { return m_state.ServiceMode; },
        m_branding.AppTitle);
    m_robots.ReadRobotsCache(m_settings.DDFPath, *m_log, *m_errors);
    m_systemTimeDifference = GetTimeDifference(std::time(nullptr));

    m_settings.EmailSubject = "Message From " + m_branding.AppTitle;
    m_settings.GMTBais = m_systemTimeDifference;
    // The built-in masks, and the search engines after them, go in before ReadSettingsINI, so that
    // whatever it stores there comes later and wins.
    for (size_t i = 0; i < core::BUILT_IN_DNS_MASKS.size(); ++i)
        m_settings.DNSMasks[i] = core::BUILT_IN_DNS_MASKS[i];
    m_lists.SearchEngines = core::builtInSearchEngines();

    m_passwords = std::make_unique<platform::PasswordProtection>(m_paths.machineStore);
    m_files = std::make_unique<core::SettingsFiles>(m_programFolder, m_branding.AppTitle, *m_passwords, *m_log);
    core::ReadSettingsINI(*m_files, m_settings, m_exTypes, m_lists);
    // The log was opened on the registry's folder. It is pointed at DDFPath again, as the path
    // stands after the settings have been read.
    m_log->setDataFolder(m_settings.DDFPath);
}

// Reports the cause and lets the start-up go on; whether the run can continue is decided by
// InitDatabase in Main. The flag set here makes Main name the folder in its failure message, not a
// log that could not be written.
void MonitorApp::reportUnwritableDataFolder(const std::string& reason)
{
    // The program log lives in that folder, so the cause goes where an admin looks instead.
    m_logUnwritable = true;
    const std::string text = "The data folder " + m_settings.DDFPath + " cannot be written (" + reason + "); " +
        core::ProgramLog::FILE_NAME + " cannot be kept there";
    std::cerr << text << '\n';
    m_eventLog.write(text, platform::EventLevel::Error);
}

// Builds the whole monitor. False means that this copy must end, with m_exitCode set to 1 and the
// cause on stderr. The lock comes before the sites and tables are opened, so a second copy leaves
// before it touches them; the database comes before loadConsole, whose parts hold references to
// it.
bool MonitorApp::Main()
{
    std::string line;
    for (const std::string& argument : m_arguments)
        line += (line.empty() ? "" : " ") + argument;
    // An empty command line stands for a start as a service, any text for a start by hand. The
    // difference decides below whether questions go to a person and whether the service flag is
    // checked.
    m_state.CommandLine = values::toUpper(values::trim(line));
    SetStartupProperties();

    const bool interactive = !m_state.CommandLine.empty();
    // With a screen the boxes are made in any case, for use by the window and its commands. They
    // become the general prompter only if there is a command line too; otherwise m_prompter stays
    // as it was.
    if (m_windowed)
        m_boxes = std::make_unique<uikit::MessageBoxPrompter>();
    if (m_boxes && interactive)
        m_prompter = m_boxes.get();
    platform::Prompter& prompter = *m_prompter;
    // Replaces the start-up reporter by one with the prompter just chosen. This has to happen
    // before the email, database and console parts are built, because they are handed *m_errors
    // and would otherwise refer to the destroyed one.
    m_errors = std::make_unique<core::ErrorReporter>(
        *m_log, prompter, static_cast<core::ConsoleEvents&>(*this), [this] { return m_state.ServiceMode; },
        m_branding.AppTitle);

    // One monitor per data folder: a second one would scan the same logs into the same tables.
    const std::filesystem::path lockFile =
        std::filesystem::path(m_settings.DDFPath) / platform::FileLock::MONITOR_LOCK_FILE;
    // There are three outcomes. An error means that locking did not work, and the monitor goes on
    // without a lock; a result holding nothing means that another process has the lock, and this
    // copy ends; a result holding a lock is kept.
    auto lock = platform::FileLock::tryAcquire(lockFile);
    if (lock && !lock->has_value()) {
        const std::string text = "Another " + m_branding.AppTitle + " monitor (" + lockHolder(lockFile) +
            ") is already running on the data folder " + m_settings.DDFPath + "; this copy ends";
        m_log->WriteProgramLog(text);
        std::cerr << text << '\n';
        m_exitCode = 1;
        return false;
    }
    if (lock) {
        // Held in a member so that the lock lasts as long as the application object; a local one
        // would be given up when Main returns.
        m_lock = std::move(*lock.value());
        // Written only after the lock is won, so a copy that loses cannot overwrite the holder's
        // number. The losing copy reads this line through lockHolder.
        std::ofstream(lockFile, std::ios::trunc) << ::getpid() << '\n';
    } else {
        m_log->WriteProgramLog("Running without the single-monitor lock: " + lock.error().message);
    }

    // The flag lives in the registry and EndSession clears it, so it can be left at "True" by a
    // service that did not end through there; the text therefore explains how to clear it. A start
    // without a command line skips the test, so a left-over flag does not keep the service itself
    // from starting.
    if (interactive && regBool(regText("Settings", "ServiceRunning", "False"), false)) {
        const std::string& title = m_branding.AppTitle;
        prompter.show({title,
            title + " is currently running as a service.  Stop the service before running " + title +
                " as an application. \r\n\r\nIf the service is not running, please Start and Stop the " + title +
                " service to clear the service running flag.",
            platform::PromptButtons::Ok, platform::PromptIcon::Information});
        std::cerr << title << " is running as a service; this copy ends\n";
        m_exitCode = 1;
        return false;
    }

    m_log->WriteProgramLog(m_branding.AppTitle + " " + m_state.VersionText + " Program Log - ", true);
    m_log->WriteProgramLog("Program started - " + m_clock.now().toIsoString(), true);
    // Not being able to read the sites is reported but does not end the start-up.
    if (auto read = core::ReadINI(*m_files, m_sites); !read)
        m_errors->ReportError("Main", false, read.error());

    // Made before the database, which is handed *m_email in its context.
    m_email = std::make_unique<engine::frmEmail>(m_settings, m_sites, m_state, *m_log, *m_errors, m_clock);
    m_database = std::make_unique<core::VisitDatabase>(
        core::VisitDatabaseContext{m_settings, m_sites, m_state, *m_log, m_registry, m_branding, m_visitors, m_exTypes,
            m_counters, m_grids, *m_errors, m_clock, *m_email, m_eventLog, m_launcher, m_opener});
    if (!m_database->InitDatabase()) {
        m_log->WriteProgramLog("Could not open database in: " + m_settings.DDFPath + " Aborting");
        m_database.reset();
        std::cerr << "Failed To Open Database in " << m_settings.DDFPath;
        // If the data folder refused writes there is no log to point to, so the hint names the
        // folder's state in that case.
        if (m_logUnwritable)
            std::cerr << " - the folder cannot be written\n";
        else
            std::cerr << " - please check " << m_log->filePath().string() << '\n';
        if (interactive)
            prompter.show({m_branding.AppTitle,
                "Failed To Open Database in " + m_settings.DDFPath + "\r\n\r\nPlease check QVM.LOG. Aborting",
                platform::PromptButtons::Ok, platform::PromptIcon::Critical});
        m_exitCode = 1;
        return false;
    }
    m_log->WriteProgramLog("Database opened in " + m_settings.DDFPath);
    // Needs the sites read and the database open, and is loaded before loadConsole builds the scan
    // engine that works with it.
    m_checkpoint = std::make_unique<core::ScanCheckpoint>(m_sites, *m_database, *m_log, m_settings.DDFPath);
    (void)m_checkpoint->load();
    // A site that scans today reads its day again (or has nothing of it to read again).
    m_robots.setAsideDay(m_settings.DDFPath, m_state.Today, *m_log, [this](std::string_view name) {
        // The callback is given a site's name, not its number, so the site is searched for. It
        // answers true for a site that is neither paused nor deleted; an unknown name gives false.
        for (const core::SiteRecord& site : m_sites.Sites)
            if (site.Name == name)
                return !site.Paused && !site.Deleted;
        return false;
    });
    loadConsole();
    // Comes after loadConsole because m_service is made there, and because the monitor should be
    // at work before it is announced as started or ready.
    if (ServiceMode::startedByServiceManager(m_arguments))
        m_service->SvcIt_Start();
    else
        m_service->notifyReady();
    return true;
}

// Builds the console in order of dependence: the live grids, then the scan engine and its
// schedule, the service part, the dialogs, the window if there is a screen, and the web parts
// last. The callbacks capture this and look at the members when they are called, which lets them
// name parts made later; parts passed as *m_something must already exist.
void MonitorApp::loadConsole()
{
    // The live grids write through m_relay and not to the window, so they can be made before it
    // and also work in a run without one. The relay gets the window as its target further down.
    m_live = std::make_unique<engine::LiveGrids>(
        m_grids, m_visitors, m_sites, m_exTypes, m_counters, m_state, m_relay, *m_errors);
    m_thresholds = std::make_unique<engine::ThresholdExceptions>(
        m_sites, m_exTypes, m_clock,
        [this](int32_t site, int16_t number, values::Date time, std::optional<values::Variant> value,
            std::string_view address, int32_t visitNo) {
            return m_database->AddException(site, number, time, std::move(value), address, visitNo);
        },
        *m_errors);
    buildScanning();
    m_schedule = std::make_unique<ScanSchedule>(m_sites, m_state, m_clock,
        ScanScheduleSteps{
            [this](int32_t site) { m_scanning->scanSite(site); },
            [this](int32_t site) { m_thresholds->CheckExceptions(site); },
            [this] { m_database->UpdateDaySummaries(); },
            [this] {
                // The steps for a new day: the counters and the scan engine start over, and the
                // rows of the log, spider and exception grids go. The trace grid is not cleared
                // here.
                m_counters.startDay();
                m_scanning->newDay();
                m_grids.logGrid.clearRows();
                m_grids.spiderGrid.clearRows();
                m_grids.exGrid.clearRows();
            },
            [this] { m_scanning->idleSweep(); },
            [this](const char* text) {
                if (m_window)
                    m_window->ShowScanStatus(text);
            },
            [this] { engine::SendDailyReports(*m_reports); },
            [this](int32_t site) { m_live->UpdatePausedCaptions(site); },
            [this] { m_live->UpdateCounters(0); },
            [this] { return m_scanning->readOnWhenRoom(); },
        });
    m_reports = std::make_unique<engine::DailyReportParts>(engine::DailyReportParts{m_state, m_grids, *m_live, m_sites,
        m_settings, *m_email, *m_errors, *m_log, m_programFolder, m_branding.AppTitle});
    m_touch = std::make_unique<engine::frmTouch>(m_sites, m_clock, *m_log,
        [this](int32_t site, int16_t number, values::Date time, std::optional<values::Variant> value,
            std::string_view address, int32_t visitNo) {
            return m_database->AddException(site, number, time, std::move(value), address, visitNo);
        });
    // ServiceMode gets the flag's writer and the timer switch as callbacks, so it can pause or
    // mark the service without knowing the registry or the timers.
    m_service = std::make_unique<ServiceMode>(ServiceModeParts{m_state, *m_log, *this, *m_errors, m_branding.AppTitle,
        [this](const char* value) { saveReg("Settings", "ServiceRunning", value); },
        [this](bool on) { switchTimers(on); }});
    m_schedule->archiveDaily(m_settings, [this] { startArchiver(); });
    m_schedule->prepareSites();
    m_thresholds->RefreshexceptionConstants();
    if (m_sites.SiteCount() > 0) {
        // Site numbers start at 1, and 0 is allowed for no particular site. The list may have
        // shrunk since the number was saved: a stored 5 with three sites left becomes 0.
        m_state.CurrentSite = int32_t(values::Variant(regText("Settings", "CurrentLogFile", "1")).toLong().valueOr(1));
        if (m_state.CurrentSite < 0 || m_state.CurrentSite > m_sites.SiteCount())
            m_state.CurrentSite = 0;
    }

    m_state.TraySummaryVisible =
        regBool(core::GetSetting(m_registry, m_state.UserSettingsName, "TraySummary", "Visible", "True"), true);
    buildDialogs();
    if (m_windowed) {
        m_images = std::make_unique<uikit::ImageList>(uikit::ImageList::builtIn());
        addConsolePictures(*m_images);
        m_window = std::make_unique<frmLog>(frmLogParts{m_state, m_sites, m_exTypes, m_grids, *m_live, *m_boxes, *m_log,
            *m_images, m_branding.AppTitle, m_programFolder, m_state.VersionText, &m_visitors});
        // From here on the relay, the scan host and the message boxes know the window. Without a
        // screen these calls are skipped, and the parts have to manage without it.
        m_relay.setTarget(m_window.get());
        m_scanning->host().setWindow(m_window.get());
        m_boxes->setParent(m_window.get());
        // Turns a stored measure from twips into pixels by whole-number division: the defaults
        // 10500 by 6240 become 700 by 416 pixels, and a top of 500 becomes 33. A text that is no
        // number gives 0.
        const auto form = [this](const char* name, const char* fallback) {
            return int(values::Variant(regText("Form", name, fallback)).toLong().valueOr(0)) / TWIPS_PER_PIXEL;
        };
        m_window->setGeometry(
            form("FormLeft", "300"), form("FormTop", "500"), form("FormWidth", "10500"), form("FormHeight", "6240"));
        m_window->load();
        // Asking again with an empty fallback shows whether a width was ever saved. EndSession
        // saves it, so on a first start the answer is empty and the window is fitted to the
        // screen, replacing the defaults set above.
        if (regText("Form", "FormWidth", "").empty()) {
            if (const QScreen* screen = QGuiApplication::primaryScreen())
                m_window->sizeForFirstStart(screen->availableGeometry());
        }
        // Goes to requestEnd, not to EndSession, because the user can close the window while a
        // scan is turning the event loop.
        connect(m_window.get(), &frmLog::closeConfirmed, this, &MonitorApp::requestEnd);
        connect(m_window.get(), &frmLog::hiddenToTray, m_service.get(), &ServiceMode::windowHidden);
        // The tray is brought up to date at once; otherwise it would show its old state until the
        // next tick, up to two seconds later.
        connect(m_window.get(), &frmLog::sentToTray, this, [this] {
            m_service->windowHidden();
            m_service->updateTray(m_visitors.CurrentVisitorCount());
        });
        m_service->setWindow(m_window.get());
        buildCommands();
        connect(m_email.get(), &engine::frmEmail::pendingEmailChanged, this, [this](bool visible, const QString& text) {
            m_window->bands().setCaption("miEmail", text.toStdString(), "BandStat");
            m_window->bands().setVisible("miEmail", visible);
        });
    }
    // The timers' handlers use the schedule, the service part, the email and the touch parts, all
    // of which exist by now.
    StartTimers();
    buildPages();
    startInterfaceBus();
    // No reverse look-up is pending at start.
    m_relay.setPendingDnsText(engine::ReverseDNS::pendingText(0));
    m_live->UpdateCounters(0);
    if (m_window) {
        m_window->ShowScanStatus("");
        m_window->show();
        // Put off until the event loop turns, so that the question about importing sites, or the
        // wizard, does not hold up the rest of the start-up.
        QTimer::singleShot(0, this, &MonitorApp::offerWizard);
    }
    loadWebServer();
}

// Makes the source of the web pages from the context, which it refers to and which is therefore
// kept in a member. Must run before startInterfaceBus and loadWebServer, as both use m_pages. The
// log extractor goes to the commands, and those exist only in a run with a window.
void MonitorApp::buildPages()
{
    m_pageContext = std::make_unique<webaccess::PageContext>(webaccess::PageContext{m_settings, m_branding, m_sites,
        m_visitors, m_grids, m_state, m_database.get(), m_countries.get(), m_clock, m_programFolder, m_errors.get()});
    m_pages = std::make_unique<webaccess::WebPageSource>(*m_pageContext);
    if (m_commands) {
        m_commands->setLogExtractor([this](std::string_view visitorKey) -> values::Result<std::string> {
            return webaccess::ExtractLogEntriesToFile(
                m_sites, m_visitors, m_settings.DDFPath, visitorKey, 0, m_errors.get());
        });
    }
}

void MonitorApp::buildDialogs()
{
    // The window's dialogs ask through real boxes even if the general prompter is another one
    // because the command line was empty. The cast gives both branches of the conditional the same
    // type.
    platform::Prompter& boxes = m_windowed && m_boxes ? static_cast<platform::Prompter&>(*m_boxes) : *m_prompter;
    m_dialogParts = std::make_unique<dialogs::DialogParts>(dialogs::DialogParts{m_sites, m_state, boxes, *m_errors,
        m_clock, m_branding, m_programFolder, [this] { return core::WriteINI(*m_files, m_sites); },
        [this](std::string_view address) { return m_database->LookupDNS(address, 0); },
        [this] { m_touch->TouchTimer().start(); }, [this] { m_thresholds->RefreshexceptionConstants(); },
        [this] {
            // Called after a dialog has changed the sites. Without a window there is nothing to
            // redraw, and the call does nothing.
            if (m_window) {
                m_window->SetToolBar();
                m_window->SelectCurrentSite();
                m_window->FillAlertSelector();
            }
        },
        m_settings.WebAccessControl,
        [this](const std::string& topic) {
            std::string page = topic;
            core::ShowHelp(m_opener, m_programFolder, m_state.ServiceMode, page);
        }});
    m_sqlCheck = std::make_unique<dialogs::frmSQLServerCheck>(dialogs::SqlCheckParts{m_settings, m_clock, *m_errors,
        [this] { return std::filesystem::path(m_settings.DDFPath); },
        [this](int16_t number, const std::string& server) {
            (void)m_database->AddException(0, number, m_clock.now(), values::Variant(server), "", 0);
        },
        [this](bool shown) {
            if (m_window)
                m_window->bands().setVisible("miSQLError", shown);
        }});
}

void MonitorApp::openOptions()
{
    // One options window: asking again shows the open one.
    if (!m_options) {
        m_options = new dialogs::frmSettings(
            dialogs::OptionsParts{*m_dialogParts, *m_files, m_settings, m_exTypes, m_lists.SearchEngines,
                m_systemTimeDifference, [this](const std::string& folder) { saveReg("Settings", "DDFPath", folder); },
                [this](bool on) { m_sqlCheck->setTimerEnabled(on); },
                [this](const std::filesystem::path& file) { return m_opener.openLocalFile(file); },
                [this](dialogs::frmSQLServerCheck::Done done) { m_sqlCheck->SQLLogin(std::move(done)); }},
            dialogs::qtChoosers(), m_window.get());
        // The dialog parts hold their own copy of this setting, taken in buildDialogs. Without the
        // refresh, dialogs opened after a save would go on working with the old value.
        connect(m_options, &dialogs::frmSettings::saved, this,
            [this] { m_dialogParts->webAccessControl = m_settings.WebAccessControl; });
        m_options->setModal(false);
    }
    m_options->show();
    m_options->raise();
    m_options->activateWindow();
}

// Runs its offer once per session. Activated is set before any question is asked, so a second call
// while a box is open returns at once. A run without a window has no commands and leaves here too.
void MonitorApp::offerWizard()
{
    if (m_state.Activated || !m_commands)
        return;
    m_state.Activated = true;
    // The conditions are tried from left to right, so the import is offered only if there are no
    // sites and this is no service. If that offer returns false, the command for adding a site is
    // started instead.
    if (m_sites.SiteCount() == 0 && !m_state.ServiceMode && !m_commands->offerSiteImport())
        m_commands->ActiveBar_ToolClick("miAdd");
}

void MonitorApp::loadWebServer()
{
    m_requests = std::make_unique<webaccess::RequestHandler>(webaccess::RequestHandlerParts{m_settings, m_sites,
        *m_pages, m_clock, *m_log, *m_errors, m_programFolder, m_branding.AppTitle,
        [this](std::string_view to, std::string_view text) { m_email->sndEmailTo(to, text, "", false); }});
    // The controller's commands act on the running monitor. It counts as paused when Timer1 is not
    // active, which is how switchTimers leaves it. Showing and hiding the window do nothing in a
    // run without one.
    m_controller = std::make_unique<webaccess::ControllerCommands>(
        webaccess::ControllerParts{m_sites, [this] { return !m_timer1.isActive(); },
            [this] {
                if (m_window) {
                    m_window->show();
                    m_window->raise();
                }
            },
            [this] {
                if (m_window)
                    m_window->hide();
            },
            [this] { m_service->SvcIt_Pause(); }, [this] { m_service->SvcIt_Continue(); },
            [this] {
                // Uses requestEnd because the command may arrive during a scan's turn of the event
                // loop, when the session must not be taken down yet.
                m_log->WriteProgramLog("Shut-down requested by the service controller");
                requestEnd();
            }});
    m_web = std::make_unique<webaccess::frmWebServer>(
        webaccess::WebServerParts{m_settings, *m_log, *m_prompter, [this] { return m_state.ServiceMode; },
            m_branding.AppTitle, [this] { return !m_timer1.isActive(); }},
        *m_requests, *m_controller);
    // Tested before the cast to 16 bits, which would wrap round: 70000 would quietly become port
    // 4464. The server object exists even if it does not listen.
    if (m_settings.WebAccessPort < 1 || m_settings.WebAccessPort > 65535) {
        m_log->WriteProgramLog("IPDaemon error: WebAccessPort " + std::to_string(m_settings.WebAccessPort) +
            " is no TCP port; not listening");
        return;
    }
    m_web->StartListening(quint16(m_settings.WebAccessPort));
}

// Needs the live grids, the database and the checkpoint, which are passed by dereferencing their
// pointers; loadConsole therefore calls it after m_live is made. The last two callbacks take the
// scan's progress to the window or, without one, to the console output.
void MonitorApp::buildScanning()
{
    m_countries = std::make_unique<core::CountryNames>(m_lists.Countries);
    m_scanning = std::make_unique<ScanEngine>(
        ScanEngineParts{m_settings, m_sites, m_state, m_visitors, m_counters, m_grids, *m_database, *m_checkpoint,
            *m_countries, *m_live, m_relay, m_events, m_robots, *m_email, m_sounds, m_launcher, m_opener, *m_prompter,
            m_clock, *m_log, *m_errors, *this, m_programFolder, m_branding.AppTitle, m_systemTimeDifference,
            [this](std::string_view text) {
                if (m_window)
                    m_window->ShowScanStatus(text);
            },
            [this](int32_t site, int64_t lines) { printScanSummary(site, lines); }});
}

void MonitorApp::printScanSummary(int32_t site, int64_t lines)
{
    // Without a window, a copy started by hand shows it is at work; a service (no command line)
    // keeps its journal for what matters, and a scan that read nothing is no news.
    if (m_window || m_state.CommandLine.empty() || lines <= 0 || site < 1 || site > m_sites.SiteCount())
        return;
    const core::SiteRecord& record = m_sites.site(site);
    // std::endl flushes each line, so it appears at once even if the output goes to a pipe or a
    // file.
    std::cout << m_clock.now().toTimeText() << ' ' << record.Name << ": " << lines << " lines read, "
              << record.CurrentVisitors << " visitors now" << std::endl;
}

std::vector<std::filesystem::path> MonitorApp::companionFolders() const
{
    // Beside the monitor when installed; the program folder as the original kept them.
    return {std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()), m_programFolder};
}

// Called only in a run with a window, after m_images, m_dialogParts and m_service exist. Each
// opener is registered under a window name and runs when a command asks for that name, so it reads
// the members as they are at that moment.
void MonitorApp::buildCommands()
{
    // The user clicked in the window: the questions are the user's to answer, whatever the
    // command line said (unattended answers would delete a site or end the monitor unasked).
    m_commands = std::make_unique<MainCommands>(
        MainCommandsParts{m_state, m_sites, m_grids, *m_boxes, m_launcher, m_opener, m_clock, *m_log, *m_errors,
            m_branding, m_programFolder, companionFolders(), [this] { return m_visitors.CurrentVisitorCount(); },
            [this] { return core::WriteINI(*m_files, m_sites); },
            [this](std::string_view address) { return m_database->LookupDNS(address, 0); }},
        *m_window);
    m_commands->setServiceStop([this] { requestEnd(); });
    m_commands->setWindowOpener("frmTraySummary", [this](const WindowValues&) -> values::Result<void> {
        openTraySummary();
        return {};
    });
    m_commands->setWindowOpener("frmAbout", [this](const WindowValues&) -> values::Result<void> {
        if (!m_about) {
            // getenv returns null if PATH is not set, so an empty text is passed in that case.
            const char* path = std::getenv("PATH");
            m_about = new frmAbout(
                AboutParts{m_branding.AppTitle, OSTREL_VERSION_MAJOR, OSTREL_VERSION_MINOR, OSTREL_VERSION_PATCH,
                    m_systemTimeDifference, m_launcher, findSystemInfoProgram(path ? path : "")},
                m_window.get());
        }
        m_about->show();
        m_about->raise();
        m_about->activateWindow();
        return {};
    });
    wireNetworkTools();
    m_commands->setWindowOpener("frmWizard", [this](const WindowValues&) -> values::Result<void> {
        // Unlike the About window, a new wizard is made for each request. It is not kept in a
        // member; the main window is its parent and so owns it.
        auto* wizard = new dialogs::frmWizard(*m_dialogParts, m_ftpProbe, dialogs::qtChoosers(), m_window.get());
        wizard->setModal(false);
        wizard->show();
        return {};
    });
    m_commands->setWindowOpener("frmProperties", [this](const WindowValues& given) -> values::Result<void> {
        // The caller may name a site; otherwise the current one is used. The current site can be
        // 0, so the range is checked before the dialog is made: with three sites, 0 and 4 give an
        // error and 1 to 3 open the dialog.
        const int32_t site = given.SiteNumber.value_or(m_state.CurrentSite);
        if (site < 1 || site > m_sites.SiteCount())
            return values::subscriptError();
        auto* dialog = new dialogs::frmProperties(
            *m_dialogParts, m_lists.SearchEngines, dialogs::qtChoosers(), site, m_window.get());
        // Modeless: the tree follows the save, not the opening.
        connect(dialog, &dialogs::frmProperties::saved, this, [this] { m_dialogParts->siteTreeChanged(); });
        dialog->setModal(false);
        dialog->show();
        return {};
    });
    m_commands->setWindowOpener("frmSettings", [this](const WindowValues&) -> values::Result<void> {
        openOptions();
        return {};
    });
    m_visitorWindows =
        std::make_unique<VisitorWindows>(VisitorWindowsParts{{*m_database, m_sites, [this] { return m_state.Today; }},
            *m_countries, *m_images, m_opener, *m_prompter, *m_errors,
            [this](int16_t code, const core::Grid& grid, const std::string& caption, QWidget* owner) {
                // A window with no view for this code gives an empty result, and then no mail
                // window opens.
                if (auto view = webaccess::visitorWindowView(code, grid, caption))
                    webaccess::frmEmailView::open(
                        webaccess::EmailViewParts{m_settings, m_sites, m_registry, m_state.UserSettingsName,
                            m_branding.AppTitle, m_lastMailedAddress, m_programFolder, *m_email, *m_errors},
                        std::move(*view), *m_prompter, owner);
            },
            [this] { return m_state.CurrentSite; }, m_branding.AppTitle, m_window.get()});
    m_visitorWindows->registerWith(*m_commands);
    openVisitorDialogs();
    m_commands->setWindowOpener("frmEmailView", [this](const WindowValues& given) -> values::Result<void> {
        openEmailView(given.MailViewCode.value_or(m_state.CurrentView));
        return {};
    });
    connect(m_service.get(), &ServiceMode::traySummaryRequested, this, [this] { openTraySummary(); });
    // The summary stands in for the main window, so it is hidden, not destroyed, when that window
    // comes back; openTraySummary can show it again.
    connect(m_service.get(), &ServiceMode::windowRestored, this, [this] {
        if (m_traySummary)
            m_traySummary->hide();
    });
    // Comes last, so that the window receives the commands with their openers already registered.
    m_window->setCommands(*m_commands);
}

void MonitorApp::wireNetworkTools()
{
    m_networkTools = std::make_unique<NetworkTools>(
        NetworkToolParts{[this](std::string_view address) { return m_database->LookupDNS(address, 0); },
            [this] { return m_settings.ReverseDNS; }, *m_prompter, *m_images});
    m_commands->setWindowOpener("frmWhoIs", [this](const WindowValues& values) -> values::Result<void> {
        // The host is optional, as the command can be chosen with none at hand; the tool then gets
        // an empty text. The visitor key of the two tools below is treated alike.
        m_networkTools->showWhois(values.LookupHost.value_or(""));
        return {};
    });
    m_commands->setWindowOpener("frmTracert", [this](const WindowValues& values) -> values::Result<void> {
        m_networkTools->showTracert(values.VisitorKey.value_or(""));
        return {};
    });
    m_commands->setWindowOpener("frmPing", [this](const WindowValues& values) -> values::Result<void> {
        m_networkTools->showPing(values.VisitorKey.value_or(""));
        return {};
    });
    m_commands->setWindowOpener("frmService", [this](const WindowValues&) -> values::Result<void> {
        // The installer, the install object and the dialog all live on the stack. That works
        // because exec() returns only when the dialog is closed; with show() they would be gone
        // while it is still on the screen.
        ServiceInstaller installer;
        ServiceInstall install(
            ServiceInstallParts{installer, *m_prompter, m_branding, [this] { return m_state.ServiceMode; },
                QCoreApplication::applicationFilePath().toStdString(), m_programFolder.string(), localAccountGroup});
        frmService dialog(install, m_window.get());
        dialog.exec();
        return {};
    });
    m_commands->setServiceRemoval(
        [] { return ServiceInstaller().installed(); }, [] { return ServiceInstaller().remove(); });
}

// The window is made on first use and then kept until EndSession. Its lines are rebuilt before it
// is shown, so that it does not appear with old numbers, and TraySummaryShown makes the Timer1
// handler refresh it from then on. It needs m_images, which exists only in a run with a window.
void MonitorApp::openTraySummary()
{
    if (!m_traySummary)
        m_traySummary = std::make_unique<frmTraySummary>(
            TraySummaryParts{m_sites, m_state, m_registry, *m_images, m_programFolder});
    m_traySummary->Update();
    m_traySummary->show();
    m_state.TraySummaryShown = true;
}

void MonitorApp::startArchiver()
{
    // The archiver is optional: if the program is not found nothing happens, whereas a program
    // that is found but does not start leaves a line in the log.
    const std::optional<std::filesystem::path> program = findCompanion(companionFolders(), "OTArchive");
    if (!program)
        return;
    if (auto started = m_launcher.start({program->string(), {"AUTO"}, {}, {}}); !started)
        m_log->WriteProgramLog(
            "The archiver " + program->string() + " could not be started: " + started.error().message);
}

// Needs m_pages, so it runs after buildPages. The result of start() is dropped on purpose: the
// monitor carries on without the bus.
void MonitorApp::startInterfaceBus()
{
    m_interface = std::make_unique<webaccess::Interface>(m_sites, &m_pages->pages());
    m_bus = std::make_unique<webaccess::InterfaceBus>(*m_interface, m_events, *m_log);
    // A service has no desktop session; its callers come over the system bus under its policy.
    (void)m_bus->start(ServiceMode::startedByServiceManager(m_arguments) ? webaccess::InterfaceBus::Bus::System
                                                                         : webaccess::InterfaceBus::Bus::Session);
}

// Opens nothing if there is no window, or if the code has no view that can be mailed.
// m_lastMailedAddress is also handed to the mail windows opened from the visitor windows, so they
// share the one member.
void MonitorApp::openEmailView(int16_t code)
{
    if (!m_window)
        return;
    std::optional<webaccess::MailedView> view = webaccess::mainWindowView(code, m_grids, m_live->countersCaption(0));
    if (!view)
        return;
    webaccess::frmEmailView::open(webaccess::EmailViewParts{m_settings, m_sites, m_registry, m_state.UserSettingsName,
                                      m_branding.AppTitle, m_lastMailedAddress, m_programFolder, *m_email, *m_errors},
        std::move(*view), *m_prompter, m_window.get());
}

void MonitorApp::openVisitorDialogs()
{
    // One window each; asking again while it is open brings it to the front without a new load.
    m_commands->setWindowOpener("frmKnownVisitor", [this](const WindowValues& given) -> values::Result<void> {
        // The visitor key is used only when the window is made. A request with another key while
        // m_knownVisitor is set shows the existing window with its first visitor.
        if (!m_knownVisitor)
            m_knownVisitor = new dialogs::frmKnownVisitor(
                dialogs::KnownVisitorParts{
                    [this](std::string_view address) { return m_database->LookupDNS(address, 0); },
                    [this](std::string_view address) { return m_database->GetFriendlyName(address); },
                    [this](std::string_view address, std::string_view name) {
                        m_database->ChangeFriendlyName(address, name);
                    },
                    m_visitors, [this](int32_t visitor) { m_live->UpdateGrid(visitor); }},
                given.VisitorKey.value_or(""), m_window.get());
        m_knownVisitor->show();
        m_knownVisitor->raise();
        m_knownVisitor->activateWindow();
        return {};
    });
    m_commands->setWindowOpener("frmGroup", [this](const WindowValues& given) -> values::Result<void> {
        if (!m_groups) {
            platform::Prompter& boxes =
                m_windowed && m_boxes ? static_cast<platform::Prompter&>(*m_boxes) : *m_prompter;
            m_groups =
                new dialogs::frmGroup(dialogs::DnsGroupsParts{m_settings, m_visitors, boxes, *m_errors, m_branding,
                                          [this] { return core::WriteSettingsINI(*m_files, m_settings, m_exTypes); },
                                          m_dialogParts->showHelp, m_state.ServiceMode},
                    given.VisitorKey, m_window.get());
        }
        m_groups->show();
        m_groups->raise();
        m_groups->activateWindow();
        return {};
    });
}

void MonitorApp::StartTimers()
{
    m_timer1.start();
    m_timer2.start();
    m_email->SendTimer().start(engine::frmEmail::SEND_TIMER_MS);
    // The touch timer runs only if at least one site wants it. If the first such site is added
    // later, the callback in the dialog parts starts it.
    if (std::any_of(m_sites.Sites.begin(), m_sites.Sites.end(), [](const core::SiteRecord& s) { return s.Touch; }))
        m_touch->TouchTimer().start();
    if (m_settings.SQLServer)
        m_sqlCheck->setTimerEnabled(true);
}

// Stops or restarts the timed work for ServiceMode. start() without an argument keeps the interval
// a timer already has, so the email timer goes on with the value StartTimers gave it. An inactive
// Timer1 is also what the web parts read as paused.
void MonitorApp::switchTimers(bool on)
{
    for (QTimer* timer : {&m_timer1, &m_timer2, &m_email->SendTimer(), &m_touch->TouchTimer()})
        on ? timer->start() : timer->stop();
    // The SQL Server check has its own switch and follows the same condition as in StartTimers, so
    // continuing does not turn it on where it is not configured.
    if (m_settings.SQLServer)
        m_sqlCheck->setTimerEnabled(on);
}

// Runs on the event loop for the bytes the handler wrote. SIGUSR1 pauses, SIGUSR2 continues, and
// the other two signals installed, SIGTERM and SIGINT, ask for the end.
void MonitorApp::onSignal()
{
    // Several signals may have gathered, one byte each. If there are more than sixteen, the
    // notifier fires again for the rest.
    char bytes[16];
    const ssize_t got = ::read(g_signalPipe[0], bytes, sizeof bytes);
    // A failed read gives -1 and the loop does not run. Once the session has ended, the remaining
    // bytes are dropped, so a second stop or a late pause has no effect.
    for (ssize_t i = 0; i < got && !m_state.ShutdownStarted; ++i) {
        const bool stop = bytes[i] != SIGUSR1 && bytes[i] != SIGUSR2;
        if (stop) {
            if (m_log)
                m_log->WriteProgramLog("Shut-down requested by a signal");
            // A box waits for its answer in a loop of its own; the stop does not wait for the user.
            if (m_boxes)
                m_boxes->closeAll();
        }
        if (!m_service) {
            // Still starting (a box of the start-up is open): the start-up ends the session
            // once it is through; there are no timers yet to pause.
            m_stopAtStart = m_stopAtStart || stop;
            // A pause or continue that arrives this early is dropped; only a stop is remembered.
            continue;
        }
        if (stop)
            requestEnd();
        else if (bytes[i] == SIGUSR1)
            m_service->SvcIt_Pause();
        else
            m_service->SvcIt_Continue();
    }
}

// The way in for requests to end: from the window, the commands, a signal or the service
// controller. It picks the moment: after the start-up if that is still running, after the current
// line if a scan is busy, otherwise at once.
void MonitorApp::requestEnd()
{
    // A command chosen while a box of the start-up waits: ending now would leave the start-up to
    // carry on into a loop nothing ends. The start-up ends the session once it is through.
    if (m_starting) {
        m_stopAtStart = true;
        if (m_boxes)
            m_boxes->closeAll();
        return;
    }
    // Inside a scan's turn of the loop: the scan stops after its current line and the tick
    // that ran it ends the session, so the tables and the read positions agree.
    if (m_state.Busy && m_scanning) {
        // Makes the scan host's processEvents return false at its next turn. The Timer1 handler
        // then finds stopRequested() set and calls EndSession itself, so nothing more is to be
        // done here.
        m_scanning->host().requestStop();
        // An FTP operation the scan waits for, or a transfer beside it, ends now, not when a
        // slow server is done.
        m_scanning->ftp().closeAll();
        return;
    }
    EndSession();
}

// Stops the work, writes what must last and leaves the event loop. The order counts: transfers end
// before the read positions are closed, the positions before the sites file is written, and the
// users of the database before the database. A second call returns at once because ShutdownStarted
// is set.
void MonitorApp::EndSession()
{
    if (m_state.ShutdownStarted)
        return;
    if (m_service)
        m_service->SvcIt_Stop();
    if (m_window)
        m_window->hide();
    m_timer1.stop();
    m_timer2.stop();
    // Has to come before ServiceMode is cleared below, or the stop of a service would leave no
    // entry in the event log.
    if (m_state.ServiceMode)
        AddLogEvent(m_branding.AppTitle + " Service Was Stopped", platform::EventLevel::Information);
    // Lets a copy started by hand pass the check in Main.
    saveReg("Settings", "ServiceRunning", "False");
    m_state.ShutdownStarted = true;
    m_state.ServiceMode = false;
    if (m_window)
        m_window->ShowScanStatus("Closing...");

    // Transfers still running end first, so the positions written are those of their last lines.
    if (m_scanning)
        m_scanning->ftp().closeAll();
    // The positions the sites file keeps are those of stored lines only.
    if (m_checkpoint)
        (void)m_checkpoint->close();
    if (auto written = core::WriteINI(*m_files, m_sites); !written)
        m_errors->ReportError("EndSession", false, written.error());
    (void)m_robots.WriteRobotsCache(m_settings.DDFPath, *m_log, m_state.Today);
    // Null if the session ends before loadWebServer has run.
    if (m_web)
        m_web->unload();
    m_email->SendTimer().stop();
    m_touch->TouchTimer().stop();
    m_touch->stop();
    m_sqlCheck->setTimerEnabled(false);
    m_email->QueryUnload();
    m_email->Unload();
    core::SaveSetting(
        m_registry, m_state.UserSettingsName, "TraySummary", "Visible", m_state.TraySummaryVisible ? "True" : "False");
    if (m_traySummary) {
        m_traySummary->close();
        m_traySummary.reset();
    }
    // Comes after the touch part has been stopped, since its callback adds exceptions to the
    // database.
    m_database->unload();

    // The place is saved only for a window in its normal state. A maximised or minimised one would
    // store a size that is not its normal one, so the values of an earlier session are kept.
    // Hiding the window above does not change this state.
    if (m_window && m_window->windowState() == Qt::WindowNoState) {
        const QRect frame = m_window->geometry();
        // The reverse of the conversion in loadConsole: 33 pixels are stored as 495 twips and read
        // back as 33, so the window does not drift from one session to the next.
        saveReg("Form", "FormTop", int32_t(frame.top() * TWIPS_PER_PIXEL));
        saveReg("Form", "FormLeft", int32_t(frame.left() * TWIPS_PER_PIXEL));
        saveReg("Form", "FormWidth", int32_t(frame.width() * TWIPS_PER_PIXEL));
        saveReg("Form", "FormHeight", int32_t(frame.height() * TWIPS_PER_PIXEL));
    }
    saveReg("Settings", "CurrentViewType", int32_t(m_state.CurrentView));
    saveReg("Settings", "CurrentLogFile", m_state.CurrentSite);
    saveReg("Settings", "ShowVisitedPages", m_state.ShowVisitedPages ? "True" : "False");
    saveReg("Settings", "ShowTraceView", m_state.ShowTraceView ? "True" : "False");
    m_log->WriteProgramLog("End of session" + std::string(60, '-'));
    m_log->WriteProgramLog("", true);
    // Ends exec() with 0, upon which run() returns m_exitCode. It only asks the loop to end, so
    // the code that called EndSession still finishes.
    QCoreApplication::exit(0);
}

void MonitorApp::AddLogEvent(std::string_view text, platform::EventLevel level)
{
    core::writeLogEvent(m_eventLog, *m_log, text, level);
}

void MonitorApp::AddTrace(int site, std::string_view text)
{
    // While the trace view is off the rows are not kept at all, so turning it on later shows only
    // what is traced from then on.
    if (!m_state.ShowTraceView)
        return;
    // The row goes into the grid with or without a window. Moving the selection to it is for the
    // window's user alone.
    const int row = AddTraceRow(m_grids.TraceGrid, m_sites, site, text);
    // A locked pane stays where the user is reading.
    if (m_window && !m_window->TraceLocked())
        m_grids.TraceGrid.selectRow(row);
}

}  // namespace ostrel::console
