// SPDX-License-Identifier: GPL-3.0-or-later
// ChartMail: the chart window's e-mail, through the monitor's own mail path (the notification
// sender and its SMTP transport) with the mail server, login and sender of the monitor's
// SETTINGS.INI, read when the first chart is mailed. A failed send is reported by the sender as
// it reports the monitor's mail; nothing is retried after the viewer ends.
#pragma once

#include "viewer/program/ViewerProgram.h"

#include "core/ErrorReporter.h"
#include "core/grid/MainWindowState.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"

#include <filesystem>
#include <memory>
#include <string>

namespace ostrel::engine {
class frmEmail;
}

namespace ostrel::viewer {

/** Owned by the viewer's windows; GUI thread. */
class ChartMail {
public:
    static constexpr const char* NO_SERVER =
        "No mail server is set: enter one in the monitor's options (E-mail) to mail charts.";

    explicit ChartMail(ViewerProgram& program);
    ~ChartMail();

    /// Queues one message to `to` with the text and the file attached; empty once queued, else
    /// why it was not (no mail server set).
    std::string send(const std::string& to, const std::string& text, const std::filesystem::path& file);

private:
    class Console;
    ViewerProgram& m_program;
    core::GlobalSettings m_settings;
    core::SiteTable m_sites;
    core::MainWindowState m_state;
    std::unique_ptr<Console> m_console;
    std::unique_ptr<core::ErrorReporter> m_errors;
    std::unique_ptr<engine::frmEmail> m_sender;
    bool m_read = false;
};

}  // namespace ostrel::viewer
