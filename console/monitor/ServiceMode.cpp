// SPDX-License-Identifier: GPL-3.0-or-later
// See ServiceMode.h.
#include "ServiceMode.h"

#include "console/mainwindow/frmLog.h"
#include "platform/ServiceNotifier.h"

#include <QIcon>
#include <QSystemTrayIcon>

namespace ostrel::console {

namespace {

// The tray's two pictures: someone on a site, and nobody.
constexpr const char* PICTURE_IN = ":/icons/visitors.png";
constexpr const char* PICTURE_OUT = ":/icons/tree-16.png";

// Tools a service copy must not offer: ending it, rebuilding its tables, starting companions.
constexpr const char* HIDDEN_IN_SERVICE[] = {"miExit", "miOTDB", "miDBView", "miOTIIS", "miHelp"};

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ServiceMode::ServiceMode(ServiceModeParts parts, QObject* parent) : QObject(parent), m_parts(std::move(parts)) {}

// Defined here because the header only forward-declares QSystemTrayIcon, and the unique_ptr needs
// the complete type to delete it.
ServiceMode::~ServiceMode() = default;

bool ServiceMode::startedByServiceManager(const std::vector<std::string>& arguments)
{
    return arguments.empty() && platform::ServiceNotifier::underServiceManager();
}

// Pause is looked at first and shows with or without service mode. m_continued is not cleared
// again, so after the first continue the square brackets stay for the rest of the run.
std::string ServiceMode::caption() const
{
    const std::string title = m_parts.appTitle + " " + m_parts.state.VersionText;
    if (m_paused)
        return title + (m_parts.state.ServiceMode ? " [Service Mode] [Paused]" : " [Paused]");
    if (!m_parts.state.ServiceMode)
        return title;
    // The start says "(Service Mode)"; a continue afterwards brackets it like the pause does.
    return title + (m_continued ? " [Service Mode]" : " (Service Mode)");
}

void ServiceMode::showCaption()
{
    if (m_window)
        m_window->setWindowTitle(qs(caption()));
    // Sent even without a window, so a headless service still shows its pause state to the service
    // manager.
    platform::ServiceNotifier::status(caption());
}

void ServiceMode::notifyReady() { platform::ServiceNotifier::ready(caption()); }

void ServiceMode::SvcIt_Start()
{
    // Set before anything else because caption() reads it, both for the window title and for the
    // READY message at the end.
    m_parts.state.ServiceMode = true;
    if (m_window) {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            m_window->hide();
        else
            m_window->showMinimized();  // without a tray a hidden window could never come back
    }
    m_parts.events.AddLogEvent(m_parts.appTitle + " Service Was Started", platform::EventLevel::Information);
    if (m_window) {
        uikit::BandControl& bands = m_window->bands();
        bands.setEnabled("miInstallService", false);
        bands.setEnabled("miRemoveService", false);
        bands.setEnabled("miStopService", true);
        for (const char* tool : HIDDEN_IN_SERVICE)
            bands.setVisible(tool, false);
    }
    // This callback and switchTimers are called without a test, unlike the window, so the wiring
    // must supply both.
    m_parts.saveServiceRunning("True");
    showTray();
    if (m_window)
        m_window->setWindowTitle(qs(caption()));
    // Comes last, so the manager hears READY only when window, tray and registry value are in
    // place. The message carries the caption, which is why no separate status is sent.
    notifyReady();
}

void ServiceMode::SvcIt_Pause()
{
    // The flag changes before showCaption, which builds its text from it.
    m_paused = true;
    showCaption();
    m_parts.switchTimers(false);
    m_parts.log.WriteProgramLog("Service Paused");
}

void ServiceMode::SvcIt_Continue()
{
    m_paused = false;
    m_continued = true;
    showCaption();
    m_parts.switchTimers(true);
    m_parts.log.WriteProgramLog("Service Resumed");
}

void ServiceMode::SvcIt_Stop() { platform::ServiceNotifier::stopping(); }

void ServiceMode::showTray()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (!m_tray) {
        // Created on first use and afterwards only hidden and shown, so the click handler is
        // connected once. It starts with the empty picture, which matches m_visitors being false.
        m_tray = std::make_unique<QSystemTrayIcon>(QIcon(PICTURE_OUT));
        m_tray->setToolTip(qs(m_parts.appTitle + ": [0 Visitors]"));
        connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Only the context request counts as button 2. Other activations, a double click among
            // them, become 1 and bring the window back.
            SysTray_MouseDown(reason == QSystemTrayIcon::Context ? 2 : 1);
        });
    }
    m_tray->show();
}

bool ServiceMode::trayShown() const { return m_tray && m_tray->isVisible(); }

void ServiceMode::windowHidden()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        showTray();
    else if (m_window)
        m_window->showMinimized();
}

void ServiceMode::updateTray(int32_t visitorCount)
{
    // Leaving before m_visitors changes keeps that flag in step with the picture, so an icon
    // created later still gets the right one on the next update.
    if (!m_tray)
        return;
    m_tray->setToolTip(qs(m_parts.appTitle + ": [" + std::to_string(visitorCount) + " Visitors]"));
    const bool visitors = visitorCount > 0;
    // The tip is renewed on each call, the icon only when the count moves between zero and more
    // than zero: 3 to 5 leaves it alone, 5 to 0 swaps it.
    if (visitors != m_visitors) {
        m_visitors = visitors;
        m_tray->setIcon(QIcon(visitors ? PICTURE_IN : PICTURE_OUT));
    }
}

void ServiceMode::SysTray_MouseDown(int button)
{
    if (button != 1) {
        m_parts.state.TraySummaryShown = true;
        emit traySummaryRequested();
        return;
    }
    m_parts.state.TraySummaryShown = false;
    if (m_tray)
        m_tray->hide();
    if (m_window) {
        m_window->showNormal();
        m_window->raise();
        m_window->activateWindow();
    }
    emit windowRestored();
}

}  // namespace ostrel::console
