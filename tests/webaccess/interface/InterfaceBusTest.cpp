// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor on D-Bus against private buses and real clients: busctl for calls and
// introspection, GLib's Gio (tests/servers/dbus_listener.py) for the signals, one of them run as
// another user through runuser on a bus with the shipped system-bus policy.
#include "DBusDaemon.h"

#include "webaccess/interface/InterfaceBus.h"

#include "core/ProgramLog.h"
#include "platform/fakes/FakeClock.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <unistd.h>

using namespace ostrel;
using test::DBusDaemon;
using test::TempDir;

namespace {

// Sets up a private bus, a Monitor that offers its objects on it, and clients in processes of
// their own, then compares what the clients print with what the monitor holds. Calls and property
// reads go through busctl, signals through Listener. Reading the connector's Interface property
// switches the events on, so a test decides by the place of that read which signals can be heard.
// The waits run the event loop, since monitor and test share one process and the monitor could not
// answer otherwise.
const values::Date ARRIVED = *values::Date::fromParts(2026, 12, 18, 10, 15, 30);
const values::Date MOVED = *values::Date::fromParts(2026, 12, 18, 10, 16, 2);

std::string sourceFile(const std::string& path) { return TempDir::read(std::string(OSTREL_SOURCE_DIR) + "/" + path); }

/// The interface element of an introspection text, blanks between elements collapsed.
std::string interfaceElement(const std::string& xml, const std::string& name)
{
    const size_t begin = xml.find("<interface name=\"" + name + "\"");
    const size_t end = xml.find("</interface>", begin);
    if (begin == std::string::npos || end == std::string::npos)
        return "(no interface " + name + ")";
    // The 12 added are the length of "</interface>", so the closing tag is part of the result.
    const std::string element = xml.substr(begin, end + 12 - begin);
    return std::regex_replace(element, std::regex(R"(>\s+<)"), "><");
}

/// The monitor's side: sites, the shared Interface and its bus object, on a connection of its own.
struct Monitor {
    // Connects, fills the table and offers the objects, in that order. Two Monitors can live in
    // one test, as each has its own connection, data folder and log.
    explicit Monitor(const std::string& address, webaccess::InterfaceBus::Bus kind)
        : connection(QDBusConnection::connectToBus(QString::fromStdString(address), nextName()))
    {
        // The order gives the site numbers the clients use: www is 1, shop is 2. Both have the
        // same counts, and the four counts differ from each other, so an answer from the wrong
        // counter shows.
        for (const char* name : {"www", "shop"}) {
            core::SiteRecord site;
            site.Name = name;
            site.Domain = std::string(name) + ".example.org";
            site.CurrentVisitors = 3;
            site.TotalVisitors = 40;
            site.TotalSpiders = 5;
            site.TotalAlerts = 2;
            sites.Sites.push_back(site);
        }
        // Connected before start(), so the answer about the name cannot be missed.
        QObject::connect(
            &bus, &webaccess::InterfaceBus::nameSettled, [this](bool owned) { nameOwned = owned ? 1 : 0; });
        started = bus.start(connection, kind);
        // The name is settled after start() has returned, hence the wait. After a failed start
        // there is no wait, and nameOwned is left alone.
        if (started)
            test::waitUntil([&] { return nameOwned >= 0; });
    }
    // Qt keeps named connections in a table of its own, so letting the member go would not close
    // this one.
    ~Monitor() { QDBusConnection::disconnectFromBus(connection.name()); }

    static QString nextName()
    {
        // connectToBus returns the existing connection when a name is already in use, so a second
        // Monitor with the same name would share the first one's connection.
        static int count = 0;
        return QStringLiteral("monitor-%1").arg(++count);
    }

    /// The four events as the engine raises them: only while an Interface object exists.
    void raiseAll()
    {
        if (events.InterfaceInstances() == 0)
            return;
        // The order and values here are those of expectedSignals(); a change to one needs the same
        // change in the other.
        events.RaiseVisitorArrived({"www.example.org", "192.0.2.7", ARRIVED, "/index.html", "Firefox 128.0", "",
            "https://news.example.net/links.html", true});
        events.RaiseVisitorPageMove("www.example.org", "192.0.2.7", MOVED, "/about.html");
        events.RaiseDNSResolved("192.0.2.7", "host7.example.net");
        events.RaiseVisitorLeft("www.example.org", "192.0.2.7");
    }

