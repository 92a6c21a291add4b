// SPDX-License-Identifier: GPL-3.0-or-later
// NetMessageSender: network messages, one UDP datagram "DISPLAY " + text + ESC per listed host,
// sent through one QUdpSocket that stays open until the notification sender unloads. Host names
// are resolved without blocking (QHostInfo); the datagrams of one call leave in list order.
// Failures go to the program log through the sink given at construction.
#pragma once

#include <QObject>
#include <QUdpSocket>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

class QHostAddress;
class QHostInfo;

namespace ostrel::engine {

/** Runs on the UI thread's event loop; owned by the notification sender. */
class NetMessageSender : public QObject {
    Q_OBJECT
public:
    using ProgramLog = std::function<void(const std::string& text)>;

    explicit NetMessageSender(ProgramLog log, QObject* parent = nullptr);

    /// SendNETMessage: hosts separated by ";" or ","; each non-empty one gets the datagram on
    /// `port`. A host that cannot be resolved or sent to stops the rest of this call's list.
    void SendNETMessage(const std::string& hosts, const std::string& text, uint16_t port);
    /// Datagrams still waiting for a name look-up.
    size_t pending() const { return m_pending.size(); }
    /// Unload: drops what waits and closes the socket.
    void close();

private:
    struct Datagram {
        uint64_t call = 0;
        std::string host;
        std::string normalisedList;
        std::string bytes;
        uint16_t port = 0;
    };
    void sendNext();
    void onLookedUp(const QHostInfo& info);
    void deliver(const Datagram& d, const QHostAddress& address);
    void fail(const Datagram& d, const std::string& description);

    ProgramLog m_log;
    QUdpSocket m_socket;
    std::deque<Datagram> m_pending;
    uint64_t m_nextCall = 1;
    int m_lookupId = -1;
};

}  // namespace ostrel::engine
