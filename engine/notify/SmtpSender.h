// SPDX-License-Identifier: GPL-3.0-or-later
// SmtpSender: hands composed messages to an SMTP server through libcurl on the Qt event loop.
// One message is on the wire at a time, the rest wait in order; every send ends in its callback
// with its outcome (which recipients the server refused, and whether a retry could help), and
// nothing is retried here. It knows no settings: the caller passes the server, login and
// envelope with each message. Passwords go to libcurl only, never to a trace or log.
#pragma once

#include "engine/net/CurlMulti.h"
#include "values/Result.h"

#include <QObject>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::engine {

struct SmtpServer {
    /// "host", "host:port" (SMTP, port 25, STARTTLS when the server offers it),
    /// "smtp://host:port" (the same) or "smtps://host:port" (TLS from the start, port 465).
    std::string server;
    std::string userName;  // AUTH only when set
    std::string password;
    std::string caFile;  // extra trusted certificates (PEM); empty for the system's store
    std::chrono::milliseconds connectTimeout{30000};
    /// Longest quiet spell (a reply that does not come, an upload that does not move) before the
    /// send fails; RFC 5321 4.5.3.2 asks for minutes, a notification queue cannot wait longer.
    std::chrono::seconds replyTimeout{120};
};

struct SmtpEnvelope {
    std::string from;                     // MAIL FROM, a bare address
    std::vector<std::string> recipients;  // RCPT TO, bare addresses
};

/// A recipient the server refused, with its reply ("550 5.1.1 No such user").
struct RefusedRecipient {
    std::string address;
    int replyCode = 0;
    std::string reply;
};

struct SmtpOutcome {
    /// Ok once the server took the message for at least one recipient; otherwise the error's
    /// code is the CURLcode and its message libcurl's description.
    values::Result<void> sent;
    /// Every refused recipient, also when the server took the message for the others.
    std::vector<RefusedRecipient> refused;
    int replyCode = 0;  // the server's last reply code; 0 when it never answered

    /// The server refused the message itself or every recipient for good (a 5xx reply): sending
    /// it again cannot help. Login refusals are not final: they end when the settings are fixed.
    bool permanent() const;
    /// The server answered this message's own commands with a 4xx reply (mailbox busy, try
    /// later): the server works, so other messages can go now and this one at the next cycle.
    bool deferred() const;
};

/// The URL libcurl is given for a server text, or an error for a scheme other than smtp/smtps.
values::Result<std::string> smtpUrl(std::string_view server);

/**
 * Lives on the UI thread and is driven by its event loop. `send` queues; the callback runs on the
 * loop once the server accepted the message for at least one recipient or the send failed.
 * Signal `idle` is emitted when the last queued message has finished. A certificate the system's
 * trust store (or `caFile`) does not vouch for fails the send with "certificate of <host> not
 * trusted: " and libcurl's reason.
 */
class SmtpSender : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const SmtpOutcome&)>;
    using Trace = std::function<void(const std::string&)>;

    explicit SmtpSender(QObject* parent = nullptr);
    ~SmtpSender() override;

    /// False when libcurl could not be started; every send then fails at once.
    bool available() const { return m_multi.valid(); }
    /// Receives the SMTP dialogue line by line, with the login masked (empty: none).
    void setTrace(Trace trace) { m_trace = std::move(trace); }

    void send(const SmtpServer& server, SmtpEnvelope envelope, std::string message, Done done);
    /// Messages not yet finished, the one on the wire included.
    size_t pending() const { return m_queue.size() + (m_active ? 1 : 0); }
    /// Ends every unfinished send at once; each callback receives `reason`.
    void abortAll(const values::Error& reason);

signals:
    void idle();

private:
    struct Transfer;
    enum class TraceKind { Client, Server, Info };
    /// Starts the next queued message; emits idle when none is left after one has ended.
    void startNext(bool finishedOne);
    values::Result<void> begin(Transfer& transfer);
    void finish(CURLcode code);
    void traceLine(Transfer& transfer, std::string_view text, TraceKind kind);
    static void noteDialogue(Transfer& transfer, std::string_view line, bool client);
    static int onDebug(CURL* easy, curl_infotype type, char* data, size_t size, void* userp);
    static size_t onRead(char* buffer, size_t size, size_t count, void* userp);

    CurlMulti m_multi;
    Trace m_trace;
    std::deque<std::unique_ptr<Transfer>> m_queue;
    std::unique_ptr<Transfer> m_active;
};

}  // namespace ostrel::engine
