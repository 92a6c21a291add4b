// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor program on a private session bus: two Gio clients that read the connector hear a
// visitor arrive, move to a page, get its name from the test's DNS server and leave, with the
// exact values of the log lines appended in the demo log writer's form.
#include "DBusDaemon.h"
#include "DnsmasqPeer.h"
#include "MonitorFolders.h"

#include "tests/support/PeerProcess.h"
#include "values/Date.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

using namespace ostrel;
using test::DBusDaemon;
using test::MonitorFolders;

namespace {

// Agent text that demoLine puts in each line. BROWSER below must stay its leading part, here up to
// the second semicolon, because the arrival check compares it exactly; a change to one needs the
// same change in the other.
const char* const FIREFOX = "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0";
const char* const REFERRER = "https://www.google.com/search?q=ostrel+demo";
/// What the decoder keeps of the agent as the browser text, and of a request as the page.
const char* const BROWSER = "Mozilla/5.0 (X11; Linux x86_64;";

/// One line as scripts/demo-log-writer writes it, at `at` in the local zone. Month names are
/// English whatever the test's locale.
std::string demoLine(const std::string& address, std::time_t at, const std::string& page, const char* referrer = "-")
{
    // Indexed by tm_mon, which counts from 0, so no offset is needed here, while localSerial adds
    // 1 for Date::fromParts.
    static const char* const MONTHS[] = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&at, &local);
    // tm_gmtoff is in seconds east of UTC, so this is minutes: 19800 gives 330 and prints as
    // +0530, -12600 gives -210 and prints as -0330. The sign is printed apart and the hours and
    // minutes go through labs, as -210 would otherwise put a minus into both fields.
    const long zone = local.tm_gmtoff / 60;
    char stamp[64];
    // Gives for example "05/Mar/2025:14:07:09 +0100", 26 characters and the closing null, well
    // inside the 64 bytes.
    std::snprintf(stamp, sizeof stamp, "%02d/%s/%04d:%02d:%02d:%02d %c%02ld%02ld", local.tm_mday, MONTHS[local.tm_mon],
        local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, zone < 0 ? '-' : '+', std::labs(zone) / 60,
        std::labs(zone) % 60);
    // The line end belongs to the result, so calls can be joined with + into one block of complete
    // log lines.
    return address + " - - [" + stamp + "] \"GET " + page + " HTTP/1.1\" 200 4711 \"" + referrer + "\" \"" + FIREFOX +
        "\"\n";
}

// The serial a signal must carry for a hit that demoLine wrote at the same `at`. Both break the
// time down with localtime_r, so they agree in whatever zone the test runs. The checks compare
// this value exactly, hence whole seconds and the Date type rather than arithmetic on time_t.
double localSerial(std::time_t at)
{
    std::tm local{};
    localtime_r(&at, &local);
    return values::Date::fromParts(
        local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec)
        ->toSerial();
}

// The stream is a temporary that ends with the statement, which flushes and closes it, so the
// bytes have been handed to the file system when this returns. Opening in append mode keeps what
// the monitor may already have read.
void append(const std::filesystem::path& log, const std::string& lines)
{
    std::ofstream(log, std::ios::app | std::ios::binary) << lines;
}

