// SPDX-License-Identifier: GPL-3.0-or-later
// The test mail; see EmailTest.h.
#include "EmailTest.h"

#include "engine/notify/MailMessage.h"

#include <chrono>

namespace ostrel::dialogs {
namespace {

/// The sender's trace marks ("> ", "< ", "* ") as the window lists them.
std::string traceMark(const std::string& line)
{
    // "> EHLO" becomes ">EHLO": the blank after the mark goes and the direction stays.
    if (line.size() >= 2 && line[1] == ' ' && (line[0] == '>' || line[0] == '<'))
        return line.substr(0, 1) + line.substr(2);
    // The client's own notes change their mark, so "* Connected" becomes "?Connected".
    if (line.size() >= 2 && line[0] == '*' && line[1] == ' ')
        return "?" + line.substr(2);
    // A line with no known mark keeps its whole text behind "?".
    return "?" + line;
}

}  // namespace

// The trace handler is set once here and serves each later run, so the sender's lines reach the
// list, the log and the signal through addLine().
EmailTest::EmailTest(core::ProgramLog& log, std::string appTitle, QObject* parent)
    : QObject(parent), m_log(log), m_appTitle(std::move(appTitle)), m_sender(this)
{
    m_sender.setTrace([this](const std::string& line) { addLine(traceMark(line)); });
}

void EmailTest::addLine(const std::string& line)
{
    m_trace.push_back(line);
    m_log.WriteProgramLog(line);
    emit traced(QString::fromStdString(line));
}

void EmailTest::run(const EmailTestValues& values, Done done)
{
    // A test still running ends unseen: only the newest one reports.
    const uint64_t run = ++m_run;
    // m_run has already moved on, so if the abort reports the old test's outcome, the callback's
    // number no longer matches and the old `done` is not called. Raising the number after the
    // abort would let that outcome through.
    if (running())
        m_sender.abortAll(values::Error{values::ERR_DEVICE_IO, "test started again"});
    // Cleared after the abort, so that lines traced while the old test ends do not stay in the new
    // list.
    m_trace.clear();
    // This first line bypasses addLine() because the log gets a different wording.
    m_trace.push_back("Sending A Test Email To " + values.sendTo);
    emit traced(QString::fromStdString(m_trace.back()));
    m_log.WriteProgramLog("Sending a test email to: " + values.sendTo);

    engine::SmtpServer server;
    server.server = values.server;
    server.userName = values.userName;
    // A password typed without a user name is not handed to the sender.
    server.password = values.userName.empty() ? std::string() : values.password;
    server.connectTimeout = m_timeout;
    server.replyTimeout = m_timeout;

    const auto now = std::chrono::system_clock::now();
    engine::MailMessage message;
    message.from = values.from;
    message.to = engine::splitRecipients(values.sendTo);
    message.subject = m_appTitle + " Test Email";
    message.text = "This is a test email from " + m_appTitle;
    message.date = now;
    message.messageId = engine::makeMessageId(engine::envelopeAddress(values.from), now);
    // The message headers keep the sender and recipients as typed, while the SMTP envelope gets
    // them through envelopeAddress().
    engine::SmtpEnvelope envelope{engine::envelopeAddress(values.from), {}};
    for (const std::string& to : message.to)
        envelope.recipients.push_back(engine::envelopeAddress(to));
    // The callback carries its own run number by value; comparing it with m_run tells the newest
    // test from one that was replaced.
    m_sender.send(server, std::move(envelope), message.build(),
        [this, run, done = std::move(done)](const engine::SmtpOutcome& outcome) {
            if (run == m_run)
                onSent(outcome, done);
        });
}

// Success adds no line of its own, as the traced dialogue already shows it. A failure goes to the
// log even when no `done` was given.
void EmailTest::onSent(const engine::SmtpOutcome& outcome, const Done& done)
{
    if (outcome.sent) {
        if (done)
            done({true, std::nullopt});
        return;
    }
    const std::string reason = outcome.sent.error().message;
    m_log.WriteProgramLog("Test email failed: " + reason);
    if (done)
        done(testOutcome(false, m_appTitle, "Email Failed: " + reason, platform::PromptIcon::None));
}

}  // namespace ostrel::dialogs
