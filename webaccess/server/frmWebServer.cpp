// SPDX-License-Identifier: GPL-3.0-or-later
// Connections, limits and time-outs of the web server; see frmWebServer.h.
#include "frmWebServer.h"

#include "webaccess/WebAccessLog.h"

#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

namespace ostrel::webaccess {
namespace {

// Reads are taken in pieces no larger than this, so a flood waits in the kernel, not in memory.
constexpr qint64 READ_CHUNK = 16 * 1024;
constexpr int SWEEP_MS = 500;
constexpr int SEND_BUFFER = 128 * 1024;
// How long the rest of a refused request is read and dropped after the refusal went out.
constexpr qint64 LINGER_MS = 2000;

/// An IPv4 peer on a dual-stack socket shows as "::ffff:a.b.c.d": taken as the IPv4 address.
QHostAddress plainAddress(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

}  // namespace

struct frmWebServer::Connection {
    QTcpSocket* socket = nullptr;
    HttpRequestParser parser;
    Peer peer;
    QString addressKey;
    bool local = false;
    bool waiting = false;  ///< MAX_PER_ADDRESS of its address are being read: not read yet
    bool replying = false;
    qint64 openedAt = 0;
    qint64 headAt = -1;      ///< when the head became complete
    qint64 lineAt = -1;      ///< when the controller's unfinished line began
    qint64 activeAt = 0;     ///< last byte read or written
    qint64 writtenAt = 0;    ///< last progress of the reply
    bool lingering = false;  ///< a refusal: the rest of the request is read and dropped
    qint64 lingerAt = -1;    ///< when our side of a lingering connection was shut
};

frmWebServer::frmWebServer(
    WebServerParts parts, RequestHandler& handler, ControllerCommands& controller, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)), m_handler(handler), m_controller(controller)
{
    m_clock.start();
    m_sweep.setInterval(SWEEP_MS);
    connect(&m_sweep, &QTimer::timeout, this, &frmWebServer::sweep);
}

frmWebServer::~frmWebServer() { unload(); }

bool frmWebServer::StartListening(quint16 port)
{
    m_server = std::make_unique<QTcpServer>();
    m_server->setMaxPendingConnections(MAX_CONNECTIONS);
    connect(m_server.get(), &QTcpServer::newConnection, this, &frmWebServer::onNewConnection);
    const std::string location = "[::]:" + std::to_string(port);
    if (m_server->listen(QHostAddress::Any, port)) {
        m_parts.log.WriteProgramLog(
            "Winsock loaded. Path=[::]:" + std::to_string(m_server->serverPort()) + " Listening");
        return true;
    }
    // Not listening is a state of this run only: the WebAccess setting is left as the user set it.
    const std::string error = m_server->errorString().toStdString();
    m_parts.log.WriteProgramLog("IPDaemon error: " + location + " Not listening " + error);
    if (!m_parts.serviceMode())
        m_parts.prompter.show({m_parts.appTitle + " Web Access Error", "Winsock Error: \r\n" + error,
            platform::PromptButtons::Ok, platform::PromptIcon::Critical});
    m_server.reset();
    return false;
}

bool frmWebServer::listening() const { return m_server && m_server->isListening(); }

quint16 frmWebServer::port() const { return listening() ? m_server->serverPort() : 0; }

void frmWebServer::unload()
{
    m_sweep.stop();
    if (m_server)
        m_server->close();
    m_server.reset();
    auto connections = std::move(m_connections);
    m_connections.clear();
    m_perAddress.clear();
    for (auto& [socket, connection] : connections) {
        socket->disconnect(this);
        socket->flush();
        socket->abort();
        socket->deleteLater();
    }
}

void frmWebServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server ? m_server->nextPendingConnection() : nullptr) {
        const QHostAddress address = plainAddress(socket->peerAddress());
        const QString key = address.toString();
        if (int(m_connections.size()) >= MAX_CONNECTIONS && !makeRoom()) {
            qCDebug(lcWebAccess) << "connection refused:" << key;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        connection->peer = {key.toStdString(), socket->peerPort()};
        connection->addressKey = key;
        connection->local = address.isLoopback();
        connection->openedAt = connection->activeAt = m_clock.elapsed();
        socket->setReadBufferSize(READ_CHUNK);
        // A small kernel send buffer keeps a reply nobody reads in our queue, where the write
        // stall sees it, instead of handing megabytes to a closed socket the kernel keeps alive.
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, int(SEND_BUFFER));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { onBytesWritten(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (auto it = m_connections.find(socket); it != m_connections.end())
                close(*it->second, false);
        });
        int& reading = m_perAddress[key];
        connection->waiting = reading >= MAX_PER_ADDRESS;
        if (!connection->waiting)
            ++reading;
        m_connections.emplace(socket, std::move(connection));
        if (!m_sweep.isActive())
            m_sweep.start();
    }
}

