// SPDX-License-Identifier: GPL-3.0-or-later
// frmSQLServerCheck: the SQL Server availability check. Every SQLServerMins minutes of its timer
// (and at the options dialog's "Test Login") it logs in to the server of the settings and out
// again on a worker thread; each attempt appends one line to SQLCHECK.LOG in the data folder. The
// first failure after a success raises exception 180 and shows the status band's warning tool,
// the first success after a failure raises 181 and hides it. No window: the original's hidden
// form is only a timer. The password goes to the log-in only, never to SQLCHECK.LOG or a report.
#pragma once

#include "SqlLoginWorker.h"

#include "core/ErrorReporter.h"
#include "core/settings/GlobalSettings.h"
#include "platform/Clock.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::dialogs {

/// What the check reads and calls, handed over by the program's wiring class.
struct SqlCheckParts {
    const core::GlobalSettings& settings;  // SQLServerName, SQLServerAuth, SQLServerUser, SQLServerPass, SQLServerMins
    const platform::Clock& clock;
    core::ErrorReporter& errors;
    /// The data folder (DDFPath), read at each attempt: the options dialog can move it.
    std::function<std::filesystem::path()> dataFolder;
    /// AddException(0, number, now, server name, "", 0).
    std::function<void(int16_t number, const std::string& serverName)> addException;
    /// Shows or hides the tool miSQLError of the status band.
    std::function<void(bool shown)> showErrorTool;
};

/**
 * Owned by the wiring class, created at the first use and kept until shut-down; UI thread. The
 * timer ticks each minute while enabled. A log-in started while one runs shares its outcome.
 */
class frmSQLServerCheck : public QObject {
    Q_OBJECT
public:
    static constexpr const char* LOG_FILE = "SQLCHECK.LOG";
    static constexpr int EXCEPTION_DOWN = 180;
    static constexpr int EXCEPTION_BACK = 181;

    using Done = std::function<void(bool ok, const std::string& message)>;

    explicit frmSQLServerCheck(SqlCheckParts parts, QObject* parent = nullptr);
    /// For tests: the log-in run on the worker thread in place of the real one.
    frmSQLServerCheck(SqlCheckParts parts, SqlLoginWorker::Login login, QObject* parent);

    /// One attempt; `done` gets the log-in name on success, the reason on failure.
    void SQLLogin(Done done = nullptr);
    /// One minute of the timer: an attempt once SQLServerMins minutes have passed.
    void Timer();
    void setTimerEnabled(bool enabled);
    bool timerEnabled() const { return m_timer.isActive(); }
    bool SQLLoginFailed() const { return m_failed; }
    bool busy() const { return m_worker.busy(); }
    /// How long one log-in may take before it counts as failed.
    void setLoginTimeout(std::chrono::seconds timeout) { m_loginTimeout = timeout; }

private:
    void onLoggedIn(const SqlLoginOutcome& outcome);
    void appendLogLine(const std::string& text);

    SqlCheckParts m_parts;
    SqlLoginWorker m_worker;
    QTimer m_timer;
    int m_minutes = 0;
    bool m_failed = false;
    std::chrono::seconds m_loginTimeout{15};
    std::vector<Done> m_waiting;
};

}  // namespace ostrel::dialogs
