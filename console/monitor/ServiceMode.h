// SPDX-License-Identifier: GPL-3.0-or-later
// ServiceMode: the monitor as a systemd service and its tray icon. The service manager's start
// (no arguments, a notification socket) begins service mode: the window goes out of the way, the
// start is written to the event log, ServiceRunning is set and READY sent. Pause and continue
// (SIGUSR1, SIGUSR2 through the wiring's signal pipe) switch the timers off and on with their
// captions and log lines; stop tells the manager STOPPING before the wiring's shut-down. The tray
// icon stands in for the window only where a tray exists; elsewhere the window is minimised, so
// it is never out of reach.
#pragma once

#include "core/ConsoleEvents.h"
#include "core/ErrorReporter.h"
#include "core/ProgramLog.h"
#include "core/grid/MainWindowState.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSystemTrayIcon;

namespace ostrel::console {

class frmLog;

/// What service mode changes, owned by the wiring class.
struct ServiceModeParts {
    core::MainWindowState& state;
    core::ProgramLog& log;
    core::ConsoleEvents& events;
    core::ErrorReporter& errors;
    std::string appTitle;
    /// Writes the registry value ServiceRunning ("True" or "False").
    std::function<void(const char* value)> saveServiceRunning;
    /// The scan and sweep timers, the mail timer and the availability check's timer, on or off.
    std::function<void(bool on)> switchTimers;
};

/**
 * UI thread. The window is optional (a headless service has none). Signal `traySummaryRequested`:
 * the tray icon was clicked with another button than the left one; `windowRestored`: with the left.
 */
class ServiceMode final : public QObject {
    Q_OBJECT
public:
    explicit ServiceMode(ServiceModeParts parts, QObject* parent = nullptr);
    ~ServiceMode() override;

    /// The service manager started us: no arguments, and it listens for our notifications.
    static bool startedByServiceManager(const std::vector<std::string>& arguments);

    void setWindow(frmLog* window) { m_window = window; }

    /// The window's caption as service mode and pause make it.
    std::string caption() const;
    bool paused() const { return m_paused; }

    /// Start-up is over outside service mode: READY for a service manager that waits for it.
    void notifyReady();
    void SvcIt_Start();
    void SvcIt_Pause();
    void SvcIt_Continue();
    /// The shut-down is about to run: STOPPING for the service manager.
    void SvcIt_Stop();

    /// The window was closed in service mode and hid itself: into the tray, or minimised where
    /// no tray exists.
    void windowHidden();
    /// The tray's tip and picture after a scan tick.
    void updateTray(int32_t visitorCount);
    /// 1 = left button: the window comes back and the icon goes; other buttons ask for the summary.
    void SysTray_MouseDown(int button);

    bool trayShown() const;

signals:
    void traySummaryRequested();
    /// The tray icon's left button brought the window back.
    void windowRestored();

private:
    void showCaption();
    void showTray();

    ServiceModeParts m_parts;
    frmLog* m_window = nullptr;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    bool m_paused = false;
    bool m_continued = false;
    bool m_visitors = false;  // the picture shown says there are visitors
};

}  // namespace ostrel::console