bool frmWebServer::makeRoom()
{
    // A waiting connection goes first: its address already has its share being read. Else the
    // oldest connection still sending its head is the one a slow client holds longest.
    Connection* oldest = nullptr;
    for (auto& [socket, connection] : m_connections) {
        const HttpRequestParser& parser = connection->parser;
        if (connection->replying || parser.isController() || parser.headComplete() || parser.finished())
            continue;
        if (!oldest || (connection->waiting && !oldest->waiting) ||
            (connection->waiting == oldest->waiting && connection->openedAt < oldest->openedAt))
            oldest = connection.get();
    }
    if (!oldest)
        return false;
    close(*oldest, true);
    return true;
}

void frmWebServer::promote(const QString& addressKey)
{
    Connection* oldest = nullptr;
    for (auto& [socket, connection] : m_connections) {
        if (connection->waiting && connection->addressKey == addressKey &&
            (!oldest || connection->openedAt < oldest->openedAt))
            oldest = connection.get();
    }
    if (!oldest)
        return;
    oldest->waiting = false;
    ++m_perAddress[addressKey];
    // What it sent while waiting raises no second readyRead; it is read from the loop, not from
    // inside the close that made its turn.
    QMetaObject::invokeMethod(
        this, [this, socket = oldest->socket] { onReadyRead(socket); }, Qt::QueuedConnection);
}

void frmWebServer::onReadyRead(QTcpSocket* socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    Connection& connection = *it->second;
    if (connection.waiting)
        return;  // read when its turn comes (promote)
    char buffer[READ_CHUNK];
    while (socket->bytesAvailable() > 0) {
        const qint64 got = socket->read(buffer, sizeof buffer);
        if (got <= 0)
            break;
        connection.activeAt = m_clock.elapsed();
        if (connection.replying || connection.parser.finished())
            continue;  // one request per connection: the rest is not read
        connection.parser.feed(std::string_view(buffer, size_t(got)));
        if (!process(connection))
            return;
    }
}

bool frmWebServer::process(Connection& connection)
{
    HttpRequestParser& parser = connection.parser;
    for (;;) {
        switch (parser.next()) {
        case HttpRequestParser::Event::NeedMore:
            if (parser.headComplete() && connection.headAt < 0)
                connection.headAt = m_clock.elapsed();
            if (parser.isController())
                connection.lineAt =
                    parser.partial() ? (connection.lineAt < 0 ? m_clock.elapsed() : connection.lineAt) : -1;
            return true;
        case HttpRequestParser::Event::Refused:
            if (parser.isController()) {
                close(connection, true);
                return false;
            }
            // The client may still be sending what we refused: closing now would reset the
            // connection and lose the reply, so the rest is read and dropped for a moment.
            connection.lingering = true;
            sendAndClose(connection, RequestHandler::RefusalReply(parser.refusedStatus()));
            return false;
        case HttpRequestParser::Event::ControllerLine: {
            const auto answer =
                m_controller.onLine(parser.controllerLine(), connection.local, m_parts.settings.WebAccessControl);
            if (!answer.reply)
                break;
            if (connection.socket->bytesToWrite() > MAX_CONTROLLER_BACKLOG) {
                close(connection, true);
                return false;
            }
            connection.socket->write(answer.reply->data(), qint64(answer.reply->size()));
            connection.socket->write("\r\n", 2);
            connection.writtenAt = m_clock.elapsed();
            if (answer.stop) {
                // The reply goes out before the shut-down closes every connection.
                connection.socket->flush();
                QMetaObject::invokeMethod(
                    this, [this] { m_controller.stop(); }, Qt::QueuedConnection);
            }
            break;
        }
        case HttpRequestParser::Event::Request: {
            if (m_parts.paused()) {
                close(connection, false);  // monitoring paused: pages are not answered
                return false;
            }
            if (pendingOutput() > MAX_PENDING_OUTPUT) {
                sendAndClose(connection, RequestHandler::RefusalReply(503));
                return false;
            }
            auto reply = m_handler.HandleRequest(parser.request(), connection.peer);
            if (!reply) {
                close(connection, false);
                return false;
            }
            sendAndClose(connection, *reply);
            return false;
        }
        }
    }
}

