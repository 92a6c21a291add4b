// SPDX-License-Identifier: GPL-3.0-or-later
// SMSServerProtocol: the TCP dialogue with the SMS gateway program Textolan, and `SMSQueue`, the
// commands waiting for it. Every line both ways ends with SOH; queued commands end with ESC.
// Owned by the notification sender, runs on the UI thread's event loop through QTcpSocket and
// never waits on the socket. What goes wrong is written to the program log through the sinks
// given at construction; nothing is raised to callers. A command leaves the queue only once it
// has been handed to the gateway: a refused connection or a failed write keeps it for the next
// timer cycle, within the backlog's bound.
//
// Dialogue states (the socket's state is the state):
//   unconnected --ConnectSMSServer (commands queued)--> connecting   [ConnectSMSServer]
//   connecting  --connected--> sends "IDRCU." line                 [onConnected]
//   connecting  --error or time-out--> unconnected, queue kept       [onConnectFailed]
//   connected   --"OK"/"SENT"/other reply, commands left--> next command   [onLine, SendNextSMS]
//   connected   --reply, queue empty--> closing                      [onLine]
//   connected   --ConnectSMSServer--> sends "IDRCU." line again      [ConnectSMSServer]
//   connected   --closed by Textolan--> unconnected, queue kept for the next cycle
#pragma once

#include "NotifyBacklog.h"
#include "NotifyFraming.h"
#include "values/Result.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace ostrel::engine {

/** Where the gateway is and how the monitor names itself to it; read at each connect. */
struct SmsGatewayTarget {
    std::string serverName;   // SMSServerName
    uint16_t serverPort = 0;  // SMSServerPort
    std::string versionText;  // VersionText
};

class SMSServerProtocol : public QObject {
    Q_OBJECT
public:
    using ProgramLog = std::function<void(const std::string& text)>;
    using ErrorReport = std::function<void(const values::Error& error, const std::string& label)>;

    SMSServerProtocol(ProgramLog log, ErrorReport report, QObject* parent = nullptr);

    using TimePoint = std::chrono::system_clock::time_point;

    /// Appends one command (see smsCommand), queued at `now`.
    void queueCommand(const std::string& command, TimePoint now = std::chrono::system_clock::now());
    /// The commands not yet sent, each followed by ESC.
    std::string SMSQueue() const;
    size_t queuedCommands() const { return m_queue.size(); }
    /// Drops the commands queued a day or more before `now` (see NotifyBacklog).
    void expire(TimePoint now) { m_queue.expire(now); }
    /// Drops every queued command (counted like the bound's drops).
    void dropQueue() { m_queue.clear(); }
    /// Commands dropped by the backlog's bound since the last call.
    size_t takeDropped() { return m_queue.takeDropped(); }

    /// Starts the dialogue, or re-opens it with the "IDRCU." line, when commands are queued.
    void ConnectSMSServer(const SmsGatewayTarget& target);
    /// Ends the connection at once (unload); the queue is kept.
    void close();
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    /// How long a connection attempt may take before it counts as failed.
    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimer.setInterval(timeout); }

private:
    void onConnected();
    void onConnectFailed(const std::string& description);
    void onReadyRead();
    void onLine(const std::string& reply);
    void SendNextSMS();
    bool write(const std::string& bytes);
    /// Opens (or reopens) the dialogue; a failed write is logged.
    void sendIdentifyLine(const std::string& versionText);

    ProgramLog m_log;
    ErrorReport m_report;
    QTcpSocket m_socket;
    QTimer m_connectTimer;
    SohLineSplitter m_lines;
    NotifyBacklog<std::string> m_queue;
    SmsGatewayTarget m_target;
};

}  // namespace ostrel::engine
