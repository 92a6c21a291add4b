// SPDX-License-Identifier: GPL-3.0-or-later
// frmWebServer: the web server on the web-access port, on the monitor's Qt loop. It accepts the
// connections, feeds each one's bytes to its parser, hands complete requests to the request
// handling and "@" lines to the controller commands, sends the replies and closes. It keeps the
// port safe to leave open: at most 256 connections, of which 32 per address are read at a time
// (the others of that address wait, unread, for one of them to close: a reverse proxy or a load
// tester brings all its clients from one address); a full house makes room by closing the oldest
// waiting connection, else the oldest one still sending its head; the head and the body each
// within 10 s, a reply that cannot be written for 30 s aborted, a controller that does not read
// cut off.
//
// Connection life (checked by sweep() every half second and by the socket's signals):
//   accepted -> [waiting: 32 of its address being read] -> reading (parser) -> replying (write,
//   then close) -> closed
//   waiting: read once one of its address closes (promote); no head 10 s after arrival -> closed
//   reading: head not complete 10 s after the first byte was awaited -> closed, no reply
//            body not complete 10 s after the head -> closed, no reply
//            refused by the parser -> its status reply, closed
//            controller line not complete within 10 s, or idle for 10 min -> closed
//   replying: no byte written for 30 s -> aborted
#pragma once

#include "webaccess/server/ControllerCommands.h"
#include "webaccess/server/HttpRequestParser.h"
#include "webaccess/server/RequestHandler.h"

#include "core/ProgramLog.h"
#include "core/settings/GlobalSettings.h"
#include "platform/Prompter.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

class QTcpServer;
class QTcpSocket;

namespace ostrel::webaccess {

/// What the web server reads and reports to, owned by the wiring class.
struct WebServerParts {
    const core::GlobalSettings& settings;
    core::ProgramLog& log;
    /// The error box when listening fails outside service mode.
    platform::Prompter& prompter;
    std::function<bool()> serviceMode;
    std::string appTitle;
    /// Monitoring is paused: page requests are not answered ("@" lines are).
    std::function<bool()> paused;
};

/** UI thread; owned by the wiring class, loaded last and unloaded first. */
class frmWebServer final : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_CONNECTIONS = 256;
    /// Connections of one address read at a time; more of them wait their turn.
    static constexpr int MAX_PER_ADDRESS = 32;
    static constexpr qint64 HEAD_MS = 10'000;
    static constexpr qint64 BODY_MS = 10'000;
    static constexpr qint64 WRITE_STALL_MS = 30'000;
    // The service controller keeps its connection between polls; one silent for this long is gone.
    static constexpr qint64 CONTROLLER_IDLE_MS = 600'000;
    // A controller that sends commands without reading their replies is cut off here.
    static constexpr qint64 MAX_CONTROLLER_BACKLOG = 1024 * 1024;
    // Replies waiting to be written, over all connections; beyond it requests get 503.
    static constexpr qint64 MAX_PENDING_OUTPUT = 64LL * 1024 * 1024;

    frmWebServer(
        WebServerParts parts, RequestHandler& handler, ControllerCommands& controller, QObject* parent = nullptr);
    ~frmWebServer() override;

    /// Listens on `port` (0: any free port) of every address, with its program-log line. A
    /// failure is logged (and shown outside service mode); the server then stays not listening.
    bool StartListening(quint16 port);
    bool listening() const;
    quint16 port() const;
    int connectionCount() const { return int(m_connections.size()); }
    /// Stops listening and closes every connection.
    void unload();

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void onBytesWritten(QTcpSocket* socket);
    void sweep();
    /// Runs the parser's events; false when the connection was closed.
    bool process(Connection& connection);
    void sendAndClose(Connection& connection, const std::string& bytes);
    void close(Connection& connection, bool abort);
    bool makeRoom();
    /// The oldest waiting connection of the address is read from now on.
    void promote(const QString& addressKey);
    qint64 pendingOutput() const;

    WebServerParts m_parts;
    RequestHandler& m_handler;
    ControllerCommands& m_controller;
    std::unique_ptr<QTcpServer> m_server;
    std::unordered_map<QTcpSocket*, std::unique_ptr<Connection>> m_connections;
    QHash<QString, int> m_perAddress;  ///< connections being read, per address
    QTimer m_sweep;
    QElapsedTimer m_clock;
};

}  // namespace ostrel::webaccess
