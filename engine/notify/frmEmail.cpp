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
    // An empty file sets the fail bit on `bytes`, not on `in`, so it yields an empty string and no
    // error.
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
    // Just the interval and the connection are set here; the constructor does not start the timer.
    m_sendTimer.setInterval(SEND_TIMER_MS);
    connect(&m_sendTimer, &QTimer::timeout, this, &frmEmail::Email_SendTimer);
    if (!m_smtp.available()) {
        m_programLog.WriteProgramLog(
            "SMTP Error loading winsock: " + CurlMulti::versionText() + " libcurl could not be started");
        // Makes sndEmailTo return at once from now on, so the failure is logged here and not again
        // for each message.
        m_mailUnavailable = true;
    }
}

frmEmail::~frmEmail() = default;

// With an address the text is sent directly, outside the batches and the pending count. Otherwise
// it waits for Email_SendPending: a site with its own address gets it in its batch, the default
// batch too if EmailGlobalAlso is set; site 0, an unknown site or one without an address uses the
// default batch.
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
    // The count stops at the largest int32_t instead of overflowing. It goes up once per call,
    // even when the text entered two batches.
    if (m_pendingCount < std::numeric_limits<int32_t>::max())
        setPendingCount(m_pendingCount + 1);
}

void frmEmail::sndEmailTo(std::string_view to, std::string_view text, std::string_view file, bool html)
{
    if (m_mailUnavailable)
        return;
    // The message is composed now, so its text, date and sender stay as they are at this moment
    // however long it waits. A failure here, such as an attachment that cannot be opened, is
    // reported and nothing is queued.
    Result<OutgoingMail> mail = composeMail(to, text, file, html);
    if (!mail) {
        reportMailFailure(std::string(to), mail.error());
        return;
    }
    // Read before the call, because the order in which arguments are evaluated is not fixed and
    // the move could empty the mail first.
    const size_t bytes = mail->bytes.size();
    m_outbox.push(std::move(mail).value(), m_clock.now().toTimePoint(), bytes);
    sendNextMail();
}

Result<frmEmail::OutgoingMail> frmEmail::composeMail(
    std::string_view to, std::string_view text, std::string_view file, bool html) const
{
    // Makes ';' and ',' equal as separators before the list is split.
    const std::string recipientsText = values::replaceAll(to, ";", ",");
    MailMessage message;
    message.from = m_settings.EmailFrom;
    message.to = splitRecipients(recipientsText);
    message.subject = m_settings.EmailSubject;
    message.text = std::string(text);
    message.date = m_clock.now().toTimePoint();
    // Made once per message and part of the built bytes, so a retry goes out with the same id.
    message.messageId = makeMessageId(m_settings.EmailFrom, message.date);
    message.html = html;
    if (!file.empty()) {
        Result<std::string> bytes = readWholeFile(std::string(file));
        if (!bytes)
            return bytes.error();
        // Mail readers show a single HTML body as the message; a text part and an inline
        // attachment would show as a caption and a file to open.
        if (html) {
            message.text = htmlWithCaption(text, *bytes);
        } else {
            // The attachment is named after the last part of the path: "/var/log/day.txt" becomes
            // "day.txt".
            const std::string name = std::filesystem::path(std::string(file)).filename().string();
            message.attachment = MailAttachment{name, std::move(bytes).value(), false};
        }
    }
    // The message's headers keep the recipients as written, while the envelope takes what
    // envelopeAddress makes of each, as SMTP commands need bare addresses.
    SmtpEnvelope envelope{envelopeAddress(m_settings.EmailFrom), {}};
    for (const std::string& recipient : message.to)
        envelope.recipients.push_back(envelopeAddress(recipient));
    return OutgoingMail{std::string(to), std::move(envelope), message.build()};
}

SmtpServer frmEmail::mailServer() const
{
    // Starts from m_transport and fills in the server and login from the settings at each send, so
    // a corrected password also serves messages already waiting. Without a user name no password
    // is passed on.
    SmtpServer server = m_transport;
    server.server = m_settings.EmailServer;
    server.userName = m_settings.EmailUserName;
    server.password = m_settings.EmailUserName.empty() ? std::string() : m_settings.EmailPassword;
    return server;
}

// Counts the messages at the head of the outbox already tried in this cycle, which is also the
// index of the next one to try. With m_cycle 7 and marks 7, 7, 6, 5 the result is 2. Stopping at
// the first other mark works because onMailSent puts tried messages back at exactly this position.
size_t frmEmail::triedThisCycle() const
{
    size_t tried = 0;
    for (const auto& entry : m_outbox.entries()) {
        if (entry.item.triedInCycle != m_cycle)
            break;
        ++tried;
    }
    return tried;
}