void frmWebServer::sendAndClose(Connection& connection, const std::string& bytes)
{
    connection.replying = true;
    connection.writtenAt = m_clock.elapsed();
    // What the kernel takes at once goes straight to it: most replies then need no copy in the
    // socket's buffer and no wait for the next loop to write it. Only the rest is queued, behind
    // nothing, so the order of the bytes holds.
    size_t sent = 0;
    if (connection.socket->bytesToWrite() == 0) {
        const ssize_t n =
            ::send(int(connection.socket->socketDescriptor()), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        sent = n > 0 ? size_t(n) : 0;
    }
    if (sent < bytes.size())
        connection.socket->write(bytes.data() + sent, qint64(bytes.size() - sent));
    // Closes once everything is written; a client that stops reading meets WRITE_STALL_MS.
    if (!connection.lingering)
        connection.socket->disconnectFromHost();
    else
        onBytesWritten(connection.socket);
}

void frmWebServer::onBytesWritten(QTcpSocket* socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    Connection& connection = *it->second;
    connection.writtenAt = connection.activeAt = m_clock.elapsed();
    if (connection.lingering && connection.lingerAt < 0 && socket->bytesToWrite() == 0) {
        // Our side is done (FIN after the reply); the peer's close or LINGER_MS ends the rest.
        ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
        connection.lingerAt = m_clock.elapsed();
    }
}

void frmWebServer::close(Connection& connection, bool abort)
{
    QTcpSocket* socket = connection.socket;
    const QString addressKey = connection.addressKey;
    const bool wasRead = !connection.waiting;
    socket->disconnect(this);
    if (abort) {
        // A reset, not a close after the queued data: the client learns at once that it is cut off.
        const linger reset{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        socket->abort();
    } else
        socket->disconnectFromHost();
    socket->deleteLater();
    m_connections.erase(socket);  // destroys `connection`
    if (wasRead) {
        if (--m_perAddress[addressKey] <= 0)
            m_perAddress.remove(addressKey);
        promote(addressKey);
    }
    if (m_connections.empty())
        m_sweep.stop();
}

qint64 frmWebServer::pendingOutput() const
{
    qint64 total = 0;
    for (const auto& [socket, connection] : m_connections)
        total += socket->bytesToWrite();
    return total;
}

void frmWebServer::sweep()
{
    const qint64 now = m_clock.elapsed();
    std::vector<Connection*> expired;
    for (auto& [socket, connection] : m_connections) {
        const Connection& c = *connection;
        const HttpRequestParser& parser = c.parser;
        bool late = false;
        if (c.lingerAt >= 0)
            late = now - c.lingerAt > LINGER_MS;
        else if (c.replying || socket->bytesToWrite() > 0)
            late = socket->bytesToWrite() > 0 && now - c.writtenAt > WRITE_STALL_MS;
        else if (parser.isController())
            late = (c.lineAt >= 0 && now - c.lineAt > HEAD_MS) || now - c.activeAt > CONTROLLER_IDLE_MS;
        else if (!parser.headComplete())
            late = now - c.openedAt > HEAD_MS;
        else
            late = c.headAt >= 0 && now - c.headAt > BODY_MS;
        if (late)
            expired.push_back(connection.get());
    }
    for (Connection* connection : expired)
        close(*connection, true);
}

}  // namespace ostrel::webaccess
