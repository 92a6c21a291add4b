// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor on D-Bus; see InterfaceBus.h.
#include "InterfaceBus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QThread>

#include <functional>

namespace ostrel::webaccess {

namespace xml {
// Carries the Interface object over D-Bus and sends the engine's visitor events out as signals.
// start() registers both object paths, then asks for the bus name; the outcome arrives later
// through onNameReply(). An incoming call passes from handleMessage() to the object's own thread,
// where dispatch() sends it to the property code or to a lookup in the members() table. Reading
// the connector's property is what turns events on and, on the system bus, adds the reader to the
// set of connections that emitSignal() addresses one by one.
extern const char* const INTERFACE_XML;
extern const char* const CONNECTOR_XML;
}  // namespace xml

namespace {

constexpr const char* PROPERTIES = "org.freedesktop.DBus.Properties";
constexpr const char* INTROSPECTABLE = "org.freedesktop.DBus.Introspectable";
constexpr const char* PEER = "org.freedesktop.DBus.Peer";

// RequestName: fail at once when another holds the name, rather than waiting in its queue.
constexpr uint NAME_FLAG_DO_NOT_QUEUE = 4;
// These two replies mean that this connection holds the name; start() treats any other as a
// refusal.
constexpr uint NAME_PRIMARY_OWNER = 1;
constexpr uint NAME_ALREADY_OWNER = 4;

/// A bound on the connections the system bus's signals go to; one caller making connections
/// without end would otherwise have every event copied to each.
constexpr qsizetype MAX_LISTENERS = 256;

/// The interface element of a kept XML file: what introspect() hands to QtDBus.
QString interfaceElement(const char* file)
{
    // QtDBus writes the surrounding node element itself, so only the interface part may be handed
    // over. The cut runs from the first opening tag to the end of the last closing tag: with these
    // at 10 and 50, it takes 50 + 12 - 10 = 52 characters. A missing tag gives an empty string.
    const QString text = QString::fromUtf8(file);
    const qsizetype begin = text.indexOf(QLatin1String("<interface"));
    const QString end = QStringLiteral("</interface>");
    const qsizetype last = text.lastIndexOf(end);
    return begin < 0 || last < begin ? QString() : text.mid(begin, last + end.size() - begin) + QLatin1Char('\n');
}

/// Log text is bytes; D-Bus strings are UTF-8 without NUL. A byte that is not UTF-8 becomes
/// U+FFFD and a NUL is dropped, so no log line can make the message invalid.
QString busText(std::string_view text)
{
    // The length is passed because a string_view need not end in a NUL.
    QString out = QString::fromUtf8(text.data(), qsizetype(text.size()));
    out.remove(QChar(0));
    return out;
}

std::string plain(const QVariant& value) { return value.toString().toStdString(); }

// The cast loses nothing as long as the argument arrived as D-Bus type "n", a signed 16-bit
// number, which dispatchMember() checks first.
int16_t number(const QVariant& value) { return int16_t(value.toInt()); }

using Arguments = QList<QVariant>;
using Call = std::function<QVariantList(Interface&, const Arguments&)>;

/// One member of io.ostrel.Ostrel.Interface: its in-signature and its call.
struct Member {
    const char* name;
    // Compared as a whole with the message's signature: "nsn" is a 16-bit number, a string and
    // another 16-bit number.
    const char* signature;
    Call call;
};

QVariantList one(const std::string& text) { return {busText(text)}; }

// Built once, on the first call. The lambdas index their arguments without checking the count, so
// each row's signature must cover every index its lambda uses. The C++ type in the returned list
// sets the D-Bus type of the reply: int32_t goes out as "i", short as "n", and the QDBusVariant
// around the SitesTable text as "v".
const std::vector<Member>& members()
{
    // clang-format off
    static const std::vector<Member> table = {
        {"LogFileName",            "n",   [](Interface& i, const Arguments& a) { return one(i.LogFileName(number(a[0]))); }},
        {"LogFileDomain",          "n",   [](Interface& i, const Arguments& a) { return one(i.LogFileDomain(number(a[0]))); }},
        {"LogFileCurrentVisitors", "n",   [](Interface& i, const Arguments& a) { return QVariantList{QVariant::fromValue(i.LogFileCurrentVisitors(number(a[0])))}; }},
        {"LogFileTotalSpiders",    "n",   [](Interface& i, const Arguments& a) { return QVariantList{QVariant::fromValue(i.LogFileTotalSpiders(number(a[0])))}; }},
        {"LogFileTotalVisitors",   "n",   [](Interface& i, const Arguments& a) { return QVariantList{QVariant::fromValue(i.LogFileTotalVisitors(number(a[0])))}; }},
        {"LogFileTotalAlerts",     "n",   [](Interface& i, const Arguments& a) { return QVariantList{QVariant::fromValue(i.LogFileTotalAlerts(number(a[0])))}; }},
        {"VisitorsTable",          "ns",  [](Interface& i, const Arguments& a) { return one(i.VisitorsTable(number(a[0]), plain(a[1]))); }},
        {"SiteTable",              "nn",  [](Interface& i, const Arguments& a) { return one(i.SiteTable(number(a[0]), number(a[1]))); }},
        {"VisitorDetailsTable",    "ns",  [](Interface& i, const Arguments& a) { return one(i.VisitorDetailsTable(number(a[0]), plain(a[1]))); }},
        {"PreviousVisitsTable",    "ns",  [](Interface& i, const Arguments& a) { return one(i.PreviousVisitsTable(number(a[0]), plain(a[1]))); }},
        {"SitesTable",             "n",   [](Interface& i, const Arguments& a) { return QVariantList{QVariant::fromValue(QDBusVariant(busText(i.SitesTable(number(a[0])))))}; }},
        {"AlertsTypeList",         "ns",  [](Interface& i, const Arguments& a) { return one(i.AlertsTypeList(number(a[0]), plain(a[1]))); }},
        {"AlertsTable",            "nsn", [](Interface& i, const Arguments& a) {
            // An in-out argument: the local copy gives the member something to refer to, and its
            // value after the call becomes the second value of the reply.
            int16_t startNo = number(a[2]);
            const std::string page = i.AlertsTable(number(a[0]), plain(a[1]), startNo);
            return QVariantList{busText(page), QVariant::fromValue(short(startNo))}; }},
        {"SpidersTable",           "ns",  [](Interface& i, const Arguments& a) { return one(i.SpidersTable(number(a[0]), plain(a[1]))); }},
        {"ExceptionsTable",        "ns",  [](Interface& i, const Arguments& a) { return one(i.ExceptionsTable(number(a[0]), plain(a[1]))); }},
        {"LoginTable",             "n",   [](Interface& i, const Arguments& a) { return one(i.LoginTable(number(a[0]))); }},
        {"InvalidLogin",           "n",   [](Interface& i, const Arguments& a) { return one(i.InvalidLogin(number(a[0]))); }},
        {"LoggedOff",              "n",   [](Interface& i, const Arguments& a) { return one(i.LoggedOff(number(a[0]))); }},
        {"ReferrersTable",         "nsn", [](Interface& i, const Arguments& a) {
            int16_t pageNo = number(a[2]);
            const std::string page = i.ReferrersTable(number(a[0]), plain(a[1]), pageNo);
            return QVariantList{busText(page), QVariant::fromValue(short(pageNo))}; }},
        {"HTMLHeader",             "sbs", [](Interface& i, const Arguments& a) {
            // The reply carries the colour as it stands after the call, which may differ from the
            // one sent.
            std::string backColour = plain(a[2]);
            const std::string page = i.HTMLHeader(plain(a[0]), a[1].toBool(), backColour);
            return QVariantList{busText(page), busText(backColour)}; }},
        {"HTMLFooter",             "",    [](Interface& i, const Arguments&) { return one(i.HTMLFooter()); }},
        {"GetVisitorsList",        "s",   [](Interface& i, const Arguments& a) { return one(i.GetVisitorsList(plain(a[0]))); }},
        {"ExtractLogEntriesToFile", "sn", [](Interface& i, const Arguments& a) { return one(i.ExtractLogEntriesToFile(plain(a[0]), number(a[1]))); }},
    };
    // clang-format on
    return table;
}

}  // namespace

QString connectorIntrospection() { return interfaceElement(xml::CONNECTOR_XML); }

QString interfaceIntrospection() { return interfaceElement(xml::INTERFACE_XML); }

// The connection starts as a named placeholder that is not connected, so the destructor has
// nothing to unregister if start() was never called.
InterfaceBus::InterfaceBus(Interface& shared, engine::VisitorEvents& events, core::ProgramLog& log, QObject* parent)
    : QDBusVirtualObject(parent), m_shared(shared), m_events(events), m_log(log),
      m_connection(QStringLiteral("ostrel-unconnected"))
{}

InterfaceBus::~InterfaceBus()
{
    // Ends the subscription before the object goes, since the event source would otherwise keep a
    // reference to a destroyed listener.
    m_events.unsubscribe(*this);
    if (m_connection.isConnected()) {
        m_connection.unregisterObject(QString::fromLatin1(CONNECTOR_PATH));
        m_connection.unregisterObject(QString::fromLatin1(INTERFACE_PATH));
    }
}

bool InterfaceBus::start(Bus bus)
{
    return start(bus == Bus::System ? QDBusConnection::systemBus() : QDBusConnection::sessionBus(), bus);
}

// False means that no name request was sent, so nameSettled() will not follow. True means only
// that the request is on its way; whether the name was given is known when nameSettled() fires.
bool InterfaceBus::start(const QDBusConnection& connection, Bus bus)
{
    // On the system bus signals are addressed to known readers, on the session bus they are
    // broadcast.
    m_targeted = bus == Bus::System;
    m_busName = m_targeted ? "system" : "session";
    m_connection = connection;
    if (!m_connection.isConnected()) {
        m_log.WriteProgramLog(std::string("D-Bus: no ") + m_busName + " bus (" +
            m_connection.lastError().message().toStdString() + "); other programs cannot reach this monitor");
        return false;
    }
    // Both objects are registered before the name is requested, so a program that sees the name
    // appear finds them already there.
    for (const char* path : {CONNECTOR_PATH, INTERFACE_PATH}) {
        if (!m_connection.registerVirtualObject(QString::fromLatin1(path), this)) {
            m_log.WriteProgramLog(std::string("D-Bus: the object ") + path + " could not be registered");
            return false;
        }
    }
    // The watcher starts with no names; connectorRead() adds each reader. When a reader leaves the
    // bus, its name is dropped from both the listeners and the watcher, which frees its place
    // under MAX_LISTENERS.
    m_watcher =
        std::make_unique<QDBusServiceWatcher>(QString(), m_connection, QDBusServiceWatcher::WatchForUnregistration);
    connect(m_watcher.get(), &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& name) {
        m_listeners.remove(name);
        m_watcher->removeWatchedService(name);
    });

