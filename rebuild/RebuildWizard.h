// SPDX-License-Identifier: GPL-3.0-or-later
// RebuildWizard: the headless model of otDBCreate's two-page wizard: its texts, the refusals (no
// site, every site over FTP, the monitor running as a service or holding the tables), the
// confirmation, the run with its progress and file list, Cancel, and the statistics at the end.
// The window (frmLog) shows its state; boxes go through the prompter. Qt loop thread only.
#pragma once

#include "RebuildRun.h"

#include "platform/FileLock.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::rebuild {

class RebuildWizard {
public:
    /// The window's state after each step.
    struct State {
        int page = 1;  ///< 1 welcome, 2 progress
        bool startEnabled = true;
        bool reverseDns = false;
        std::string scanningCaption = "Scanning Log Files:";
        std::string stepText;
        std::string statusText;
        int pendingDns = 0;
        std::vector<LogFile> files;
        int selectedFile = -1;  ///< row of the file being read, -1 for none
        int64_t progressMinimum = 1;
        int64_t progressMaximum = 100;
        int64_t progressValue = 0;
        std::string note;       ///< page 1's framed note
        bool finished = false;  ///< the run ended: the program ends
    };

    /// refresh: show the state (and let window events run); may be empty.
    RebuildWizard(RebuildParts parts, std::function<void()> refresh);

    const State& state() const { return m_state; }
    const std::string& appTitle() const { return m_parts.branding.AppTitle; }
    std::string text(std::string_view withPlaceholders) const;

    /// The refusals at load: a box, and false when the window is not to be shown.
    bool Form_Load();
    void setReverseDns(bool on) { m_state.reverseDns = on; }
    /// Start: the service and table checks, "Are you sure?", then the run. True when the program
    /// is to end (refused by the service check, or the run finished or was cancelled).
    bool start();
    /// Cancel (Esc, the close box): asks while a run reads; true when the program is to end.
    bool cancel(bool ask = true);
    bool running() const { return m_running; }
    /// The last run's outcome and statistics, for tests and the program's exit code.
    std::optional<RebuildRun::Outcome> outcome() const { return m_outcome; }
    const RebuildStatistics& statistics() const { return m_statistics; }

    static constexpr const char* TITLE = "Welcome To The [APPTITLE] Database Wizard";
    static constexpr const char* SUB_TITLE =
        "This wizard will create a complete [APPTITLE] database using all available log files.";
    static constexpr const char* NOTE = "IMPORTANT: Ensure that [APPTITLE] is not running. If [APPTITLE] is running as "
                                        "a service make sure that the service is stopped.";
    static constexpr const char* HELP =
        "This wizard will create a [APPTITLE] database using all the log files for each site being monitored, "
        "allowing you to view historical data. The existing database files will be re-created. Click Start to "
        "begin.";
    static constexpr const char* DNS_CHECK = "Perform &Reverse DNS Lookups for unknown IP Addresses.";
    static constexpr const char* DNS_NOTE =
        "Note: Scanning will take much longer if reverse DNS lookups are enabled. If you have an existing "
        "[APPTITLE] database the wizard will automatically use the existing DNS cache.";
    static constexpr const char* CAPTION = "Analyze Log Files Wizard";

private:
    bool box(const std::string& text, platform::PromptIcon icon,
        platform::PromptButtons buttons = platform::PromptButtons::Ok,
        platform::PromptAnswer yes = platform::PromptAnswer::Ok);
    void show();
    bool yield();

    RebuildParts m_parts;
    std::function<void()> m_refresh;
    State m_state;
    bool m_running = false;
    bool m_cancelAsked = false;
    std::optional<platform::FileLock> m_monitorLock;
    std::optional<RebuildRun::Outcome> m_outcome;
    RebuildStatistics m_statistics;
};

}  // namespace ostrel::rebuild
