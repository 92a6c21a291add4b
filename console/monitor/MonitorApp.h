// SPDX-License-Identifier: GPL-3.0-or-later
// MonitorApp: the wiring of the monitor ostrel20. It owns every object of a run (the registry,
// the settings and sites, the program log, the database layer, the grids and live grids, the
// notification sender, the scan schedule and its timers, and the main window when there is a
// screen), runs the start-up in its fixed order, and ends through one shut-down, whether the
// window was closed or the process was asked to end by SIGTERM or SIGINT.
#pragma once

#include "ScanEngine.h"
#include "ScanSchedule.h"
#include "ServiceMode.h"

#include "core/ConsoleEvents.h"
#include "core/ErrorReporter.h"
#include "core/ProgramLog.h"
#include "core/grid/MainGrids.h"
#include "core/grid/MainWindowState.h"
#include "core/registry/Branding.h"
#include "core/registry/RegistryStore.h"
#include "core/registry/cRegistry.h"
#include "core/settings/CountryNames.h"
#include "core/settings/ExType.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/LookupLists.h"
#include "core/settings/SettingsFiles.h"
#include "core/settings/SiteTable.h"
#include "core/visits/CurrentVisitors.h"
#include "core/visits/ProgramCounters.h"
#include "core/visits/ScanCheckpoint.h"
#include "core/visits/VisitDatabase.h"

#include "platform/CanberraSoundPlayer.h"
#include "platform/FileLock.h"
#include "platform/PasswordProtection.h"
#include "platform/Paths.h"
#include "platform/PosixProcessLauncher.h"
#include "platform/SyslogEventLog.h"
#include "platform/XdgUrlOpener.h"

#include "console/mainwindow/CaptionsRelay.h"
#include "dialogs/CurlFtpProbe.h"
#include "dialogs/DialogParts.h"
#include "engine/scan/RobotsCache.h"
#include "engine/scan/ThresholdExceptions.h"
#include "engine/visitors/VisitorEvents.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace ostrel::engine {
class LiveGrids;
class frmEmail;
class frmTouch;
struct DailyReportParts;
}  // namespace ostrel::engine
namespace ostrel::webaccess {
class ControllerCommands;
struct PageContext;
class RequestHandler;
class WebPageSource;
class frmWebServer;
}  // namespace ostrel::webaccess
namespace ostrel::dialogs {
class frmGroup;
class frmKnownVisitor;
class frmSQLServerCheck;
class frmSettings;
}  // namespace ostrel::dialogs
namespace ostrel::uikit {
class ImageList;
class MessageBoxPrompter;
}  // namespace ostrel::uikit
namespace ostrel::webaccess {
class Interface;
class InterfaceBus;
}  // namespace ostrel::webaccess

namespace ostrel::console {

class frmLog;
class frmAbout;
class frmTraySummary;
class MainCommands;
class NetworkTools;
class VisitorWindows;

/// The version of the build, "major.minor.revision" with the revision in three digits at least.
std::string versionText(int major, int minor, int revision);
/// The local time's offset from UTC in seconds, east positive, at the given instant.
int32_t GetTimeDifference(std::time_t at);

/**
 * One run of the monitor. Built after the QApplication; run() returns the exit code once the
 * loop has ended. UI thread only, apart from the signal handler, which only writes one byte.
 */
class MonitorApp final : public QObject, public core::ConsoleEvents {
    Q_OBJECT
public:
    /// `arguments` without the program name; `windowed` false runs without the main window.
    MonitorApp(platform::Paths paths, std::vector<std::string> arguments, bool windowed);
    ~MonitorApp() override;

    /// The start-up; when the monitor came up, the loop until the shut-down. 0 after a normal
    /// end, 1 when the database could not be opened or another monitor holds the data folder,
    /// 2 when start-up failed.
    int run();

    /// Routes SIGTERM and SIGINT (EndSession), SIGUSR1 (pause) and SIGUSR2 (continue) into the
    /// loop: the handler only writes the signal's number down a pipe.
    static bool installSignalHandlers();

    /// The main window once start-up has made it; nullptr without a screen.
    frmLog* window() { return m_window.get(); }
    /// What the site dialogs edit and call; made by the start-up.
    dialogs::DialogParts& dialogParts() { return *m_dialogParts; }

private:
    void SetStartupProperties();
    /// Says on standard error and in the event log that the data folder cannot be written.
    void reportUnwritableDataFolder(const std::string& reason);
    bool Main();
    void loadConsole();
    void buildScanning();
    /// One line on standard output for a scan of a headless copy started by hand.
    void printScanSummary(int32_t site, int64_t lines);
    void StartTimers();
    void openVisitorDialogs();
    void switchTimers(bool on);
    /// The shut-down, at once, or after the running scan has stopped at its next line.
    void requestEnd();
    void EndSession();
    void onSignal();
    void startArchiver();
    void buildCommands();
    void buildDialogs();
    /// Opens the new-site wizard when there is no site yet (the first activation).
    void offerWizard();
    void openOptions();
    void openTraySummary();
    /// The network tool windows and the service installer, opened by the commands.
    void wireNetworkTools();
    /// Where the companion programs are looked for: beside the monitor, then the program folder.
    std::vector<std::filesystem::path> companionFolders() const;
    /// The shared Interface object on the system bus in service mode, else on the session bus.
    void startInterfaceBus();
    /// Opens the e-mailed views window for view `code` of the main window (1 to 4).
    void openEmailView(int16_t code);
    /// The page builders over the monitor's state, for the web server, D-Bus and the log extract.
    void buildPages();
    /// The web server on the web-access port, loaded last.
    void loadWebServer();