    // The order of the members matters: log uses data and clock, shared refers to sites, and bus
    // refers to shared, events and log. Each is built after what it uses and destroyed before it.
    TempDir data;
    platform::FakeClock clock{ARRIVED};
    core::ProgramLog log{data.path(), clock};
    core::SiteTable sites;
    webaccess::Interface shared{sites};
    engine::VisitorEvents events;
    webaccess::InterfaceBus bus{shared, events, log};
    QDBusConnection connection;
    bool started = false;
    // -1 until the bus has settled the name, then 1 when this monitor got it or 0 when it did not.
    int nameOwned = -1;
};

/// A Gio client listening for the signals, optionally as another user.
class Listener {
public:
    // Starts the script and returns when it has printed READY or the wait has run out; ready()
    // tells which. With readConnector false the client listens without touching the connector.
    // Running as another user goes through runuser, which needs root.
    Listener(const std::string& address, bool readConnector, const QString& asUser = {})
    {
        QStringList arguments = {QStringLiteral(OSTREL_TEST_SERVERS_DIR "/dbus_listener.py"),
            QStringLiteral("--address"), QString::fromStdString(address), QStringLiteral("--seconds"),
            QStringLiteral("60")};
        if (!readConnector)
            arguments << QStringLiteral("--no-connector");
        if (asUser.isEmpty()) {
            m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        } else {
            m_process.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), asUser, QStringLiteral("--"), QStringLiteral("/usr/bin/python3")} +
                    arguments);
        }
        // Takes whole lines only; a part of a line stays in the process's buffer until its end
        // arrives. The lines come in while the event loop runs, so received() grows during a wait.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                m_lines.push_back(m_process.readLine().trimmed().toStdString());
        });
        m_ready = test::waitUntil([&] { return has("READY"); });
    }
    ~Listener()
    {
        // Waits for the end here, so that no output can reach the handler above once m_lines is
        // destroyed.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool ready() const { return m_ready; }
    bool has(const std::string& prefix) const
    {
        // A search backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        return std::any_of(
            m_lines.begin(), m_lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    std::vector<std::string> received() const
    {
        std::vector<std::string> out;
        // Cuts the 7 characters of "SIGNAL ", so "SIGNAL VisitorLeft [...]" becomes "VisitorLeft
        // [...]", the form expectedSignals() uses.
        for (const std::string& line : m_lines)
            if (line.rfind("SIGNAL ", 0) == 0)
                out.push_back(line.substr(7));
        return out;
    }
    std::string lines()
    {
        std::string all;
        for (const std::string& line : m_lines)
            all += line + "\n";
        // Reading the error output empties it, so a second call no longer has what the first one
        // returned from there.
        return all + m_process.readAllStandardError().toStdString();
    }

private:
    QProcess m_process;
    std::vector<std::string> m_lines;
    bool m_ready = false;
};

test::ProgramRun busctl(const std::string& address, const QStringList& arguments, const QString& asUser = {})
{
    // "--": a negative number is an argument, not an option.
    QStringList all = {QStringLiteral("--address=") + QString::fromStdString(address), QStringLiteral("--")};
    all += arguments;
    if (asUser.isEmpty())
        return test::runProgram(QStringLiteral("busctl"), all);
    // The first "--" ends runuser's options; the one in the list ends those of busctl.
    return test::runProgram(QStringLiteral("runuser"),
        QStringList{QStringLiteral("-u"), asUser, QStringLiteral("--"), QStringLiteral("busctl")} + all);
}

// The list starts with the member's name, followed by the signature and the arguments as text, as
// in LogFileName, n, 1.
test::ProgramRun callMember(const std::string& address, const QStringList& member)
{
    return busctl(address,
        QStringList{QStringLiteral("call"), QStringLiteral("io.ostrel.Ostrel"),
            QStringLiteral("/io/ostrel/Ostrel/Interface"), QStringLiteral("io.ostrel.Ostrel.Interface")} +
            member);
}

/// The four signals as the listener prints them, with the exact values the engine gave.
std::vector<std::string> expectedSignals()
{
    // 17 significant digits are enough to bring any double back exactly, so the comparison needs
    // no tolerance.
    const auto number = [](double serial) { return QString::number(serial, 'g', 17).toStdString(); };
    return {
        "VisitorArrived [\"www.example.org\", \"192.0.2.7\", " + number(ARRIVED.toSerial()) +
            ", \"/index.html\", \"Firefox 128.0\", \"\", \"https://news.example.net/links.html\", true]",
        "VisitorPageMove [\"www.example.org\", \"192.0.2.7\", " + number(MOVED.toSerial()) + ", \"/about.html\"]",
        "DNSResolved [\"192.0.2.7\", \"host7.example.net\"]",
        "VisitorLeft [\"www.example.org\", \"192.0.2.7\"]",
    };
}

/// Python prints a float's shortest form; compare each signal's values, numbers as numbers.
void expectSignals(const std::vector<std::string>& got, const std::vector<std::string>& want)
{
    // Guards the indexing below. A failed ASSERT leaves this function but not the calling test,
    // which goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        const auto split = [](const std::string& s) {
            // The first blank parts the name from its values: "DNSResolved [...]" gives
            // DNSResolved and a JSON array. Blanks inside the values do no harm.
            const size_t blank = s.find(' ');
            return std::pair{
                s.substr(0, blank), QJsonDocument::fromJson(QByteArray::fromStdString(s.substr(blank + 1)))};
        };
        const auto [gotName, gotArgs] = split(got[i]);
        const auto [wantName, wantArgs] = split(want[i]);
        EXPECT_EQ(gotName, wantName);
        EXPECT_EQ(gotArgs.array(), wantArgs.array()) << got[i];
    }
}

}  // namespace

