// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the whois, ping and trace-route windows with real results (a whois peer on loopback, ping
// and trace route to this machine) and the service installer, and saves each as a picture.
//   network_tools_screen FOLDER
// Writes whois.png, ping.png, tracert.png and service.png. Ping and trace route need the right to
// send ICMP (root, or net.ipv4.ping_group_range).
#include "ScreenSupport.h"

#include "console/nettools/NetworkToolWindows.h"
#include "console/service/frmService.h"
#include "platform/Prompter.h"
#include "uikit/ImageList.h"

#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <filesystem>

using namespace ostrel;
using namespace ostrel::console;

// There is no app.exec() here: events are handled only inside the qWaitFor calls and the short
// wait in saveScreen. The windows are worked one after another, so each picture is taken before
// the next tool starts.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::filesystem::path out = argc > 1 ? argv[1] : ".";
    platform::HeadlessPrompter prompter;
    uikit::ImageList images = uikit::ImageList::builtIn();
    // Gives the same name for whatever address is asked, so the ping and trace windows need no
    // name server.
    auto lookup = [](std::string_view) { return std::string("localhost"); };

    QTcpServer peer;
    // No port is given, so the system picks a free one; serverPort() below reads it back and is
    // valid only after this call.
    peer.listen(QHostAddress::LocalHost);
    QObject::connect(&peer, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = peer.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, [socket] {
            // The query is thrown away, since the same record is sent whatever was asked.
            socket->readAll();
            socket->write("   Domain Name: EXAMPLE.COM\r\n   Registry Domain ID: 2336799_DOMAIN_COM-VRSN\r\n"
                          "   Registrar WHOIS Server: whois.example-registrar.test\r\n"
                          "   Updated Date: 2024-08-14T07:01:34Z\r\n   Creation Date: 1995-08-14T04:00:00Z\r\n"
                          "   Registrar: Example Registrar, Inc.\r\n   Name Server: A.IANA-SERVERS.NET\r\n"
                          "   Name Server: B.IANA-SERVERS.NET\r\n   DNSSEC: signedDelegation\r\n");
            // Closes only once the queued reply has been written out, so the text is not cut
            // short.
            socket->disconnectFromHost();
        });
    });
    WhoisServers servers;
    servers.override = "127.0.0.1:" + std::to_string(peer.serverPort());
    frmWhoIs whois(servers);
    whois.WhoisHost = "www.example.com";
    whois.show();
    // The peer lives in this same thread and can answer only while the wait below turns the event
    // loop. The wait ends at the first reply text or after five seconds, and the picture is taken
    // either way.
    whois.WhoIsLookup();
    (void)QTest::qWaitFor([&] { return !whois.replyText().isEmpty(); }, 5000);
    test::saveScreen(whois, out / "whois.png");

    frmPing ping(lookup, prompter);
    ping.VisitorKey = "1:127.0.0.1";
    ping.load();
    ping.show();
    // The wait below lasts until the run stops, at most 15 seconds; after that the window is
    // pictured with whatever it shows.
    ping.onStart();
    (void)QTest::qWaitFor([&] { return !ping.run().running(); }, 15000);
    test::saveScreen(ping, out / "ping.png");

    frmTracert tracert(
        lookup, [] { return true; }, images);
    tracert.VisitorKey = "1:127.0.0.1";
    tracert.load();
    tracert.show();
    tracert.onGo();
    (void)QTest::qWaitFor([&] { return !tracert.run().running(); }, 15000);
    test::saveScreen(tracert, out / "tracert.png");

    // Declared before the installer that uses its path, so the folder is removed only after the
    // installer and window are gone.
    QTemporaryDir root;
    ServiceInstaller installer(root.path().toStdString());
    ServiceInstall install(ServiceInstallParts{
        installer, prompter, core::Branding{}, [] { return false; }, "/usr/bin/ostrel20", "/var/lib/ostrel", {}});
    frmService service(install);
    service.show();
    test::saveScreen(service, out / "service.png");
    return 0;
}
