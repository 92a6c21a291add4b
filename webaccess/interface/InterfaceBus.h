// SPDX-License-Identifier: GPL-3.0-or-later
// InterfaceBus: the monitor on D-Bus under the name io.ostrel.Ostrel: the connector object,
// whose one property hands out the shared Interface object, and that object with its members
// (io.ostrel.Ostrel.*.xml beside this file) and its four visitor signals. Calls run on the
// monitor's event loop between its own events; nothing here waits on the bus or on a client.
// Reads the Interface members and the visitor events only.
#pragma once

#include "Interface.h"

#include "core/ProgramLog.h"
#include "engine/visitors/VisitorEvents.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QSet>
#include <QString>

#include <memory>

class QDBusMessage;
class QDBusServiceWatcher;

namespace ostrel::webaccess {

inline constexpr const char* DBUS_SERVICE = "io.ostrel.Ostrel";
inline constexpr const char* CONNECTOR_PATH = "/io/ostrel/Ostrel/OstrelConnector";
inline constexpr const char* INTERFACE_PATH = "/io/ostrel/Ostrel/Interface";
inline constexpr const char* CONNECTOR_INTERFACE = "io.ostrel.Ostrel.OstrelConnector";
inline constexpr const char* INTERFACE_INTERFACE = "io.ostrel.Ostrel.Interface";

/// The kept introspection data of the two objects (the interface elements of the XML files).
QString connectorIntrospection();
QString interfaceIntrospection();

/**
 * Owned by the wiring class; main thread. On the session bus the visitor signals are broadcast,
 * as a desktop's programs expect; on the system bus, where every local user may listen, each
 * goes only to the connections that read the connector (and is dropped once that connection
 * has left the bus). The events are subscribed at the first read of the connector, so before it
 * the engine builds none of them.
 */
class InterfaceBus final : public QDBusVirtualObject, public engine::VisitorEventListener {
    Q_OBJECT
public:
    enum class Bus { Session, System };

    InterfaceBus(Interface& shared, engine::VisitorEvents& events, core::ProgramLog& log, QObject* parent = nullptr);
    ~InterfaceBus() override;

    /// Connects to the session or system bus, puts the two objects on it and asks for the name
    /// without waiting for the answer. No bus: one program-log line and false; the monitor runs
    /// on without. The name taken or refused is logged when the answer comes.
    bool start(Bus bus);
    /// The same on a connection already made; `bus` says how the signals go out.
    bool start(const QDBusConnection& connection, Bus bus);

    /// The connector has been read: the events are on.
    bool eventsOn() const { return m_eventsOn; }
    /// Connections the system bus's signals go to.
    int listenerCount() const { return int(m_listeners.size()); }

    // QDBusVirtualObject; called by QtDBus, possibly on its own thread.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

    // engine::VisitorEventListener
    void VisitorArrived(const engine::VisitorArrival& arrival) override;
    void VisitorPageMove(
        std::string_view domain, std::string_view address, values::Date moveTime, std::string_view page) override;
    void VisitorLeft(std::string_view domain, std::string_view address) override;
    void DNSResolved(std::string_view address, std::string_view dns) override;

signals:
    /// The bus answered the name request: `owned` true when the monitor holds the name.
    void nameSettled(bool owned);

private:
    void dispatch(const QDBusMessage& message);
    void dispatchProperties(const QDBusMessage& message);
    void dispatchMember(const QDBusMessage& message);
    void connectorRead(const QString& reader);
    void emitSignal(const char* name, const QVariantList& arguments);
    void onNameReply(bool owned, const QString& why);

    Interface& m_shared;
    engine::VisitorEvents& m_events;
    core::ProgramLog& m_log;
    QDBusConnection m_connection;
    const char* m_busName = "session";
    bool m_targeted = false;
    bool m_eventsOn = false;
    QSet<QString> m_listeners;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
};

}  // namespace ostrel::webaccess