TEST(Interface, SiteNumbersOutsideTheTableGiveEmptyOrZero)
{
    core::SiteTable sites;
    webaccess::Interface shared{sites};
    EXPECT_EQ(shared.NumberOfSites(), 0);
    // The site is added after the Interface was made, and the count still goes from 0 to 1: the
    // Interface reads the table at each call and keeps no copy.
    core::SiteRecord site;
    site.Name = "www";
    site.Domain = "www.example.org";
    site.CurrentVisitors = 4;
    sites.Sites.push_back(site);

    struct Case {
        int32_t number;
        std::string name;
        int32_t visitors;
    };
    // Numbers start at 1, so 0 and 2 lie directly beside the one valid site, while -1 and 32767
    // test the sign and the largest 16-bit number.
    for (const Case& c : {Case{0, "", 0}, Case{1, "www", 4}, Case{2, "", 0}, Case{-1, "", 0}, Case{32767, "", 0}}) {
        EXPECT_EQ(shared.LogFileName(c.number), c.name) << c.number;
        EXPECT_EQ(shared.LogFileDomain(c.number), c.name.empty() ? "" : "www.example.org") << c.number;
        EXPECT_EQ(shared.LogFileCurrentVisitors(c.number), c.visitors) << c.number;
        // The record's alerts are never set, so site 1 gives 0 here as well.
        EXPECT_EQ(shared.LogFileTotalAlerts(c.number), 0) << c.number;
    }
    EXPECT_EQ(shared.NumberOfSites(), 1);
}

