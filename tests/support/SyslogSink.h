// SPDX-License-Identifier: GPL-3.0-or-later
// SyslogSink: a unix datagram socket standing in for the syslog daemon's /dev/log, so a test can
// point an event log at it and read what arrives.
#pragma once

#include <string>

namespace ostrel::test {

class SyslogSink {
public:
    /// Binds a datagram socket at the path (which must not exist yet).
    explicit SyslogSink(std::string path);
    ~SyslogSink();
    SyslogSink(const SyslogSink&) = delete;
    SyslogSink& operator=(const SyslogSink&) = delete;

    const std::string& path() const { return m_path; }
    /// The next datagram, or "" when none arrives within a second.
    std::string receive();

private:
    std::string m_path;
    int m_fd = -1;
};

}  // namespace ostrel::test