    QDBusMessage request = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << QString::fromLatin1(DBUS_SERVICE) << NAME_FLAG_DO_NOT_QUEUE;
    // The call is asynchronous, so the monitor's loop does not stand still while the bus answers.
    auto* pending = new QDBusPendingCallWatcher(m_connection.asyncCall(request), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        // The watcher is still emitting its signal here, so it is deleted later from the event
        // loop rather than at once.
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        if (reply.isError())
            onNameReply(false, reply.error().message());
        else
            onNameReply(reply.value() == NAME_PRIMARY_OWNER || reply.value() == NAME_ALREADY_OWNER,
                QStringLiteral("another program holds it"));
    });
    return true;
}

void InterfaceBus::onNameReply(bool owned, const QString& why)
{
    if (owned)
        m_log.WriteProgramLog(std::string("D-Bus: ") + DBUS_SERVICE + " on the " + m_busName + " bus");
    else
        m_log.WriteProgramLog(std::string("D-Bus: the name ") + DBUS_SERVICE + " on the " + m_busName +
            " bus was not given (" + why.toStdString() + "); other programs cannot reach this monitor");
    emit nameSettled(owned);
}

QString InterfaceBus::introspect(const QString& path) const
{
    // A path other than the two registered ones gets an empty string.
    if (path == QLatin1String(CONNECTOR_PATH))
        return connectorIntrospection();
    if (path == QLatin1String(INTERFACE_PATH))
        return interfaceIntrospection();
    return {};
}

