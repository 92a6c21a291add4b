// SPDX-License-Identifier: GPL-3.0-or-later
// IcmpProbe: echo requests on an ICMP datagram socket or a raw socket, and the answers that belong
// to them. RFC 792 (ICMP: echo 8/0, time exceeded 11, unreachable 3), RFC 4443 (ICMPv6: echo
// 128/129, time exceeded 3, unreachable 1); Linux ping sockets report routers' answers through
// IP_RECVERR / IPV6_RECVERR.
#include "IcmpProbe.h"

#include <linux/errqueue.h>
#include <netdb.h>
#include <netinet/ip.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

namespace ostrel::console {
namespace {

// Sends one ICMP echo request with a chosen hop limit and waits for the answer that belongs to it,
// which serves both a ping and a step of a route trace. A socket must be opened for the address
// family first; probe then sends and polls until an answer, the time limit or a cancel. Answers
// come by two ways: as normal messages, or through the socket's error queue when a router reports
// a problem. The current sequence number, and on raw sockets the identifier, decide whether a
// message is ours. The helpers turn host names into addresses and back.
constexpr int ICMP_ECHO_REQUEST = 8, ICMP_ECHO_REPLY = 0, ICMP_UNREACHABLE = 3, ICMP_TIME_EXCEEDED = 11;
constexpr int ICMP6_ECHO_REQUEST = 128, ICMP6_ECHO_REPLY = 129, ICMP6_UNREACHABLE = 1, ICMP6_TIME_EXCEEDED = 3;
// Type, code, checksum (bytes 2-3), identifier (4-5) and sequence number (6-7); the fixed offsets
// below rely on this layout.
constexpr size_t ICMP_HEADER = 8;
constexpr size_t IPV6_HEADER = 40;
constexpr int IPPROTO_ICMP6_NEXT = 58;
// A wait is cut into slices this long so a cancel is seen promptly.
constexpr auto SLICE = std::chrono::milliseconds(50);

// Network byte order, read bytewise so the pointer needs no alignment: 0x12 0x34 gives 0x1234.
uint16_t readU16(const unsigned char* p) { return uint16_t(p[0] << 8 | p[1]); }

// RFC 1071 Internet checksum.
uint16_t checksum(const unsigned char* data, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += readU16(data + i);
    // An odd last byte counts as the high half of a word whose low half is zero.
    if (length % 2)
        sum += uint32_t(data[length - 1]) << 8;
    // Carries are added back until none is left, which can take two rounds: 0x1ffff becomes
    // 0x10000, then 1. For the bytes 08 00 00 00 00 01 00 01 the sum is 0x0802 and the result
    // 0xf7fd.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return uint16_t(~sum);
}

/// One message of the socket with its sender and control data.
struct Received {
    unsigned char buffer[2048];
    unsigned char control[512];
    sockaddr_storage peer{};
    // Points into this same object, so a copy of the struct would still receive into the
    // original's buffer.
    iovec io{buffer, sizeof buffer};
    msghdr message{};

    ssize_t from(int fd, int flags)
    {
        // The sizes are set before each call because recvmsg overwrites them with what it actually
        // stored.
        message.msg_name = &peer;
        message.msg_namelen = sizeof peer;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        return ::recvmsg(fd, &message, flags);
    }
};

std::string permissionReason()
{
    return "Sending ICMP echo requests is not permitted for this user: add its group to "
           "net.ipv4.ping_group_range (sysctl) or give the program the CAP_NET_RAW capability";
}

}  // namespace

// Takes the first address the resolver offers, whichever family it has, so the socket must be
// opened with that address's family. On failure out is left untouched and reason is filled.
bool resolveProbeAddress(const std::string& host, ProbeAddress& out, std::string& reason)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        // For EAI_SYSTEM the real cause is in errno; the other codes have their own texts.
        reason = rc == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(rc);
        return false;
    }
    std::memcpy(&out.address, found->ai_addr, found->ai_addrlen);
    out.length = found->ai_addrlen;
    freeaddrinfo(found);
    return true;
}

