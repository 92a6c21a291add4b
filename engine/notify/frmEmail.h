// SPDX-License-Identifier: GPL-3.0-or-later
// frmEmail: the monitor's notification sender. E-mail goes out at once to an explicit address or
// waits in batches (one per site, one for the default address) that the mail timer `SendTimer`
// sends every `EmailEvery` ticks; SMS requests go to the Textolan gateway (TCP or its poll file)
// and network messages by UDP. It reads the settings and sites at each call, so the options
// dialog's changes count at once, and touches no other state. No failure reaches a caller: each
// is written to the program log or reported with its label. Mail leaves one message at a time
// from a bounded backlog: a send that fails for a reason a retry can mend (server down, silent,
// untrusted certificate, login refused) keeps the message, and everything queued behind it, for
// the next timer cycle; a message the server took is never sent again.
#pragma once

#include "NetMessageSender.h"
#include "NotifyBacklog.h"
#include "SMSServerProtocol.h"
#include "SmtpSender.h"

#include "core/ErrorReporter.h"
#include "core/ProgramLog.h"
#include "core/grid/MainWindowState.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"
#include "core/visits/NotificationSender.h"
#include "platform/Clock.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::engine {

/**
 * Owned by the wiring class, on the UI thread; the mail timer and every socket run on its event
 * loop and nothing here waits on a socket (QueryUnload only runs the loop until the last mail has
 * gone). Signal `pendingEmailChanged` says how the status band's tool `miEmail` must look:
 * visible with the caption (" 3 Pending Messages") while notification mail waits, hidden after
 * the batches were sent. Signal `mailSettled` says no mail is on the wire and none will leave
 * before the next cycle (all sent, or the rest held back after a failure).
 */
class frmEmail : public QObject, public core::NotificationSender {
    Q_OBJECT
public:
    /// The mail timer's interval.
    static constexpr int SEND_TIMER_MS = 65000;

    frmEmail(const core::GlobalSettings& settings, core::SiteTable& sites, const core::MainWindowState& state,
        core::ProgramLog& programLog, core::ErrorReporter& errors, const platform::Clock& clock,
        QObject* parent = nullptr);
    ~frmEmail() override;

    /// A notification text: at once to `address` when one is given, else into the batch of
    /// `site` (1-based; 0 or less for none) and/or the default batch. Nothing when no mail server
    /// is set.
    void SendEmail(std::string_view text, int32_t site, std::string_view address) override;
    /// One message to `to` (";" or "," between addresses) with `text`; `file`, when not empty, is
    /// sent with it: with `html` set the file is the message, `text` a paragraph at its top.
    /// Failures are reported; the message is tried again at the next cycle unless the server
    /// refused it for good.
    void sndEmailTo(std::string_view to, std::string_view text, std::string_view file, bool html);
    /// Queues (TCP) or writes (poll file) one request per number; empty, or the description of
    /// the failure that stopped it.
    std::string SendSMSMessage(std::string_view numbers, std::string_view text) override;
    /// One datagram "DISPLAY " + text + ESC to each listed host on `NetAlertUDPPort`.
    void SendNETMessage(std::string_view hosts, std::string_view text) override;

    /// The mail timer; the main window's StartTimers enables it.
    QTimer& SendTimer() { return m_sendTimer; }
    /// The timer's tick: every `EmailEvery` ticks the batches are sent and the SMS queue tried.
    void Email_SendTimer();

    /// Before unloading: sends every batch and runs the event loop until the mail has gone (at
    /// most `flushLimit`; a send still running then is reported as failed, and what is unsent
    /// stays queued).
    void QueryUnload();
    /// Closes the gateway connection and the UDP socket and drops unsent mail and SMS requests,
    /// with one program-log line for each queue; refused (false, nothing closed) while the
    /// monitor runs as a service.
    bool Unload();

    int32_t pendingCount() const { return m_pendingCount; }
    const std::string& defaultBatch() const { return m_defaultBatch; }
    std::string SMSQueue() const { return m_sms.SMSQueue(); }
    bool mailUnavailable() const { return m_mailUnavailable; }
    /// Messages not yet taken by the mail server, the one on the wire included.
    size_t unsentMail() const { return m_outbox.size() + (m_sending ? 1 : 0); }

    /// Transport details the settings do not hold: trusted certificates, time-outs.
    void setMailTransport(const SmtpServer& options) { m_transport = options; }
    void setFlushLimit(std::chrono::milliseconds limit) { m_flushLimit = limit; }
    void setSmsConnectTimeout(std::chrono::milliseconds timeout) { m_sms.setConnectTimeout(timeout); }

signals:
    void pendingEmailChanged(bool visible, const QString& caption);
    void mailSettled();

private:
    struct OutgoingMail {
        std::string to;  // the list as the caller gave it, for the failure's label
        SmtpEnvelope envelope;
        std::string bytes;          // composed once, so a retry sends the same message (same Message-ID)
        uint64_t triedInCycle = 0;  // the cycle whose try the server deferred
    };
    using Outbox = NotifyBacklog<OutgoingMail>;

    void Email_SendPending();
    values::Result<OutgoingMail> composeMail(
        std::string_view to, std::string_view text, std::string_view file, bool html) const;
    SmtpServer mailServer() const;
    void sendNextMail();
    void onMailSent(const SmtpOutcome& outcome);
    /// Entries at the head of the backlog already tried in this cycle.
    size_t triedThisCycle() const;
    bool mailBusy() const { return m_sending || (!m_mailHeld && triedThisCycle() < m_outbox.size()); }
    void logDropped();
    void ConnectSMSServer();
    void setPendingCount(int32_t count);
    values::Result<void> appendPollFile(const std::string& line) const;
    void reportMailFailure(const std::string& to, const values::Error& error);

    const core::GlobalSettings& m_settings;
    core::SiteTable& m_sites;
    const core::MainWindowState& m_state;
    core::ProgramLog& m_programLog;
    core::ErrorReporter& m_errors;
    const platform::Clock& m_clock;

    SmtpSender m_smtp;
    SMSServerProtocol m_sms;
    NetMessageSender m_net;
    QTimer m_sendTimer;
    SmtpServer m_transport;
    std::chrono::milliseconds m_flushLimit{std::chrono::seconds(30)};

    Outbox m_outbox;
    std::optional<Outbox::Entry> m_sending;
    bool m_mailHeld = false;  // the server failed: the rest waits for the next cycle
    uint64_t m_cycle = 1;

    std::string m_defaultBatch;
    int32_t m_pendingCount = 0;
    int16_t m_tickCounter = 0;
    bool m_mailUnavailable = false;
};

}  // namespace ostrel::engine
