// SPDX-License-Identifier: GPL-3.0-or-later
#include "DnsmasqPeer.h"

#include "tests/support/PeerProcess.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <QProcessEnvironment>
#include <QStringList>

#include <cstdio>

namespace ostrel::test {

// Runs a dnsmasq child process for the lifetime of the object. The constructor turns each address
// into its reverse name, passes the records on the command line and then reads the process output
// until the server reports that it is ready. The port is published as the last step, so a failure
// on the way leaves it at 0 with the reason in m_error. The destructor ends the process.
std::string DnsmasqPeer::reverseName(const std::string& address)
{
    unsigned char bytes[16];
    if (inet_pton(AF_INET, address.c_str(), bytes) == 1) {
        char name[64];
        std::snprintf(name, sizeof name, "%u.%u.%u.%u.in-addr.arpa", bytes[3], bytes[2], bytes[1], bytes[0]);
        return name;
    }
    // Text that is neither an IPv4 nor an IPv6 address gives an empty name.
    if (inet_pton(AF_INET6, address.c_str(), bytes) != 1)
        return {};
    static constexpr char HEX[] = "0123456789abcdef";
    std::string name;
    // From the last byte to the first, low half before high half: a final byte 0x1f adds "f.1.".
    for (int i = 15; i >= 0; --i) {
        name += HEX[bytes[i] & 0xf];
        name += '.';
        name += HEX[bytes[i] >> 4];
        name += '.';
    }
    return name + "ip6.arpa";
}

DnsmasqPeer::DnsmasqPeer(const std::vector<std::pair<std::string, std::string>>& names)
{
    const uint16_t port = unusedTcpPort();
    QStringList arguments{"--keep-in-foreground", "--no-daemon", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
        "--cache-size=0", "--bind-interfaces", "--listen-address=127.0.0.1",
        "--pid-file=", QString("--port=%1").arg(port)};
    // As root dnsmasq would drop to "nobody"; staying who we are keeps it in the test's hands.
    if (::geteuid() == 0)
        arguments << "--user=root";
    for (const auto& [address, host] : names)
        arguments << QString::fromStdString("--ptr-record=" + reverseName(address) + "," + host);
    // Its "started" line is read below: in the C locale whatever the test's language.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
        environment.insert(name, "C");
    m_process.setProcessEnvironment(environment);
    // The loop below reads one channel, so standard error has to be merged into it for log lines
    // to be seen there.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start("dnsmasq", arguments);
    if (!m_process.waitForStarted(5000)) {
        m_error = "dnsmasq did not start: " + m_process.errorString().toStdString();
        return;
    }
    std::string output;
    // dnsmasq says "started" once its sockets are bound.
    while (output.find("started") == std::string::npos) {
        // The five seconds apply to each wait, not to the whole start. An exit of the process ends
        // the wait too, and what it printed becomes the error text.
        if (!m_process.waitForReadyRead(5000)) {
            m_error = "dnsmasq: " + output;
            return;
        }
        output += m_process.readAll().toStdString();
    }
    m_port = port;
}

DnsmasqPeer::~DnsmasqPeer()
{
    if (m_process.state() != QProcess::NotRunning) {
        // A polite request first, then a kill after three seconds; the last wait lets the killed
        // process finish before QProcess is destroyed.
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
}

}  // namespace ostrel::test