std::string addressText(const sockaddr_storage& address)
{
    char text[NI_MAXHOST] = {};
    socklen_t length = address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    // An address without a family makes getnameinfo fail, so the result is an empty string, as
    // when an error report names no sender.
    if (getnameinfo(
            reinterpret_cast<const sockaddr*>(&address), length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return text;
}

std::string reverseName(const sockaddr_storage& address)
{
    char text[NI_MAXHOST] = {};
    socklen_t length = address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    // NI_NAMEREQD makes an address without a name fail and return empty text; otherwise its digits
    // would come back as if they were a name. The lookup can block while the resolver waits.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, text, sizeof text, nullptr, 0, NI_NAMEREQD) !=
        0)
        return {};
    return text;
}

IcmpProbe::~IcmpProbe()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool IcmpProbe::open(int family)
{
    m_family = family;
    const int protocol = family == AF_INET6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP);
    const int flags = SOCK_CLOEXEC | SOCK_NONBLOCK;
    // The datagram socket is tried first as it needs no special capability. Only a refusal for
    // lack of permission leads to the raw socket; other errors would not be cured by it.
    m_fd = ::socket(family, SOCK_DGRAM | flags, protocol);
    m_raw = false;
    if (m_fd < 0 && (errno == EACCES || errno == EPERM)) {
        m_fd = ::socket(family, SOCK_RAW | flags, protocol);
        // Remembered because the two kinds differ later: raw IPv4 messages start with the IP
        // header, identifiers must be compared, and router messages arrive as ordinary data.
        m_raw = true;
    }
    if (m_fd < 0) {
        m_error = errno;
        m_reason = (errno == EACCES || errno == EPERM) ? permissionReason() : std::strerror(errno);
        return false;
    }
    const int on = 1;
    // The error option makes routers' reports readable from the error queue; the other one
    // delivers the answer's remaining hop count as control data, which readAnswer picks up.
    if (family == AF_INET6) {
        setsockopt(m_fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
        setsockopt(m_fd, IPPROTO_IPV6, IPV6_RECVHOPLIMIT, &on, sizeof on);
    } else {
        setsockopt(m_fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
        setsockopt(m_fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    }
    // Raw sockets see every echo answer of the machine: a random identifier tells ours apart.
    m_id = uint16_t(std::random_device{}());
    return true;
}

// The hop limit is set on the socket before each send, so every probe can use its own. On false,
// errno tells probe the cause.
bool IcmpProbe::sendEcho(const ProbeAddress& to, int hopLimit, int payloadBytes)
{
    if (m_family == AF_INET6)
        setsockopt(m_fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &hopLimit, sizeof hopLimit);
    else
        setsockopt(m_fd, IPPROTO_IP, IP_TTL, &hopLimit, sizeof hopLimit);
    // A negative payload size counts as zero; 32 bytes of payload make a packet of 40.
    std::vector<unsigned char> packet(ICMP_HEADER + size_t(std::max(0, payloadBytes)));
    packet[0] = m_family == AF_INET6 ? ICMP6_ECHO_REQUEST : ICMP_ECHO_REQUEST;
    // A new number per request keeps a late answer to an earlier probe from being taken for this
    // one's.
    ++m_sequence;
    packet[4] = uint8_t(m_id >> 8);
    packet[5] = uint8_t(m_id);
    packet[6] = uint8_t(m_sequence >> 8);
    packet[7] = uint8_t(m_sequence);
    for (size_t i = ICMP_HEADER; i < packet.size(); ++i)
        packet[i] = uint8_t('a' + i % 23);
    // ICMPv6 checksums cover a pseudo-header only the kernel knows: it fills them in itself.
    if (m_family == AF_INET) {
        // Bytes 2 and 3 are still zero here, as the sum requires, and are filled only afterwards.
        uint16_t sum = checksum(packet.data(), packet.size());
        packet[2] = uint8_t(sum >> 8);
        packet[3] = uint8_t(sum);
    }
    ssize_t sent =
        ::sendto(m_fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to.address), to.length);
    return sent == ssize_t(packet.size());
}

// Serves the echo answer itself and the copy of our request that a router quotes, as both keep
// identifier and sequence number at the same offsets.
bool IcmpProbe::matchesOurs(const unsigned char* icmp, size_t length) const
{
    if (length < ICMP_HEADER || readU16(icmp + 6) != m_sequence)
        return false;
    // A datagram socket's identifier is the kernel's own, and it delivers only answers to it.
    return !m_raw || readU16(icmp + 4) == m_id;
}

// Reads one message. False means it was nothing of ours or could not be read, and probe goes on
// waiting; result is filled only when the message matches.
bool IcmpProbe::readAnswer(ProbeResult& result)
{
    Received in;
    ssize_t got = in.from(m_fd, 0);
    if (got < 0)
        return false;
    unsigned char* buffer = in.buffer;
    msghdr& message = in.message;
    sockaddr_storage& from = in.peer;
    const unsigned char* icmp = buffer;
    size_t length = size_t(got);
    int ttl = 0;
    if (m_family == AF_INET && m_raw) {
        // A raw IPv4 socket hands over the IP header too (RFC 791: header length in words).
        size_t header = size_t(buffer[0] & 0x0f) * 4;
        // A header without options has 5 words, so 20 bytes, and the message must then hold at
        // least 28.
        if (length < header + ICMP_HEADER)
            return false;
        ttl = buffer[8];
        icmp += header;
        length -= header;
    }
    // Datagram sockets and IPv6 hand over no IP header, so the hop count comes from here. It stays
    // 0 when no source supplies it.
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if ((c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) ||
            (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_HOPLIMIT))
            std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
    }
    const int type = icmp[0];
    const bool v6 = m_family == AF_INET6;
    if (type == (v6 ? ICMP6_ECHO_REPLY : ICMP_ECHO_REPLY)) {
        if (!matchesOurs(icmp, length))
            return false;
        result.kind = ProbeResult::Kind::Reply;
    } else if (m_raw &&
        (type == (v6 ? ICMP6_TIME_EXCEEDED : ICMP_TIME_EXCEEDED) ||
            type == (v6 ? ICMP6_UNREACHABLE : ICMP_UNREACHABLE))) {
        // The router quotes the start of our request: its IP header, then our echo header.
        const unsigned char* inner = icmp + ICMP_HEADER;
        size_t innerLength = length - ICMP_HEADER;
        size_t innerHeader = v6 ? IPV6_HEADER : size_t(inner[0] & 0x0f) * 4;
        // For IPv4 without options that is 20 + 8 bytes, enough for the identifier and sequence
        // number. An IPv6 quote is accepted only when ICMPv6 directly follows the fixed header, as
        // the offset of 40 assumes.
        if (innerLength < innerHeader + ICMP_HEADER || (v6 && inner[6] != IPPROTO_ICMP6_NEXT))
            return false;
        const unsigned char* quoted = inner + innerHeader;
        if (quoted[0] != (v6 ? ICMP6_ECHO_REQUEST : ICMP_ECHO_REQUEST) ||
            !matchesOurs(quoted, innerLength - innerHeader))
            return false;
        bool exceeded = type == (v6 ? ICMP6_TIME_EXCEEDED : ICMP_TIME_EXCEEDED);
        result.kind = exceeded ? ProbeResult::Kind::TimeExceeded : ProbeResult::Kind::Unreachable;
    } else {
        // Other types end here, such as our own request seen on a raw socket when the target is
        // this machine.
        return false;
    }
    result.from = addressText(from);
    result.ttl = ttl;
    return true;
}

bool IcmpProbe::readErrorQueue(ProbeResult& result)
{
    Received in;
    ssize_t got = in.from(m_fd, MSG_ERRQUEUE);
    if (got < 0)
        return false;
    unsigned char* buffer = in.buffer;
    msghdr& message = in.message;
    // The queued packet is our own request as sent, the kernel's identifier in it.
    if (size_t(got) < ICMP_HEADER || readU16(buffer + 6) != m_sequence)
        return false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        bool v4 = c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR;
        bool v6 = c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR;
        if (!v4 && !v6)
            continue;
        sock_extended_err error{};
        std::memcpy(&error, CMSG_DATA(c), sizeof error);
        // The queue also carries errors raised locally; only those that came in as ICMP messages
        // say something about the route.
        if (error.ee_origin != SO_EE_ORIGIN_ICMP && error.ee_origin != SO_EE_ORIGIN_ICMP6)
            continue;
        // The origin has to be looked at first because the numbers overlap: type 3 means
        // unreachable in ICMP but time exceeded in ICMPv6. Other error types are reported as
        // Unreachable.
        bool exceeded = error.ee_origin == SO_EE_ORIGIN_ICMP ? error.ee_type == ICMP_TIME_EXCEEDED
                                                             : error.ee_type == ICMP6_TIME_EXCEEDED;
        result.kind = exceeded ? ProbeResult::Kind::TimeExceeded : ProbeResult::Kind::Unreachable;
        // The offender's address follows the error in the same control message.
        sockaddr_storage offender{};
        const auto* raw = reinterpret_cast<const unsigned char*>(CMSG_DATA(c)) + sizeof(sock_extended_err);
        size_t room = c->cmsg_len - CMSG_LEN(sizeof(sock_extended_err));
        // Copies no more than the control message holds, 16 bytes for an IPv4 address; the rest of
        // offender stays zero. The message's own peer is not used, as for queued errors it is the
        // original destination.
        std::memcpy(&offender, raw, std::min(room, sizeof offender));
        result.from = addressText(offender);
        return true;
    }
    return false;
}

