// SPDX-License-Identifier: GPL-3.0-or-later
// EmailTest: the options dialog's "Send Test Email": one message through the mail server typed on
// the page, saved or not, with the SMTP dialogue traced line by line (">" sent, "<" received, "?"
// the client's own notes) into the window's list and the program log, the log-in masked. Runs on
// the UI thread's event loop through the engine's SmtpSender; stores no setting.
#pragma once

#include "ConnectionTest.h"

#include "core/ProgramLog.h"
#include "engine/notify/SmtpSender.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::dialogs {

/// The boxes of the page, as typed.
struct EmailTestValues {
    std::string server;    // txtSMTPServer
    std::string userName;  // txtSMTPUser
    std::string password;  // txtSMTPPassword
    std::string from;      // txtFromAddress
    std::string sendTo;    // txtSendTo, addresses separated by ";" or ","
};

/**
 * Owned by the options window. `run` starts a test (ending one still running); `done` follows on
 * the loop with the outcome: ok with no box, or "Email Failed: " and the reason in a plain box.
 * Signal `traced` carries each line as it is added to the trace.
 */
class EmailTest : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const ConnectionTestOutcome&)>;

    EmailTest(core::ProgramLog& log, std::string appTitle, QObject* parent = nullptr);

    /// A server that takes longer to connect, or stays quiet longer, fails the test.
    void setTimeout(std::chrono::seconds timeout) { m_timeout = timeout; }
    void run(const EmailTestValues& values, Done done);
    bool running() const { return m_sender.pending() > 0; }
    const std::vector<std::string>& trace() const { return m_trace; }

signals:
    void traced(const QString& line);

private:
    void addLine(const std::string& line);
    void onSent(const engine::SmtpOutcome& outcome, const Done& done);

    core::ProgramLog& m_log;
    std::string m_appTitle;
    engine::SmtpSender m_sender;
    std::chrono::seconds m_timeout{30};
    std::vector<std::string> m_trace;
    uint64_t m_run = 0;
};

}  // namespace ostrel::dialogs
