// SPDX-License-Identifier: GPL-3.0-or-later
// IcmpProbe: one ICMP or ICMPv6 echo request with a chosen hop limit, answered by the host (an echo
// reply), by a router on the way (time exceeded), or by nothing within the time-out. Plain POSIX;
// it blocks, so the network tools call it from their probe thread only, never from the UI thread.
//
// Sockets: an unprivileged ICMP datagram socket where net.ipv4.ping_group_range admits the user's
// group (the kernel then fills in the identifier and checksum and reports routers' answers through
// the error queue), else a raw socket (root or CAP_NET_RAW). With neither, open() says what is
// missing.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>

namespace ostrel::console {

/// An address to probe: IPv4 or IPv6, as getaddrinfo returns it.
struct ProbeAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
    int family() const { return address.ss_family; }
};

/// Resolves a host name or address text; false (and the resolver's reason) when it does not resolve.
bool resolveProbeAddress(const std::string& host, ProbeAddress& out, std::string& reason);
/// The numeric text of an address ("192.0.2.1", "2001:db8::1").
std::string addressText(const sockaddr_storage& address);
/// The host name of an address by reverse DNS, "" when it has none.
std::string reverseName(const sockaddr_storage& address);

struct ProbeResult {
    enum class Kind {
        Reply,         ///< the host answered
        TimeExceeded,  ///< a router on the way answered: the hop limit ran out there
        Unreachable,   ///< a router said the host cannot be reached
        TimedOut,      ///< nothing within the time-out
        Cancelled,     ///< stopped by the caller
        Failed,        ///< the socket failed; see error and reason
    };
    Kind kind = Kind::Failed;
    std::string from;  ///< who answered, as numeric text
    int milliseconds = 0;
    int ttl = 0;  ///< the reply's remaining hop limit, 0 when unknown
    int error = 0;
    std::string reason;
};

/**
 * An ICMP socket for one family. Not thread-safe: one probe at a time. A cancel flag set from
 * another thread ends a waiting probe within about 50 ms.
 */
class IcmpProbe {
public:
    IcmpProbe() = default;
    ~IcmpProbe();
    IcmpProbe(const IcmpProbe&) = delete;
    IcmpProbe& operator=(const IcmpProbe&) = delete;

    /// Opens the socket; false with error() and reason() when neither kind may be opened.
    bool open(int family);
    int error() const { return m_error; }
    const std::string& reason() const { return m_reason; }
    bool raw() const { return m_raw; }

    /// Sends one echo request of `payloadBytes` data bytes with the hop limit and waits for its answer.
    ProbeResult probe(const ProbeAddress& to, int hopLimit, int payloadBytes, std::chrono::milliseconds timeout,
        const std::atomic<bool>& cancel);

private:
    bool sendEcho(const ProbeAddress& to, int hopLimit, int payloadBytes);
    /// One answer that belongs to our last request, or Kind::Failed with error 0 for "not ours".
    bool readAnswer(ProbeResult& result);
    bool readErrorQueue(ProbeResult& result);
    bool matchesOurs(const unsigned char* icmp, size_t length) const;

    int m_fd = -1;
    int m_family = 0;
    bool m_raw = false;
    int m_error = 0;
    std::string m_reason;
    uint16_t m_id = 0;
    uint16_t m_sequence = 0;
};

}  // namespace ostrel::console
