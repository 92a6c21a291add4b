// SPDX-License-Identifier: GPL-3.0-or-later
// See QtControllerLink.h.
#include "QtControllerLink.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace ostrel::svccontrol {

// Runs one TCP connection at a time and turns its bytes into reply lines. connectTo drops what was
// there, makes a new socket and starts the timer; m_connecting then decides whether a failure is
// reported as the outcome of the attempt or as the loss of a connection. The failure handlers of a
// live socket call disconnect() before they raise their event, so the model may start a new
// attempt from inside it.
QtControllerLink::QtControllerLink(std::chrono::milliseconds timeout, QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(timeout);
    connect(&m_timer, &QTimer::timeout, this, &QtControllerLink::onTimeout);
}

// Takes the socket's signals off while the members still exist; the socket is a child and would
// otherwise be closed only in the QObject base's destructor, after m_pending and m_timer are gone.
QtControllerLink::~QtControllerLink() { disconnect(); }

void QtControllerLink::newSocket()
{
    // A fresh socket per attempt, so no event of an abandoned one reaches the model.
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_timer.stop();
        m_connecting = false;
        if (m_events)
            m_events->onConnected(0, {});
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &QtControllerLink::onReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &QtControllerLink::onSocketError);
    connect(m_socket, &QTcpSocket::disconnected, this, &QtControllerLink::onClosed);
}

void QtControllerLink::connectTo(const std::string& host, int64_t port)
{
    disconnect();
    // Checked before the cast to quint16 below, which would turn 70000 into 4464 and connect to
    // the wrong port.
    if (port < 1 || port > 65535) {
        failLater(BAD_PORT, "Port " + std::to_string(port) + " is not between 1 and 65535");
        return;
    }
    QString name = QString::fromStdString(host).trimmed();
    // An IPv6 address may come as it is written in a URL.
    if (name.startsWith('[') && name.endsWith(']'))
        name = name.mid(1, name.size() - 2);
    newSocket();
    // Set before connectToHost, so that an error raised from there on counts as the outcome of
    // this attempt.
    m_connecting = true;
    m_timer.start();
    m_socket->connectToHost(name, quint16(port));
}

bool QtControllerLink::connected() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }

void QtControllerLink::disconnect()
{
    m_timer.stop();
    m_connecting = false;
    m_pending.clear();
    m_skipping = false;
    if (!m_socket)
        return;
    // m_socket becomes null first, which ends the loops of onReadyRead. The signals come off
    // before abort(), which would otherwise raise disconnected, and deletion is deferred because
    // this may run inside one of the socket's own signals.
    QTcpSocket* socket = std::exchange(m_socket, nullptr);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

values::Result<void> QtControllerLink::send(std::string_view text)
{
    if (!connected())
        return values::Error{values::ERR_BAD_CALL, "Not connected"};
    QByteArray line(text.data(), qsizetype(text.size()));
    line += "\r\n";
    // The socket buffers the bytes, so success means they were queued, not that the peer has them.
    if (m_socket->write(line) != line.size())
        return values::Error{values::ERR_DEVICE_IO, m_socket->errorString().toStdString()};
    return {};
}

void QtControllerLink::onReadyRead()
{
    // The model may disconnect from inside an event: hold the socket of this call only.
    QTcpSocket* socket = m_socket;
    while (socket == m_socket && socket->bytesAvailable() > 0) {
        m_pending += socket->readAll();
        qsizetype end;
        // m_socket is compared again for each line, since the event raised for the line before may
        // have dropped or replaced the socket and emptied m_pending.
        while (socket == m_socket && (end = m_pending.indexOf("\r\n")) >= 0) {
            const bool cut = m_skipping;
            std::string line = m_pending.left(std::min(end, MAX_LINE)).toStdString();
            m_pending.remove(0, end + 2);
            m_skipping = false;
            if (cut)
                continue;  // the start of this line went out already
            // With the line end found at 262144 the line goes out whole and unmarked; at 262145
            // its first 262144 bytes go out with the cut flag set.
            if (m_events)
                m_events->onDataIn(line, end > MAX_LINE);
        }
        if (socket == m_socket && !m_skipping && m_pending.size() > MAX_LINE) {
            // The start of an over-long line goes out now; the rest up to its end is dropped.
            const std::string line = m_pending.left(MAX_LINE).toStdString();
            m_pending.clear();
            m_skipping = true;
            if (m_events)
                m_events->onDataIn(line, true);
        } else if (socket == m_socket && m_skipping) {
            // Keep one byte, which may be the CR of the line end.
            m_pending = m_pending.right(1);
        }
    }
}

void QtControllerLink::onSocketError()
{
    if (!m_socket)
        return;
    // The error and its text are read now because disconnect() gives the socket up.
    const QAbstractSocket::SocketError error = m_socket->error();
    const std::string description = m_socket->errorString().toStdString();
    if (m_connecting) {
        m_timer.stop();
        disconnect();
        // Qt numbers a refused connection 0, which would read as connected here, so the codes are
        // shifted by one: refused arrives as 1, host not found as 3.
        if (m_events)
            m_events->onConnected(int(error) + 1, description);
    } else if (error != QAbstractSocket::RemoteHostClosedError) {
        disconnect();
        if (m_events)
            m_events->onDisconnected(int(error) + 1, description);
    }
    // A close by the peer arrives as disconnected().
}

void QtControllerLink::onClosed()
{
    if (!m_socket || m_connecting)
        return;
    // Also clears m_pending, so a last line that came without its CR LF is not delivered.
    disconnect();
    if (m_events)
        m_events->onDisconnected(
            int(QAbstractSocket::RemoteHostClosedError) + 1, "The remote host closed the connection");
}

void QtControllerLink::onTimeout()
{
    if (!m_connecting)
        return;
    const QString peer = m_socket ? m_socket->peerName() : QString();
    disconnect();
    if (m_events)
        m_events->onConnected(TIMED_OUT, "Timed out connecting to " + peer.toStdString());
}

void QtControllerLink::failLater(int code, const std::string& description)
{
    m_connecting = true;
    // The zero timer fires from the event loop, after connectTo has returned. A disconnect() in
    // between clears m_connecting and a newer attempt with a valid port sets m_socket; in both
    // cases this failure stays silent.
    QTimer::singleShot(0, this, [this, code, description] {
        if (!m_connecting || m_socket)
            return;
        m_connecting = false;
        if (m_events)
            m_events->onConnected(code, description);
    });
}

}  // namespace ostrel::svccontrol
