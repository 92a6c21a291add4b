// SPDX-License-Identifier: GPL-3.0-or-later
// QtControllerLink: the service controller's TCP client over a QTcpSocket: host names, IPv4 and
// IPv6 addresses, a connect time-out, reply lines split at CR LF and capped in length.
#pragma once

#include "ControllerLink.h"

#include <QObject>
#include <QTimer>

#include <chrono>

class QTcpSocket;

namespace ostrel::svccontrol {

/** UI thread; events are raised from the Qt loop, never from inside a call. */
class QtControllerLink final : public QObject, public ControllerLink {
    Q_OBJECT
public:
    /// A status reply of the monitor's most sites is a few tens of kilobytes; more is not a reply.
    static constexpr qsizetype MAX_LINE = 256 * 1024;
    /// Codes of the failures the link finds itself; socket errors count from 1 upwards.
    static constexpr int TIMED_OUT = 1000;
    static constexpr int BAD_PORT = 1001;

    explicit QtControllerLink(std::chrono::milliseconds timeout = std::chrono::seconds(10), QObject* parent = nullptr);
    ~QtControllerLink() override;

    void setEvents(ControllerLinkEvents* events) override { m_events = events; }
    void connectTo(const std::string& host, int64_t port) override;
    bool connected() const override;
    void disconnect() override;
    values::Result<void> send(std::string_view text) override;

private:
    void onReadyRead();
    void onSocketError();
    void onClosed();
    void onTimeout();
    void failLater(int code, const std::string& description);
    void newSocket();

    ControllerLinkEvents* m_events = nullptr;
    QTcpSocket* m_socket = nullptr;
    QTimer m_timer;
    QByteArray m_pending;
    bool m_skipping = false;  ///< the rest of a capped line is being dropped
    bool m_connecting = false;
};

}  // namespace ostrel::svccontrol