/// A Gio client that reads the connector and prints every signal.
struct Client {
    // Starts the listener at once, but `lines` fills only as Qt delivers the process's output, so
    // callers poll with waitUntil instead of looking straight after a step. The handler holds
    // `this`, so a Client has to stay where it was built.
    explicit Client(const std::string& address)
    {
        process.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(OSTREL_TEST_SERVERS_DIR "/dbus_listener.py"), QStringLiteral("--address"),
                QString::fromStdString(address), QStringLiteral("--seconds"), QStringLiteral("90")});
        // canReadLine leaves an unfinished last line in the process's buffer until its line end
        // arrives, so find never sees half of a JSON text. One notification can cover several
        // lines, hence the loop.
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
            while (process.canReadLine())
                lines.push_back(process.readLine().trimmed().toStdString());
        });
    }
    ~Client()
    {
        // Ends the listener while both members still exist. Members go in reverse order, `lines`
        // before `process`, and the handler writes to `lines` if output comes in during the wait.
        process.kill();
        process.waitForFinished(5000);
    }
    /// The arguments of the first signal `name` whose second (or, for DNSResolved, first)
    /// argument is `address`; empty when none came.
    QJsonArray find(const std::string& name, const std::string& address) const
    {
        for (const std::string& line : lines) {
            // The blank after the name makes the match cover the whole name, not just its
            // beginning. rfind from position 0 tests only the start of the line, and what follows
            // the head is the JSON array of arguments.
            const std::string head = "SIGNAL " + name + " ";
            if (line.rfind(head, 0) != 0)
                continue;
            const QJsonArray args =
                QJsonDocument::fromJson(QByteArray::fromStdString(line.substr(head.size()))).array();
            // Text that is not a JSON array parses to an empty one. Its missing element reads as
            // an empty string, which matches no real address, so such a line is passed over.
            if (args.at(name == "DNSResolved" ? 0 : 1).toString().toStdString() == address)
                return args;
        }
        return {};
    }
    // Everything heard so far, used to look for READY and as the message of a failed check.
    std::string all() const
    {
        std::string out;
        for (const std::string& line : lines)
            out += line + "\n";
        return out;
    }
    QProcess process;
    // In order of arrival, which is why find returns the earliest match.
    std::vector<std::string> lines;
};

}  // namespace