    // core::ConsoleEvents
    void AddLogEvent(std::string_view text, platform::EventLevel level) override;
    void AddTrace(int site, std::string_view text) override;

    std::string regText(const char* section, const char* name, const char* fallback);
    void saveReg(const char* section, const char* name, const values::Variant& value);

    platform::Paths m_paths;
    std::vector<std::string> m_arguments;
    bool m_windowed;

    platform::SystemClock m_clock;
    core::RegistryStore m_store;
    core::cRegistry m_registry;
    core::Branding m_branding;
    std::filesystem::path m_programFolder;
    std::unique_ptr<core::ProgramLog> m_log;
    std::unique_ptr<platform::PasswordProtection> m_passwords;
    std::unique_ptr<core::SettingsFiles> m_files;
    std::optional<platform::FileLock> m_lock;

    core::GlobalSettings m_settings;
    std::vector<core::ExType> m_exTypes;
    core::LookupLists m_lists;
    core::SiteTable m_sites;
    core::MainWindowState m_state;
    core::MainGrids m_grids;
    core::CurrentVisitors m_visitors;
    core::ProgramCounters m_counters;
    int32_t m_systemTimeDifference = 0;

    std::unique_ptr<uikit::MessageBoxPrompter> m_boxes;
    platform::HeadlessPrompter m_unattended;
    platform::Prompter* m_prompter = &m_unattended;  ///< boxes when a user started a windowed monitor
    platform::SyslogEventLog m_eventLog;
    platform::PosixProcessLauncher m_launcher;
    platform::XdgUrlOpener m_opener;
    std::unique_ptr<core::ErrorReporter> m_errors;
    std::unique_ptr<engine::frmEmail> m_email;
    std::unique_ptr<core::VisitDatabase> m_database;
    std::unique_ptr<core::ScanCheckpoint> m_checkpoint;  ///< after m_database, destroyed before it
    CaptionsRelay m_relay;
    std::unique_ptr<engine::LiveGrids> m_live;
    engine::RobotsCache m_robots;
    std::unique_ptr<engine::ThresholdExceptions> m_thresholds;
    std::unique_ptr<dialogs::DialogParts> m_dialogParts;
    dialogs::CurlFtpProbe m_ftpProbe;
    std::unique_ptr<core::CountryNames> m_countries;
    platform::CanberraSoundPlayer m_sounds;
    engine::VisitorEvents m_events;
    std::unique_ptr<ScanEngine> m_scanning;
    std::unique_ptr<uikit::ImageList> m_images;
    std::unique_ptr<frmLog> m_window;
    std::unique_ptr<MainCommands> m_commands;  ///< after the window, which it drives
    std::unique_ptr<frmTraySummary> m_traySummary;
    QPointer<frmAbout> m_about;                         ///< deletes itself when closed
    QPointer<dialogs::frmSettings> m_options;           ///< deletes itself when closed
    QPointer<dialogs::frmKnownVisitor> m_knownVisitor;  ///< deletes itself when closed
    QPointer<dialogs::frmGroup> m_groups;               ///< deletes itself when closed
    std::unique_ptr<dialogs::frmSQLServerCheck> m_sqlCheck;
    std::unique_ptr<NetworkTools> m_networkTools;
    std::unique_ptr<VisitorWindows> m_visitorWindows;
    std::unique_ptr<ScanSchedule> m_schedule;
    std::unique_ptr<engine::frmTouch> m_touch;
    std::unique_ptr<engine::DailyReportParts> m_reports;
    std::unique_ptr<webaccess::PageContext> m_pageContext;  ///< what the pages read; outlives m_pages
    std::unique_ptr<webaccess::WebPageSource> m_pages;      ///< before the Interface, which builds through it
    std::unique_ptr<webaccess::Interface> m_interface;      ///< SharedInterface
    std::unique_ptr<webaccess::InterfaceBus> m_bus;
    std::string m_lastMailedAddress;  ///< LastMailedAddress: recipients of the last mailed view
    std::unique_ptr<ServiceMode> m_service;
    std::unique_ptr<webaccess::RequestHandler> m_requests;
    std::unique_ptr<webaccess::ControllerCommands> m_controller;
    std::unique_ptr<webaccess::frmWebServer> m_web;
    QTimer m_timer1;
    QTimer m_timer2;
    QSocketNotifier* m_signals = nullptr;
    int m_exitCode = 0;
    bool m_logUnwritable = false;  ///< the data folder, and with it QVM.LOG, cannot be written
    bool m_starting = false;       ///< Main() is still running (a box of the start-up may be open)
    bool m_stopAtStart = false;    ///< a stop came while start-up waited on a box
};

}  // namespace ostrel::console
