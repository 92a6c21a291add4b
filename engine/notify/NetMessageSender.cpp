// SPDX-License-Identifier: GPL-3.0-or-later
// UDP network messages; see NetMessageSender.h.
#include "NetMessageSender.h"

#include "NotifyFraming.h"
#include "values/FixedText.h"

#include <QHostAddress>
#include <QHostInfo>

namespace ostrel::engine {

// Turns each host list into datagrams on one queue and sends them strictly from the front. Numeric
// addresses go out at once, while a host name stays at the front until its look-up returns,
// holding back everything behind it, later calls included. A failure removes only what is left of
// its own call.
NetMessageSender::NetMessageSender(ProgramLog log, QObject* parent) : QObject(parent), m_log(std::move(log)) {}

void NetMessageSender::SendNETMessage(const std::string& hosts, const std::string& text, uint16_t port)
{
    const NotifyList list = splitNotifyList(hosts);
    const uint64_t call = m_nextCall++;
    // Read before the new entries go in: a queue that already holds something is waiting on a
    // look-up, whose result carries on with these too.
    const bool idle = m_pending.empty();
    const std::string datagram = netMessageDatagram(text);
    for (const std::string& item : list.items) {
        // A blank entry names no host: looked up, it would fail and drop the rest of its list.
        if (const std::string_view host = values::trim(item); !host.empty())
            m_pending.push_back({call, std::string(host), list.normalised, datagram, port});
    }
    if (idle)
        sendNext();
}

void NetMessageSender::close()
{
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    // With -1 here, a late look-up result no longer matches and is ignored.
    m_lookupId = -1;
    m_pending.clear();
    m_socket.abort();
}

void NetMessageSender::sendNext()
{
    while (!m_pending.empty() && m_lookupId < 0) {
        const Datagram& d = m_pending.front();
        QHostAddress address;
        if (!address.setAddress(QString::fromStdString(d.host))) {
            m_lookupId = QHostInfo::lookupHost(QString::fromStdString(d.host), this, &NetMessageSender::onLookedUp);
            return;
        }
        // Copied because pop_front destroys the entry that d refers to, and fail still needs its
        // call number and list.
        const Datagram sent = d;
        m_pending.pop_front();
        deliver(sent, address);
    }
}

void NetMessageSender::onLookedUp(const QHostInfo& info)
{
    if (info.lookupId() != m_lookupId || m_pending.empty())
        return;
    // Cleared before sendNext, whose loop does not run while a look-up is marked as outstanding.
    m_lookupId = -1;
    const Datagram d = m_pending.front();
    m_pending.pop_front();
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
        fail(d, info.errorString().toStdString());
    else
        deliver(d, info.addresses().constFirst());
    sendNext();
}

void NetMessageSender::deliver(const Datagram& d, const QHostAddress& address)
{
    const qint64 sent = m_socket.writeDatagram(d.bytes.data(), qint64(d.bytes.size()), address, d.port);
    if (sent != qint64(d.bytes.size()))
        fail(d, m_socket.errorString().toStdString());
}

void NetMessageSender::fail(const Datagram& d, const std::string& description)
{
    m_log("Failed to send network message to " + values::replaceControlChars(d.normalisedList) + " " +
        values::replaceControlChars(description));
    // With "a;b;c", a failure at b drops c; a has already left the queue.
    std::erase_if(m_pending, [&](const Datagram& other) { return other.call == d.call; });
}

}  // namespace ostrel::engine