void frmEmail::sendNextMail()
{
    // One message is out at a time, and m_mailHeld stops further tries until Email_SendPending
    // clears it.
    if (m_sending || m_mailHeld)
        return;
    // Messages the server deferred in this cycle stay at the head, in order, for the next one.
    const size_t next = triedThisCycle();
    if (next == m_outbox.size())
        return;
    // The entry stays in m_sending while SmtpSender works on its own copies, so onMailSent still
    // has the complete message to put back.
    m_sending = m_outbox.take(next);
    const OutgoingMail& mail = m_sending->item;
    m_smtp.send(mailServer(), mail.envelope, mail.bytes, [this](const SmtpOutcome& outcome) { onMailSent(outcome); });
}

void frmEmail::onMailSent(const SmtpOutcome& outcome)
{
    // m_sending is emptied first, as sendNextMail below does nothing while it is set.
    Outbox::Entry entry = std::move(*m_sending);
    m_sending.reset();
    std::vector<std::string> again;  // refused for now (RFC 5321 4.2.1: 4yz), tried again later
    for (const RefusedRecipient& refused : outcome.refused) {
        m_programLog.WriteProgramLog("SMTP: recipient " + refused.address + " refused: " + refused.reply);
        // The refused list holds codes from 400 up, so this picks the 4xx ones. Those with 5xx are
        // logged and not tried again.
        if (refused.replyCode < 500)
            again.push_back(refused.address);
    }
    if (outcome.sent) {
        if (!again.empty()) {
            // The message did reach somebody, so just the deferred recipients are kept and the
            // others get no second copy. If a accepts, b answers 450 and c 550, the entry goes
            // back with b alone.
            Outbox::Entry rest = entry;
            rest.item.envelope.recipients = std::move(again);
            rest.item.triedInCycle = m_cycle;
            m_outbox.putBack(std::move(rest), triedThisCycle());
        }
    } else {
        m_programLog.WriteProgramLog("SMTP: " + outcome.sent.error().message);
        reportMailFailure(entry.item.to, outcome.sent.error());
        // A permanent refusal drops the message. Any other failure puts the whole entry back,
        // marked with this cycle so that sendNextMail passes over it until the next one.
        if (!outcome.permanent()) {
            // A server that fails (down, silent, untrusted, login refused) would fail every
            // message: the rest waits too. One it only deferred does not hold up the others.
            m_mailHeld = !outcome.deferred();
            entry.item.triedInCycle = m_cycle;
            m_outbox.putBack(std::move(entry), triedThisCycle());
        }
    }
    // Goes on to the next message, or does nothing when mail is held or the rest was tried in this
    // cycle. mailSettled, emitted below once nothing is busy, is what QueryUnload waits for.
    sendNextMail();
    if (!mailBusy())
        emit mailSettled();
}

void frmEmail::reportMailFailure(const std::string& to, const Error& error)
{
    m_errors.ReportError("*Email notification to: " + to + " failed.", false, error);
}

void frmEmail::logDropped()
{
    constexpr char BOUND[] = " unsent messages dropped, the oldest first (kept: 1000 or 64 MB at most, for 24 hours)";
    // Ties the numbers in the text above to the real limits: changing one without the other stops
    // the build.
    static_assert(
        Outbox::MAX_MESSAGES == 1000 && Outbox::MAX_AGE == std::chrono::hours(24) && Outbox::MAX_BYTES == 64u << 20);
    if (const size_t mail = m_outbox.takeDropped())
        m_programLog.WriteProgramLog("SMTP: " + std::to_string(mail) + BOUND);
    if (const size_t sms = m_sms.takeDropped())
        m_programLog.WriteProgramLog("SMS queue: " + std::to_string(sms) + BOUND);
}