// Returning true claims the message, even when its call is only queued and the reply is still to
// come. The queued lambda holds its own copy of the message, because the reference is no longer
// valid when it runs.
bool InterfaceBus::handleMessage(const QDBusMessage& message, const QDBusConnection& /*connection*/)
{
    // QtDBus answers introspection and ping from the kept XML itself.
    if (message.interface() == QLatin1String(INTROSPECTABLE) || message.interface() == QLatin1String(PEER))
        return false;
    // Calls run on the monitor's loop, between its own events, as the members' state is the
    // loop's; the reply goes when the call has run.
    if (QThread::currentThread() == thread())
        dispatch(message);
    else
        QMetaObject::invokeMethod(
            this, [this, message] { dispatch(message); }, Qt::QueuedConnection);
    return true;
}

// A call that names no interface goes to dispatchMember(), which accepts it on the Interface path.
void InterfaceBus::dispatch(const QDBusMessage& message)
{
    if (message.interface() == QLatin1String(PROPERTIES))
        dispatchProperties(message);
    else
        dispatchMember(message);
}

void InterfaceBus::dispatchProperties(const QDBusMessage& message)
{
    // Each of the two objects has a single read-only property, so the path settles both the
    // interface and the property name.
    const bool connector = message.path() == QLatin1String(CONNECTOR_PATH);
    const QString ownInterface = QString::fromLatin1(connector ? CONNECTOR_INTERFACE : INTERFACE_INTERFACE);
    const QString property = QString::fromLatin1(connector ? "Interface" : "NumberOfSites");
    // A lambda rather than a value, because reading the connector's property has a side effect: it
    // signs the sender up for events. It must run only once the request is known to ask for this
    // property, so a mistaken Get signs nobody up.
    const auto value = [&]() -> QVariant {
        if (connector) {
            connectorRead(message.service());
            return QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(INTERFACE_PATH)));
        }
        return QVariant::fromValue(short(m_shared.NumberOfSites()));
    };
    const QList<QVariant> args = message.arguments();
    const QString member = message.member();
    if (member == QLatin1String("Get") && message.signature() == QLatin1String("ss")) {
        if (args[0].toString() != ownInterface || args[1].toString() != property) {
            m_connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), QStringLiteral("No such property")));
            return;
        }
        // Get returns type "v" whatever the property is, hence the QDBusVariant around the value.
        m_connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value()))));
    } else if (member == QLatin1String("GetAll") && message.signature() == QLatin1String("s")) {
        QVariantMap all;
        // An empty interface name counts as this object's own. Any other name gives an empty map,
        // not an error, and signs nobody up.
        if (args[0].toString() == ownInterface || args[0].toString().isEmpty())
            all.insert(property, value());
        m_connection.send(message.createReply(QVariant::fromValue(all)));
    } else if (member == QLatin1String("Set")) {
        // Refused whatever the arguments, so they are not looked at.
        m_connection.send(message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"), property + QStringLiteral(" is read-only")));
    } else {
        m_connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method")));
    }
}

