// SPDX-License-Identifier: GPL-3.0-or-later
// SvcControlApp: the wiring of otSVCControl: the registry store, the TCP link, the controller
// model, the main window and the status window it opens. Owns them for the run. The boxes and the
// printer choice are handed in, so a test runs the whole program against a real monitor.
#pragma once

#include "QtControllerLink.h"
#include "ServiceController.h"
#include "frmOTSvcCtrol.h"
#include "frmOTSvcShowStatus.h"

#include "core/registry/RegistryStore.h"
#include "core/registry/cRegistry.h"
#include "platform/Paths.h"

#include <QPointer>

#include <memory>

namespace ostrel::svccontrol {

class SvcControlApp {
public:
    SvcControlApp(const platform::Paths& paths, platform::Prompter& prompter, uikit::PrinterChooser& printers,
        std::chrono::milliseconds connectTimeout = std::chrono::seconds(10));
    ~SvcControlApp();

    /// The start: false when the program is to end at once (the monitor is no service); else the
    /// main window is shown and connecting.
    bool start();
    /// start(), then the Qt loop of the caller's QApplication until the main window closes.
    int run();

    ServiceController& controller() { return m_controller; }
    frmOTSvcCtrol& window() { return *m_window; }
    /// The status window while it is open.
    frmOTSvcShowStatus* statusWindow() const { return m_status.data(); }

private:
    void showStatusWindow(const std::string& payload);

    core::RegistryStore m_store;
    core::cRegistry m_registry;
    uikit::PrinterChooser& m_printers;
    QtControllerLink m_link;
    ServiceController m_controller;
    std::unique_ptr<frmOTSvcCtrol> m_window;
    QPointer<frmOTSvcShowStatus> m_status;
};

}  // namespace ostrel::svccontrol
