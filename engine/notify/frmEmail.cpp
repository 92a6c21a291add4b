// SPDX-License-Identifier: GPL-3.0-or-later
// The notification sender: e-mail batches and their timer, SMS requests and network messages;
// see frmEmail.h.
#include "frmEmail.h"

#include "MailMessage.h"
#include "NotifyFraming.h"

#include "platform/PosixFile.h"
#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <QEventLoop>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace ostrel::engine {

using values::Error;
using values::Result;

namespace {

// Each text enters a batch followed by a blank line.
constexpr char BATCH_SEPARATOR[] = "\r\n\r\n";
constexpr char POLL_FILE_NAME[] = "POLLED.TXT";
constexpr char SMS_FAILED[] = "Failed to send message to Textolan: ";

/// The port settings are 16-bit Integers; their 16 bits are the port, so ports above 32767 work.
uint16_t portOf(int16_t setting) { return static_cast<uint16_t>(setting); }

Result<std::string> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Error{values::ERR_FILE_NOT_FOUND, "File not found: " + path};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        return Error{values::ERR_PATH_ACCESS, "Path/File access error: " + path};
    return bytes.str();
}

}  // namespace

frmEmail::frmEmail(const core::GlobalSettings& settings, core::SiteTable& sites, const core::MainWindowState& state,
    core::ProgramLog& programLog, core::ErrorReporter& errors, const platform::Clock& clock, QObject* parent)
    : QObject(parent), m_settings(settings), m_sites(sites), m_state(state), m_programLog(programLog), m_errors(errors),
      m_clock(clock), m_smtp(this),
      m_sms([this](const std::string& text) { m_programLog.WriteProgramLog(text); },
          [this](const Error& error, const std::string& label) { m_errors.ReportError(label, false, error); }, this),
      m_net([this](const std::string& text) { m_programLog.WriteProgramLog(text); }, this)
{
    m_sendTimer.setInterval(SEND_TIMER_MS);
    connect(&m_sendTimer, &QTimer::timeout, this, &frmEmail::Email_SendTimer);
    if (!m_smtp.available()) {
        m_programLog.WriteProgramLog(
            "SMTP Error loading winsock: " + CurlMulti::versionText() + " libcurl could not be started");
        m_mailUnavailable = true;
    }
}

frmEmail::~frmEmail() = default;

void frmEmail::SendEmail(std::string_view text, int32_t site, std::string_view address)
{
    if (m_settings.EmailServer.empty())
        return;
    if (!address.empty()) {
        sndEmailTo(address, text, "", false);
        return;
    }
    std::string_view forDefault = text;
    if (site > 0 && site <= m_sites.SiteCount() && !m_sites.site(site).EmailAddress.empty()) {
        core::SiteRecord& record = m_sites.site(site);
        record.PendingEmailText.append(text).append(BATCH_SEPARATOR);
        if (!record.EmailGlobalAlso)
            forDefault = {};
    }
    if (m_settings.EmailSendTo.empty())
        return;
    if (!forDefault.empty())
        m_defaultBatch.append(forDefault).append(BATCH_SEPARATOR);
    if (m_pendingCount < std::numeric_limits<int32_t>::max())
        setPendingCount(m_pendingCount + 1);
}

void frmEmail::sndEmailTo(std::string_view to, std::string_view text, std::string_view file, bool html)
{
    if (m_mailUnavailable)
        return;
    const std::string recipientsText = values::replaceAll(to, ";", ",");
    MailMessage message;
    message.from = m_settings.EmailFrom;
    message.to = splitRecipients(recipientsText);
    message.subject = m_settings.EmailSubject;
    message.text = std::string(text);
    message.date = m_clock.now().toTimePoint();
    message.messageId = makeMessageId(m_settings.EmailFrom, message.date);
    // With a file, the HTML flag is the file's: it is shown as the message after the text.
    message.html = html && file.empty();
    if (!file.empty()) {
        Result<std::string> bytes = readWholeFile(std::string(file));
        if (!bytes) {
            reportMailFailure(std::string(to), bytes.error());
            return;
        }
        const std::string name = std::filesystem::path(std::string(file)).filename().string();
        message.attachment = MailAttachment{name, std::move(bytes).value(), html};
    }

    SmtpServer server = m_transport;
    server.server = m_settings.EmailServer;
    server.userName = m_settings.EmailUserName;
    server.password = m_settings.EmailUserName.empty() ? std::string() : m_settings.EmailPassword;
    SmtpEnvelope envelope{envelopeAddress(m_settings.EmailFrom), message.to};
    m_smtp.send(
        server, std::move(envelope), message.build(), [this, recipients = std::string(to)](const Result<void>& result) {
            if (!result)
                reportMailFailure(recipients, result.error());
        });
}