// The order of the setup matters. The DNS peer and the bus come first because the monitor gets
// their addresses through its environment, the clients start once the monitor has logged its bus
// name, and hits are written only when both clients are ready.
TEST(MonitorBus, TwoClientsHearAVisitorArriveMoveGetItsNameAndLeave)
{
    test::DnsmasqPeer dns(std::vector<std::pair<std::string, std::string>>{{"192.0.2.7", "visitor7.example.net"}});
    ASSERT_NE(dns.port(), 0) << dns.error();
    DBusDaemon daemon(DBusDaemon::Kind::Session);
    ASSERT_FALSE(daemon.address().empty()) << daemon.error();

    MonitorFolders folders;
    const std::filesystem::path log = folders.root / "logs" / "access.log";
    // Starts empty, so each hit the monitor reads is one the test appended.
    folders.root.write("logs/access.log", "");
    // Domain returns as the site argument of the visitor signals, and Folder with Mask must lead
    // to the log created above.
    folders.root.write("home/OSTREL.INI",
        "[Demo]\nType=2\nUnix=True\nFolder=" + (folders.root / "logs").string() +
            "/\nMask=access.log\nDomain=www.demo.example\nHomePage=index.html\nFrequency=1\nPaused=False\n");
    // A visit ends one minute after its last hit, by the log's own clock.
    folders.root.write("home/SETTINGS.INI", "[Ostrel Settings]\r\nReverseDNS=True\r\nInactivityMins=1\r\n");

    QProcessEnvironment environment;
    // Points the monitor at the private bus and the test's own DNS peer, so neither the desktop's
    // session bus nor a real name server takes part.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", daemon.qAddress());
    environment.insert("OSTREL_DNS_SERVERS", QString::fromStdString(dns.server()));
    QProcess monitor;
    folders.start(monitor, {}, environment);
    ASSERT_TRUE(folders.waitForLog("D-Bus: io.ostrel.Ostrel on the session bus")) << test::TempDir::read(folders.log);

    Client first(daemon.address());
    Client second(daemon.address());
    // A D-Bus signal is not kept for clients that subscribe later, so an arrival sent before both
    // are READY would be lost to one of them.
    ASSERT_TRUE(test::waitUntil([&] {
        return first.all().find("READY") != std::string::npos && second.all().find("READY") != std::string::npos;
    })) << first.all();

    // Once the first scan is over, hits are live: a new probe visitor arrives at both clients.
    bool live = false;
    for (int i = 10; i < 50 && !live; ++i) {
        const std::string probe = "198.51.100." + std::to_string(i);
        append(log, demoLine(probe, std::time(nullptr), "/index.html"));
        live = test::waitUntil(
            [&] {
                return !first.find("VisitorArrived", probe).isEmpty() &&
                    !second.find("VisitorArrived", probe).isEmpty();
            },
            std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(live) << first.all() << test::TempDir::read(folders.log);

    const std::time_t now = std::time(nullptr);
    const std::time_t arrived = now - 300;
    const std::time_t moved = now - 240;
    append(log,
        demoLine("192.0.2.7", arrived, "/index.html", REFERRER) +
            demoLine("192.0.2.7", moved, "/about.html", REFERRER) + demoLine("198.51.100.9", now, "/contact.html"));

    // Only VisitorLeft is waited for. The other three signals are then looked up without a wait,
    // so the test relies on them, the DNS answer included, having come before it.
    for (Client* client : {&first, &second}) {
        ASSERT_TRUE(test::waitUntil(
            [&] { return !client->find("VisitorLeft", "192.0.2.7").isEmpty(); }, std::chrono::seconds(30)))
            << client->all() << test::TempDir::read(folders.log);
        // The arrays must be equal in length, order and type, so an added or dropped signal
        // argument fails here. The page comes without the leading slash it has in the log.
        EXPECT_EQ(client->find("VisitorArrived", "192.0.2.7"),
            (QJsonArray{
                "www.demo.example", "192.0.2.7", localSerial(arrived), "index.html", BROWSER, "", REFERRER, false}))
            << client->all();
        EXPECT_EQ(client->find("VisitorPageMove", "192.0.2.7"),
            (QJsonArray{"www.demo.example", "192.0.2.7", localSerial(moved), "about.html"}))
            << client->all();
        EXPECT_EQ(client->find("DNSResolved", "192.0.2.7"), (QJsonArray{"192.0.2.7", "visitor7.example.net"}))
            << client->all();
        EXPECT_EQ(client->find("VisitorLeft", "192.0.2.7"), (QJsonArray{"www.demo.example", "192.0.2.7"}))
            << client->all();
    }
    // Asks the monitor to end by itself and allows 30 seconds; a monitor that hangs on shutdown
    // fails the test.
    monitor.terminate();
    EXPECT_TRUE(monitor.waitForFinished(30'000));
}

namespace {

/// A member of the monitor's Interface called with busctl; the reply's values as JSON.
QJsonArray callPage(const DBusDaemon& daemon, const QStringList& member)
{
    // `member` is the member's name, its D-Bus signature and one text per argument, for example
    // VisitorsTable, ns, 0, ALL. The "--" ends busctl's options, so an argument starting with a
    // dash is not taken for one.
    const test::ProgramRun run = test::runProgram(QStringLiteral("busctl"),
        QStringList{QStringLiteral("--address=") + daemon.qAddress(), QStringLiteral("--json=short"),
            QStringLiteral("--"), QStringLiteral("call"), QStringLiteral("io.ostrel.Ostrel"),
            QStringLiteral("/io/ostrel/Ostrel/Interface"), QStringLiteral("io.ostrel.Ostrel.Interface")} +
            member);
    // A function that returns a value cannot use ASSERT. A failed call is recorded, and callers
    // that take element 0 of the resulting empty array get an empty text.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out))["data"].toArray();
}

}  // namespace

// 2026-12-18, issue 39: the page members answer with the monitor's own pages, not empty texts.
TEST(MonitorBus, PageMembersAnswerWithTheMonitorsPages)
{
    DBusDaemon daemon(DBusDaemon::Kind::Session);
    ASSERT_FALSE(daemon.address().empty()) << daemon.error();
    MonitorFolders folders;
    const std::filesystem::path log = folders.root / "logs" / "access.log";
    // This hit is there before the monitor starts, so the visitor comes from reading the existing
    // log, not from a live append.
    folders.root.write("logs/access.log", demoLine("192.0.2.9", std::time(nullptr), "/index.html"));
    folders.root.write("home/OSTREL.INI",
        "[Demo]\nType=2\nUnix=True\nFolder=" + (folders.root / "logs").string() +
            "/\nMask=access.log\nDomain=www.demo.example\nHomePage=index.html\nFrequency=1\nPaused=False\n"
            "WebAccess=True\n");
    // No lookups here, so the visitor has to show up under its address and no DNS peer is needed.
    folders.root.write("home/SETTINGS.INI", "[Ostrel Settings]\r\nReverseDNS=False\r\n");
    QProcessEnvironment environment;
    environment.insert("DBUS_SESSION_BUS_ADDRESS", daemon.qAddress());
    QProcess monitor;
    folders.start(monitor, {}, environment);
    ASSERT_TRUE(folders.waitForLog("D-Bus: io.ostrel.Ostrel on the session bus")) << test::TempDir::read(folders.log);

    std::string list;
    // The bus name can be logged before the log has been read, so an empty list means "not yet".
    // Each poll runs callPage's own exit code check, so a single failed call fails the test even
    // if a later one succeeds.
    ASSERT_TRUE(test::waitUntil([&] {
        list = callPage(daemon, {"GetVisitorsList", "s", ""}).at(0).toString().toStdString();
        return !list.empty();
    })) << test::TempDir::read(folders.log);
    // The nested finds locate the third tab, and the part up to and including it is compared:
    // site, number and address. Later fields are left out.
    EXPECT_EQ(list.substr(0, list.find('\t', list.find('\t', list.find('\t') + 1) + 1) + 1),
        "www.demo.example\t1\t192.0.2.9\t");

    const std::string all = callPage(daemon, {"VisitorsTable", "ns", "0", "ALL"}).at(0).toString().toStdString();
    EXPECT_NE(all.find("192.0.2.9"), std::string::npos) << all;
    EXPECT_NE(all.find("1 Total Active Visitors"), std::string::npos) << all;
    // This member's value is a variant, which busctl writes as an object with its own "data",
    // hence the second step into the reply.
    const std::string sites = callPage(daemon, {"SitesTable", "n", "1"}).at(0)["data"].toString().toStdString();
    EXPECT_NE(sites.find("/?SITETABLE&site=www.demo.example"), std::string::npos) << sites;

    // A caller's title is text and its colour only ever "#RRGGBB".
    const QJsonArray head = callPage(daemon, {"HTMLHeader", "sbs", "<b>", "true", "red\" onload=\"x"});
    EXPECT_NE(head.at(0).toString().indexOf("<TITLE>&lt;b&gt;</TITLE>"), -1) << head.at(0).toString().toStdString();
    // The malformed colour would close the attribute and add another. White is used instead, and
    // the second reply value names the colour really used; "#102030" below has the right form and
    // comes back unchanged.
    EXPECT_NE(head.at(0).toString().indexOf("<BODY bgcolor=\"#FFFFFF\""), -1);
    EXPECT_EQ(head.at(1).toString(), "#FFFFFF");
    EXPECT_EQ(callPage(daemon, {"HTMLHeader", "sbs", "", "false", "#102030"}).at(1).toString(), "#102030");

    // The reply is the path of a file the monitor wrote. The number 3 passed in appears in its
    // name, and its content is checked against the start of a line as demoLine writes it.
    const std::string extract =
        callPage(daemon, {"ExtractLogEntriesToFile", "sn", "1:192.0.2.9", "3"}).at(0).toString().toStdString();
    EXPECT_EQ(std::filesystem::path(extract).filename(), "tmplog3.txt");
    EXPECT_NE(test::TempDir::read(extract).find("192.0.2.9 - - ["), std::string::npos);

    monitor.terminate();
    EXPECT_TRUE(monitor.waitForFinished(30'000));
}