void frmEmail::Email_SendPending()
{
    // A new cycle: what failed at the last one is tried again first.
    m_mailHeld = false;
    // Marks from earlier cycles no longer match, so triedThisCycle is 0 again and sending starts
    // at the head, where the failed messages are.
    ++m_cycle;
    // Comes before the first send, so a message that is too old is not tried once more.
    m_outbox.expire(m_clock.now().toTimePoint());
    for (int32_t n = 1; n <= m_sites.SiteCount(); ++n) {
        core::SiteRecord& site = m_sites.site(n);
        if (site.PendingEmailText.empty())
            continue;
        sndEmailTo(site.EmailAddress, site.PendingEmailText, "", false);
        site.PendingEmailText.clear();
    }
    if (!m_defaultBatch.empty())
        sndEmailTo(m_settings.EmailSendTo, m_defaultBatch, "", false);
    // Cleared even if composing failed: sndEmailTo has reported that, and the same text would fail
    // again.
    m_defaultBatch.clear();
    setPendingCount(0);
    // Needed when no batch had text: messages left from the last cycle would otherwise not be
    // started. If one is already out, the call does nothing.
    sendNextMail();
    logDropped();
}

void frmEmail::setPendingCount(int32_t count)
{
    m_pendingCount = count;
    const std::string caption = values::Str(count) + " Pending Messages";
    emit pendingEmailChanged(count > 0, count > 0 ? QString::fromStdString(caption) : QString());
}

void frmEmail::Email_SendTimer()
{
    // With EmailEvery at 5, four ticks return below and the fifth runs the cycle and starts again
    // from 0. With 1 or less, each tick runs it.
    ++m_tickCounter;
    if (m_tickCounter < m_settings.EmailEvery)
        return;
    m_tickCounter = 0;
    // Done before ConnectSMSServer, so commands a day old are not delivered late.
    m_sms.expire(m_clock.now().toTimePoint());
    Email_SendPending();
    ConnectSMSServer();
}

// Returns an empty text on success, or the error of the poll file. Trouble with the TCP gateway
// does not show in the result, as commands are just queued here; it goes to the program log.
std::string frmEmail::SendSMSMessage(std::string_view numbers, std::string_view text)
{
    const NotifyList list = splitNotifyList(numbers);
    for (const std::string& number : list.items) {
        if (!number.empty() && m_settings.SMSConnect != 0) {
            const Result<void> written = appendPollFile(pollFileLine(number, text, m_clock.now()));
            if (!written) {
                m_programLog.WriteProgramLog(SMS_FAILED + written.error().message);
                // Ends at the first failed write: numbers before it are already in the file, those
                // after it are not tried. The caller gets the bare message, the log the prefixed
                // one.
                return written.error().message;
            }
        } else if (!number.empty()) {
            m_sms.queueCommand(smsCommand(number, text, m_clock.now()), m_clock.now().toTimePoint());
        }
        // Runs in poll-file mode too, where it can still deliver commands queued earlier; with an
        // empty queue there is nothing to start.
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
    // Built anew at each call, so changed settings apply at the next connect. A stored port of
    // -25536 becomes 40000 (65536 - 25536).
    m_sms.ConnectSMSServer({m_settings.SMSServerName, portOf(m_settings.SMSServerPort), m_state.VersionText});
}

void frmEmail::SendNETMessage(std::string_view hosts, std::string_view text)
{
    m_net.SendNETMessage(std::string(hosts), std::string(text), portOf(m_settings.NetAlertUDPPort));
}

void frmEmail::QueryUnload()
{
    // Sends the batches and retries held mail one last time; what follows just waits for the
    // result.
    Email_SendPending();
    if (mailBusy()) {
        // Bounded, so a dead mail server cannot hold up the end of the program for long.
        QEventLoop loop;
        connect(this, &frmEmail::mailSettled, &loop, &QEventLoop::quit);
        QTimer::singleShot(m_flushLimit, &loop, &QEventLoop::quit);
        // Transfers are driven by the event loop, so blocking here instead would stop them. Other
        // events run meanwhile as well, the send timer included.
        loop.exec();
    }
    // Has nothing to end if the mail settled in time. Otherwise the callback puts the message back
    // and sets m_mailHeld, which keeps sendNextMail from starting another.
    m_smtp.abortAll({int(CURLE_OPERATION_TIMEDOUT), "The program ended before the mail server answered"});
}

bool frmEmail::Unload()
{
    // In service mode the sender refuses to close, and its timer, connections and queues stay as
    // they are.
    if (m_state.ServiceMode)
        return false;
    // Stopped first, so no new cycle begins while the rest is taken down.
    m_sendTimer.stop();
    m_sms.close();
    m_net.close();
    m_smtp.abortAll({int(CURLE_ABORTED_BY_CALLBACK), "The notification sender was closed"});
    // Has to follow abortAll, whose callback returns the unfinished message to the outbox.
    // logDropped comes last, once both queues are empty.
    m_outbox.clear();
    m_sms.dropQueue();
    logDropped();
    return true;
}

}  // namespace ostrel::engine
