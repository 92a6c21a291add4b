// SPDX-License-Identifier: GPL-3.0-or-later
// See SvcControlApp.h.
#include "SvcControlApp.h"

#include <QApplication>

namespace ostrel::svccontrol {

// Wires the controller to its link and windows, and runs the program from start() to the Qt loop.
// The constructor makes no window, so the refresh callback tests m_window first; start() creates
// it before Load.
SvcControlApp::SvcControlApp(const platform::Paths& paths, platform::Prompter& prompter,
    uikit::PrinterChooser& printers, std::chrono::milliseconds connectTimeout)
    : m_store(paths), m_registry(m_store), m_printers(printers), m_link(connectTimeout),
      m_controller({m_registry, prompter, m_link, [this](const std::string& payload) { showStatusWindow(payload); },
          [this] {
              if (m_window)
                  m_window->refresh();
          }})
{}

SvcControlApp::~SvcControlApp()
{
    delete m_status.data();
    // Members are destroyed in reverse order, the controller before the link, so the link's event
    // receiver is cleared while both still exist.
    m_link.setEvents(nullptr);
}

bool SvcControlApp::start()
{
    m_window = std::make_unique<frmOTSvcCtrol>(m_controller);
    if (!m_controller.Load())
        return false;
    m_window->refresh();
    m_window->place();
    m_window->show();
    return true;
}

int SvcControlApp::run()
{
    if (!start())
        return 0;
    // The status window may stay open; the program ends with its main window.
    QObject::connect(m_window.get(), &frmOTSvcCtrol::unloaded, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return QApplication::exec();
}

void SvcControlApp::showStatusWindow(const std::string& payload)
{
    // The QPointer turns null when the window deletes itself on closing, so the next payload opens
    // a fresh one without old rows.
    if (!m_status)
        m_status = new frmOTSvcShowStatus(m_printers, m_window.get());
    m_status->showPayload(payload);
}

}  // namespace ostrel::svccontrol
