// SPDX-License-Identifier: GPL-3.0-or-later
// WhoisClient: the whois query on a Qt socket.
#include "WhoisClient.h"

namespace ostrel::console {

namespace {
// Long enough for a slow registry, short enough that a silent one is given up while the user waits.
constexpr int DEFAULT_TIMEOUT_MS = 15000;
}  // namespace

WhoisClient::WhoisClient(QObject* parent) : QObject(parent), m_socket(this), m_timer(this)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(DEFAULT_TIMEOUT_MS);
    connect(&m_timer, &QTimer::timeout, this, [this] { end(false, QStringLiteral("timed out")); });
    connect(&m_socket, &QTcpSocket::connected, this, [this] { m_socket.write(m_request); });
    connect(&m_socket, &QTcpSocket::readyRead, this, &WhoisClient::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        if (!m_busy)
            return;
        onReadyRead();
        end(true);
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (!m_busy)
            return;
        // The server's close is the end of its reply, not a failure.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            onReadyRead();
            end(true);
        } else {
            end(false, m_socket.errorString());
        }
    });
}

void WhoisClient::query(const std::string& server, int port, const std::string& domain)
{
    abort();
    m_reply.clear();
    m_request = QByteArray::fromStdString(domain) + "\r\n";
    m_busy = true;
    m_timer.start();
    m_socket.connectToHost(QString::fromStdString(server), quint16(port));
}

void WhoisClient::abort()
{
    m_busy = false;
    m_timer.stop();
    m_socket.abort();
}

void WhoisClient::onReadyRead()
{
    if (!m_busy)
        return;
    m_reply += m_socket.read(REPLY_CAP - m_reply.size());
    if (m_reply.size() >= REPLY_CAP)
        end(true);
}

void WhoisClient::end(bool ok, const QString& reason)
{
    if (!m_busy)
        return;
    m_busy = false;
    m_timer.stop();
    m_socket.abort();
    // A server that closes without a word has not answered.
    if (ok && m_reply.isEmpty())
        emit failed(QStringLiteral("no reply"));
    else if (ok)
        emit finished(m_reply);
    else
        emit failed(reason);
}

}  // namespace ostrel::console
