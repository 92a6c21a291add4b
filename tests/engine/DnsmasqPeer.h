// SPDX-License-Identifier: GPL-3.0-or-later
// DnsmasqPeer: a real DNS server on a free loopback port for the reverse-DNS tests: dnsmasq in the
// foreground with its own PTR records, no upstream servers, no hosts file and no cache, stopped
// with the test.
#pragma once

#include <QProcess>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::test {

class DnsmasqPeer {
public:
    /// Serves these (address, host name) pairs as PTR records; every other address is unknown.
    explicit DnsmasqPeer(const std::vector<std::pair<std::string, std::string>>& names);
    ~DnsmasqPeer();
    DnsmasqPeer(const DnsmasqPeer&) = delete;
    DnsmasqPeer& operator=(const DnsmasqPeer&) = delete;

    /// 0 when the server did not start (error() says why).
    uint16_t port() const { return m_port; }
    std::string error() const { return m_error; }
    /// "127.0.0.1:<port>", as the resolver takes it.
    std::string server() const { return "127.0.0.1:" + std::to_string(m_port); }

    /// The reverse name of an IPv4 or IPv6 address ("4.3.2.1.in-addr.arpa", nibbles for IPv6).
    static std::string reverseName(const std::string& address);

private:
    QProcess m_process;
    uint16_t m_port = 0;
    std::string m_error;
};

}  // namespace ostrel::test
