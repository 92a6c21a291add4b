// SPDX-License-Identifier: GPL-3.0-or-later
// A test's own syslog socket; see SyslogSink.h.
#include "SyslogSink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace ostrel::test {

// Binds a datagram socket to a file system path and hands out one datagram per call; a failed bind
// is recorded as a test failure, not thrown.
SyslogSink::SyslogSink(std::string path) : m_path(std::move(path))
{
    m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copying one byte less than the field holds leaves the zeroed address its final NUL.
    std::strncpy(addr.sun_path, m_path.c_str(), sizeof addr.sun_path - 1);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        ADD_FAILURE() << "bind " << m_path << ": " << std::strerror(errno);
}

SyslogSink::~SyslogSink() { ::close(m_fd); }

std::string SyslogSink::receive()
{
    pollfd p{m_fd, POLLIN, 0};
    // A timeout and a poll error both give the empty string.
    if (::poll(&p, 1, 1000) != 1)
        return {};
    char buf[8192];
    const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

}  // namespace ostrel::test
