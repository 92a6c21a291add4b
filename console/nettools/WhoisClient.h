// SPDX-License-Identifier: GPL-3.0-or-later
// WhoisClient: one whois query over TCP (RFC 3912: the query and CR LF, the reply until the server
// closes). On the Qt loop; the reply is capped and the whole query has a time limit, so a silent or
// endless server neither stalls nor floods the window.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <string>

namespace ostrel::console {

/** One query at a time; a new one drops the one before. UI thread.
 *  Signal finished: the server closed; `reply` is what it sent (at most REPLY_CAP bytes).
 *  Signal failed: no connection, a socket error, no reply at all, or the time limit passed before
 *  the close. */
class WhoisClient final : public QObject {
    Q_OBJECT
public:
    /// Replies are cut here: a whois record is a few KiB.
    static constexpr int REPLY_CAP = 64 * 1024;

    explicit WhoisClient(QObject* parent = nullptr);
    void setTimeout(int milliseconds) { m_timer.setInterval(milliseconds); }
    void query(const std::string& server, int port, const std::string& domain);
    void abort();

signals:
    void finished(const QByteArray& reply);
    void failed(const QString& reason);

private:
    void onReadyRead();
    void end(bool ok, const QString& reason = {});

    QTcpSocket m_socket;
    QTimer m_timer;
    QByteArray m_reply;
    QByteArray m_request;
    bool m_busy = false;
};

}  // namespace ostrel::console