TEST(InterfaceBus, IntrospectionIsTheKeptXml)
{
    DBusDaemon daemon(DBusDaemon::Kind::Session);
    ASSERT_FALSE(daemon.address().empty()) << daemon.error();
    Monitor monitor(daemon.address(), webaccess::InterfaceBus::Bus::Session);
    ASSERT_EQ(monitor.nameOwned, 1);

    struct Case {
        const char* path;
        const char* name;
        const char* file;
    };
    for (const Case& c : {Case{"/io/ostrel/Ostrel/Interface", "io.ostrel.Ostrel.Interface",
                              "webaccess/interface/io.ostrel.Ostrel.Interface.xml"},
             Case{"/io/ostrel/Ostrel/OstrelConnector", "io.ostrel.Ostrel.OstrelConnector",
                 "webaccess/interface/io.ostrel.Ostrel.OstrelConnector.xml"}}) {
        // Calls busctl directly, because the helper above puts "--" before its arguments and
        // --xml-interface would no longer count as an option.
        const test::ProgramRun run = test::runProgram(QStringLiteral("busctl"),
            {QStringLiteral("--address=") + daemon.qAddress(), QStringLiteral("--xml-interface"),
                QStringLiteral("introspect"), QStringLiteral("io.ostrel.Ostrel"), QString::fromLatin1(c.path)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(interfaceElement(run.out, c.name), interfaceElement(sourceFile(c.file), c.name));
    }
    // Introspection is no read of the connector.
    EXPECT_FALSE(monitor.bus.eventsOn());
}

TEST(InterfaceBus, SiteMembersAnswerAndGiveEmptyOrZeroOutOfRange)
{
    DBusDaemon daemon(DBusDaemon::Kind::Session);
    ASSERT_FALSE(daemon.address().empty()) << daemon.error();
    Monitor monitor(daemon.address(), webaccess::InterfaceBus::Bus::Session);

    // The site number is text because it goes onto busctl's command line. The reply is in busctl's
    // form, a type letter and then the value: s for a string, i for a 32-bit and n for a 16-bit
    // integer.
    struct Case {
        const char* member;
        const char* site;
        const char* reply;
    };
    // clang-format off
    for (const Case& c : {
             // The numbers are those set in Monitor: 3 current visitors, 5 spiders and 2 alerts
             // for each site. With two sites, 3 is the first number past the end.
             Case{"LogFileName",            "1",  "s \"www\""},
             Case{"LogFileName",            "0",  "s \"\""},
             Case{"LogFileName",            "3",  "s \"\""},
             Case{"LogFileDomain",          "2",  "s \"shop.example.org\""},
             Case{"LogFileDomain",          "-1", "s \"\""},
             Case{"LogFileCurrentVisitors", "1",  "i 3"},
             Case{"LogFileCurrentVisitors", "0",  "i 0"},
             Case{"LogFileTotalSpiders",    "2",  "i 5"},
             Case{"LogFileTotalVisitors",   "3",  "i 0"},
             Case{"LogFileTotalAlerts",     "1",  "i 2"},
         }) {
        // clang-format on
        const test::ProgramRun run = callMember(daemon.address(), {c.member, "n", c.site});
        EXPECT_EQ(run.out, std::string(c.reply) + "\n") << c.member << "(" << c.site << ") " << run.err;
    }
    const test::ProgramRun count = busctl(daemon.address(),
        {"get-property", "io.ostrel.Ostrel", "/io/ostrel/Ostrel/Interface", "io.ostrel.Ostrel.Interface",
            "NumberOfSites"});
    EXPECT_EQ(count.out, "n 2\n") << count.err;
    // Page members take every argument; until pages are wired they answer with an empty page.
    EXPECT_EQ(callMember(daemon.address(), {"AlertsTable", "nsn", "1", "www.example.org", "7"}).out, "sn \"\" 7\n");
    // The v says that this reply is a variant, here with an empty string inside.
    EXPECT_EQ(callMember(daemon.address(), {"SitesTable", "n", "1"}).out, "v s \"\"\n");
    // A wrong signature is refused, not guessed at.
    const test::ProgramRun wrong = callMember(daemon.address(), {"LogFileName", "s", "1"});
    EXPECT_NE(wrong.exitCode, 0);
    EXPECT_NE(wrong.err.find("LogFileName takes (n)"), std::string::npos) << wrong.err;
}

TEST(InterfaceBus, NoSignalBeforeTheConnectorIsReadThenEveryListenerHearsAllFour)
{
    DBusDaemon daemon(DBusDaemon::Kind::Session);
    ASSERT_FALSE(daemon.address().empty()) << daemon.error();
    Monitor monitor(daemon.address(), webaccess::InterfaceBus::Bus::Session);
    // Neither listener reads the connector. On a session bus they must still hear the signals once
    // some other client has read it.
    Listener first(daemon.address(), false);
    Listener second(daemon.address(), false);
    ASSERT_TRUE(first.ready() && second.ready()) << first.lines() << second.lines();

    // Nothing exists to raise on yet: the engine builds no event.
    EXPECT_EQ(monitor.events.InterfaceInstances(), 0);
    // Must send nothing. A signal that got out here would be counted below, where exactly four are
    // expected.
    monitor.raiseAll();

    // busctl ends right after this read, but the events stay on: they do not depend on the reader
    // still being connected.
    const test::ProgramRun read = busctl(daemon.address(),
        {"get-property", "io.ostrel.Ostrel", "/io/ostrel/Ostrel/OstrelConnector", "io.ostrel.Ostrel.OstrelConnector",
            "Interface"});
    EXPECT_EQ(read.out, "o \"/io/ostrel/Ostrel/Interface\"\n") << read.err;
    EXPECT_EQ(monitor.events.InterfaceInstances(), 1);
    // Every read hands out the same object and adds no second listener.
    busctl(daemon.address(),
        {"get-property", "io.ostrel.Ostrel", "/io/ostrel/Ostrel/OstrelConnector", "io.ostrel.Ostrel.OstrelConnector",
            "Interface"});
    EXPECT_EQ(monitor.events.InterfaceInstances(), 1);

    monitor.raiseAll();
    // Waits for at least four, so a surplus signal ends the wait too and is then caught by the
    // exact count in expectSignals.
    ASSERT_TRUE(test::waitUntil([&] { return first.received().size() >= 4 && second.received().size() >= 4; }))
        << first.lines() << second.lines();
    expectSignals(first.received(), expectedSignals());
    expectSignals(second.received(), expectedSignals());
}

TEST(InterfaceBus, OnTheSystemBusOnlyPermittedCallersGetInAndOnlyReadersHearTheSignals)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    // The shipped policy, with this test's user in the service user's place.
    std::string policy = sourceFile("dist/io.ostrel.Ostrel.conf");
    // The test process runs as root and has to own the name itself, which the policy grants to the
    // service's user alone.
    policy = std::regex_replace(policy, std::regex(R"(<policy user="ostrel">)"), "<policy user=\"root\">");
    DBusDaemon daemon(DBusDaemon::Kind::System, {policy});
    ASSERT_FALSE(daemon.address().empty()) << daemon.error();
    Monitor monitor(daemon.address(), webaccess::InterfaceBus::Bus::System);
    ASSERT_EQ(monitor.nameOwned, 1) << TempDir::read(monitor.data / "QVM.LOG");

    // Four clients tell the cases apart: two that read the connector, one whose user the policy
    // refuses, and one that is permitted but never reads.
    Listener reader(daemon.address(), true);
    Listener secondReader(daemon.address(), true);
    Listener stranger(daemon.address(), true, QStringLiteral("nobody"));
    Listener bystander(daemon.address(), false);  // root, but never read the connector
    ASSERT_TRUE(reader.ready() && secondReader.ready() && stranger.ready() && bystander.ready())
        << reader.lines() << stranger.lines();
    EXPECT_TRUE(reader.has("READ /io/ostrel/Ostrel/Interface")) << reader.lines();
    EXPECT_TRUE(stranger.has("REFUSED")) << stranger.lines();
    const test::ProgramRun call = busctl(daemon.address(),
        {"call", "io.ostrel.Ostrel", "/io/ostrel/Ostrel/Interface", "io.ostrel.Ostrel.Interface", "LogFileName", "n",
            "1"},
        QStringLiteral("nobody"));
    EXPECT_NE(call.exitCode, 0);
    // Leaves out the first letter, so the message matches with a capital or without.
    EXPECT_NE(call.err.find("ccess denied"), std::string::npos) << call.err;
    // The two readers count. The refused user, the bystander and the refused call above add
    // nothing.
    EXPECT_EQ(monitor.bus.listenerCount(), 2);

    monitor.raiseAll();
    // Waiting for the readers first gives the silence of the other two a meaning: by then the
    // signals have been sent.
    ASSERT_TRUE(test::waitUntil([&] { return reader.received().size() >= 4 && secondReader.received().size() >= 4; }))
        << reader.lines();
    expectSignals(reader.received(), expectedSignals());
    expectSignals(secondReader.received(), expectedSignals());
    // Sent at the same moment as the readers' copies: anything for the others would be here now.
    test::runLoopFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(stranger.received().empty()) << stranger.lines();
    EXPECT_TRUE(bystander.received().empty()) << bystander.lines();
}

TEST(InterfaceBus, WithoutABusOrWithItsNameTakenTheMonitorLogsItOnceAndRunsOn)
{
    DBusDaemon daemon(DBusDaemon::Kind::Session);
    ASSERT_FALSE(daemon.address().empty()) << daemon.error();
    // The order decides who gets the name: the first Monitor's constructor waits until it is
    // settled, so the second finds it taken.
    Monitor first(daemon.address(), webaccess::InterfaceBus::Bus::Session);
    Monitor second(daemon.address(), webaccess::InterfaceBus::Bus::Session);
    EXPECT_EQ(first.nameOwned, 1);
    // start() succeeds because the connection works; the loss of the name is reported separately,
    // through nameSettled.
    EXPECT_TRUE(second.started);
    EXPECT_EQ(second.nameOwned, 0);
    EXPECT_NE(TempDir::read(second.data / "QVM.LOG")
                  .find("D-Bus: the name io.ostrel.Ostrel on the session bus was not given (another program holds "
                        "it); other programs cannot reach this monitor"),
        std::string::npos);

    // No socket exists at this path, so here the connection itself fails, unlike the taken name
    // above.
    Monitor alone("unix:path=" + (second.data / "no-bus").string(), webaccess::InterfaceBus::Bus::Session);
    EXPECT_FALSE(alone.started);
    const std::string log = TempDir::read(alone.data / "QVM.LOG");
    EXPECT_NE(log.find("D-Bus: no session bus ("), std::string::npos) << log;
    // First and last match are the same place, so the log has a single D-Bus entry.
    EXPECT_EQ(log.find("D-Bus:"), log.rfind("D-Bus:")) << log;
}