void frmEmail::reportMailFailure(const std::string& to, const Error& error)
{
    m_errors.ReportError("*Email notification to: " + to + " failed.", false, error);
}

void frmEmail::Email_SendPending()
{
    for (int32_t n = 1; n <= m_sites.SiteCount(); ++n) {
        core::SiteRecord& site = m_sites.site(n);
        if (site.PendingEmailText.empty())
            continue;
        sndEmailTo(site.EmailAddress, site.PendingEmailText, "", false);
        site.PendingEmailText.clear();
    }
    if (!m_defaultBatch.empty())
        sndEmailTo(m_settings.EmailSendTo, m_defaultBatch, "", false);
    m_defaultBatch.clear();
    setPendingCount(0);
}

void frmEmail::setPendingCount(int32_t count)
{
    m_pendingCount = count;
    const std::string caption = values::Str(count) + " Pending Messages";
    emit pendingEmailChanged(count > 0, count > 0 ? QString::fromStdString(caption) : QString());
}

void frmEmail::Email_SendTimer()
{
    ++m_tickCounter;
    if (m_tickCounter < m_settings.EmailEvery)
        return;
    m_tickCounter = 0;
    Email_SendPending();
    ConnectSMSServer();
}

std::string frmEmail::SendSMSMessage(std::string_view numbers, std::string_view text)
{
    const NotifyList list = splitNotifyList(numbers);
    for (const std::string& number : list.items) {
        if (!number.empty() && m_settings.SMSConnect != 0) {
            const Result<void> written = appendPollFile(pollFileLine(number, text, m_clock.now()));
            if (!written) {
                m_programLog.WriteProgramLog(SMS_FAILED + written.error().message);
                return written.error().message;
            }
        } else if (!number.empty()) {
            m_sms.queueCommand(smsCommand(number, text, m_clock.now()));
        }
        ConnectSMSServer();
    }
    return {};
}

Result<void> frmEmail::appendPollFile(const std::string& line) const
{
    // The gateway watches this one file; the folder setting carries its own separator.
    const std::string path = m_settings.SMSFolder + POLL_FILE_NAME;
    // One write, so a line never interleaves with the gateway's own handling of the file.
    if (const int err = platform::appendInOneWrite(path, line, 0644))
        return Error{err == ENOENT ? values::ERR_PATH_NOT_FOUND : values::ERR_PATH_ACCESS,
            std::string(std::strerror(err)) + ": " + path};
    return {};
}

void frmEmail::ConnectSMSServer()
{
    m_sms.ConnectSMSServer({m_settings.SMSServerName, portOf(m_settings.SMSServerPort), m_state.VersionText});
}

void frmEmail::SendNETMessage(std::string_view hosts, std::string_view text)
{
    m_net.SendNETMessage(std::string(hosts), std::string(text), portOf(m_settings.NetAlertUDPPort));
}

void frmEmail::QueryUnload()
{
    Email_SendPending();
    if (m_smtp.pending() > 0) {
        // Bounded, so a dead mail server cannot hold up the end of the program for long.
        QEventLoop loop;
        connect(&m_smtp, &SmtpSender::idle, &loop, &QEventLoop::quit);
        QTimer::singleShot(m_flushLimit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    m_smtp.abortAll({int(CURLE_OPERATION_TIMEDOUT), "The program ended before the mail server answered"});
}

bool frmEmail::Unload()
{
    if (m_state.ServiceMode)
        return false;
    m_sendTimer.stop();
    m_sms.close();
    m_net.close();
    m_smtp.abortAll({int(CURLE_ABORTED_BY_CALLBACK), "The notification sender was closed"});
    return true;
}

}  // namespace ostrel::engine