ProbeResult IcmpProbe::probe(const ProbeAddress& to, int hopLimit, int payloadBytes, std::chrono::milliseconds timeout,
    const std::atomic<bool>& cancel)
{
    ProbeResult result;
    using Clock = std::chrono::steady_clock;
    // Taken before sending, so the measured time includes the send call.
    const auto start = Clock::now();
    if (!sendEcho(to, hopLimit, payloadBytes)) {
        // A host no route leads to fails at once; that is the network's answer, not the socket's.
        if (errno == EHOSTUNREACH || errno == ENETUNREACH) {
            result.kind = ProbeResult::Kind::Unreachable;
            return result;
        }
        result.kind = ProbeResult::Kind::Failed;
        result.error = errno;
        result.reason = (errno == EACCES || errno == EPERM) ? permissionReason() : std::strerror(errno);
        return result;
    }
    const auto deadline = start + timeout;
    while (true) {
        if (cancel.load()) {
            result.kind = ProbeResult::Kind::Cancelled;
            return result;
        }
        auto now = Clock::now();
        if (now >= deadline) {
            result.kind = ProbeResult::Kind::TimedOut;
            return result;
        }
        // Rounded up so that a rest below 1 ms does not become a zero wait and spin. A timeout of
        // 120 ms is waited in slices of about 50, 50 and 20.
        auto wait = std::min(SLICE, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
        pollfd poller{m_fd, POLLIN, 0};
        // Covers both an elapsed slice and an interrupted poll; the loop then checks cancel and
        // deadline again.
        if (::poll(&poller, 1, int(wait.count())) <= 0)
            continue;
        // poll reports POLLERR without being asked for it. The error queue is read first, and a
        // foreign message just leads to another round under the same deadline.
        bool answered =
            ((poller.revents & POLLERR) && readErrorQueue(result)) || ((poller.revents & POLLIN) && readAnswer(result));
        if (answered) {
            // Cut to whole milliseconds, so an answer after 0.9 ms shows 0.
            result.milliseconds =
                int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
            return result;
        }
    }
}

}  // namespace ostrel::console