void InterfaceBus::dispatchMember(const QDBusMessage& message)
{
    // The connector object has no methods of its own, so a call on its path matches no row and
    // ends as UnknownMethod.
    const bool ours = message.path() == QLatin1String(INTERFACE_PATH) &&
        (message.interface().isEmpty() || message.interface() == QLatin1String(INTERFACE_INTERFACE));
    const std::string member = message.member().toStdString();
    for (const Member& row : members()) {
        if (!ours || member != row.name)
            continue;
        // The check comes before the call because the lambdas trust their arguments' count and
        // types. VisitorsTable sent with a 32-bit number has the signature "is", not "ns", and is
        // answered with "VisitorsTable takes (ns)".
        if (message.signature() != QLatin1String(row.signature)) {
            m_connection.send(message.createErrorReply(QDBusError::InvalidArgs,
                QStringLiteral("%1 takes (%2)").arg(message.member(), QLatin1String(row.signature))));
            return;
        }
        // Each element of the returned list becomes one value of the reply, in order.
        m_connection.send(message.createReply(row.call(m_shared, message.arguments())));
        return;
    }
    m_connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method")));
}

// Runs on every read of the connector's property, so a repeated read must change nothing.
void InterfaceBus::connectorRead(const QString& reader)
{
    // The engine's events are subscribed to once, at the first read; until then they cost the
    // monitor nothing here.
    if (!m_eventsOn) {
        m_eventsOn = true;
        m_events.subscribe(*this);
    }
    // Session bus readers are not recorded, since a broadcast reaches them without a list.
    if (!m_targeted || reader.isEmpty() || m_listeners.contains(reader))
        return;
    // With 255 listeners one more is taken; with 256 the next is logged and turned away. It still
    // gets the property's value and can call the members.
    if (m_listeners.size() >= MAX_LISTENERS) {
        m_log.WriteProgramLog("D-Bus: " + reader.toStdString() +
            " receives no visitor events: " + std::to_string(MAX_LISTENERS) + " connections already do");
        return;
    }
    // The set and the watcher change together: a listener that is not watched would stay in the
    // set after it left the bus.
    m_listeners.insert(reader);
    m_watcher->addWatchedService(reader);
}

