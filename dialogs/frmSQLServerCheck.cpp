// SPDX-License-Identifier: GPL-3.0-or-later
// The SQL Server availability check; see frmSQLServerCheck.h.
#include "frmSQLServerCheck.h"

#include "platform/PosixFile.h"
#include "values/FixedText.h"

#include <cstring>

namespace ostrel::dialogs {

// Tests at intervals whether the configured SQL Server accepts a login, and reports changes
// between up and down. A one-minute timer counts towards the set interval, then SQLLogin hands the
// login to the worker, whose outcome comes back to onLoggedIn. That updates m_failed, writes a log
// line and answers the waiting callers.
frmSQLServerCheck::frmSQLServerCheck(SqlCheckParts parts, QObject* parent)
    : frmSQLServerCheck(std::move(parts), loginAndOut, parent)
{}

frmSQLServerCheck::frmSQLServerCheck(SqlCheckParts parts, SqlLoginWorker::Login login, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)), m_worker(std::move(login), this), m_timer(this)
{
    // The original counts minutes of a one-minute timer rather than waiting SQLServerMins at once.
    m_timer.setInterval(60000);
    connect(&m_timer, &QTimer::timeout, this, &frmSQLServerCheck::Timer);
}

// A running timer is left alone, because start() would begin its current minute again.
void frmSQLServerCheck::setTimerEnabled(bool enabled)
{
    if (!enabled)
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}

// With SQLServerMins at 5, the fifth tick starts a login and the count returns to 0; a value of 1
// or less does so at each tick.
void frmSQLServerCheck::Timer()
{
    ++m_minutes;
    if (m_minutes < m_parts.settings.SQLServerMins)
        return;
    m_minutes = 0;
    SQLLogin();
}

void frmSQLServerCheck::SQLLogin(Done done)
{
    // The callback is queued before the busy test, so a request made during a login shares that
    // login's outcome instead of starting a second one.
    m_waiting.push_back(std::move(done));
    if (m_worker.busy())
        return;
    const core::GlobalSettings& s = m_parts.settings;
    SqlLoginTarget target;
    target.serverName = s.SQLServerName;
    target.windowsAuthentication = s.SQLServerAuth;
    if (!s.SQLServerAuth) {
        target.userName = s.SQLServerUser;
        target.password = s.SQLServerPass;
    }
    target.timeout = m_loginTimeout;
    m_worker.start(std::move(target), [this](const SqlLoginOutcome& outcome) { onLoggedIn(outcome); });
}

void frmSQLServerCheck::onLoggedIn(const SqlLoginOutcome& outcome)
{
    const std::string& server = m_parts.settings.SQLServerName;
    if (outcome.ok) {
        // m_failed remembers the last state, so an exception is raised when it changes and not at
        // each check, while the log gets a line every time.
        if (m_failed) {
            m_failed = false;
            if (m_parts.addException)
                m_parts.addException(EXCEPTION_BACK, server);
        }
        if (m_parts.showErrorTool)
            m_parts.showErrorTool(false);
        appendLogLine("Successfully logged in and out of SQL Server " + server + " login=" + outcome.message);
    } else {
        if (!m_failed) {
            m_failed = true;
            if (m_parts.addException)
                m_parts.addException(EXCEPTION_DOWN, server);
            if (m_parts.showErrorTool)
                m_parts.showErrorTool(true);
        }
        appendLogLine("Failed to login to SQL Server " + server + " login=" + outcome.message + " SERVER MAY BE DOWN!");
    }
    // The list is emptied before the callbacks run, so one that calls SQLLogin again adds to a new
    // list and does not disturb this loop.
    std::vector<Done> waiting = std::move(m_waiting);
    m_waiting.clear();
    for (const Done& done : waiting)
        if (done)
            done(outcome.ok, outcome.message);
}

void frmSQLServerCheck::appendLogLine(const std::string& text)
{
    const std::filesystem::path file = m_parts.dataFolder() / LOG_FILE;
    const std::string line = m_parts.clock.now().toIsoString() + " " + values::replaceControlChars(text) + "\r\n";
    // A failed write is reported and not thrown, so onLoggedIn still goes on to answer its
    // callers.
    if (const int error = platform::appendInOneWrite(file, line, 0644); error != 0)
        m_parts.errors.ReportError("frmSQLServerCheck.Timer", false,
            values::Error{values::ERR_DEVICE_IO, "Could not write " + file.string() + ": " + std::strerror(error)});
}

}  // namespace ostrel::dialogs