void InterfaceBus::emitSignal(const char* name, const QVariantList& arguments)
{
    const QString path = QString::fromLatin1(INTERFACE_PATH);
    const QString iface = QString::fromLatin1(INTERFACE_INTERFACE);
    if (!m_targeted) {
        QDBusMessage signal = QDBusMessage::createSignal(path, iface, QString::fromLatin1(name));
        signal.setArguments(arguments);
        m_connection.send(signal);
        return;
    }
    // std::as_const keeps the loop from detaching the set, which could copy it. A targeted signal
    // names its receiver, so each listener needs a message of its own.
    for (const QString& listener : std::as_const(m_listeners)) {
        QDBusMessage signal = QDBusMessage::createTargetedSignal(listener, path, iface, QString::fromLatin1(name));
        signal.setArguments(arguments);
        m_connection.send(signal);
    }
}

// With no listener on the system bus the event is dropped before any text is converted. The other
// three handlers begin with the same test. On the session bus the signal goes out in any case, as
// nobody there is counted.
void InterfaceBus::VisitorArrived(const engine::VisitorArrival& arrival)
{
    if (m_targeted && m_listeners.isEmpty())
        return;
    // The order and types of this list form the signal's signature, so a change here changes what
    // receivers must decode.
    emitSignal("VisitorArrived",
        {busText(arrival.Domain), busText(arrival.IPAddress), arrival.StartTime.toSerial(), busText(arrival.StartPage),
            busText(arrival.Browser), busText(arrival.Spider), busText(arrival.Referrer), arrival.Alert});
}

void InterfaceBus::VisitorPageMove(
    std::string_view domain, std::string_view address, values::Date moveTime, std::string_view page)
{
    if (m_targeted && m_listeners.isEmpty())
        return;
    // The time goes out as a serial number, in the same form as StartTime in VisitorArrived.
    emitSignal("VisitorPageMove", {busText(domain), busText(address), moveTime.toSerial(), busText(page)});
}

void InterfaceBus::VisitorLeft(std::string_view domain, std::string_view address)
{
    if (m_targeted && m_listeners.isEmpty())
        return;
    emitSignal("VisitorLeft", {busText(domain), busText(address)});
}

// This signal names no site, unlike the other three, so a receiver can match it to visitors only
// by address.
void InterfaceBus::DNSResolved(std::string_view address, std::string_view dns)
{
    if (m_targeted && m_listeners.isEmpty())
        return;
    emitSignal("DNSResolved", {busText(address), busText(dns)});
}

}  // namespace ostrel::webaccess
