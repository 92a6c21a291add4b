// SPDX-License-Identifier: GPL-3.0-or-later
// SyslogEventLog: event-log entries as syslog datagrams on the local syslog socket. It writes the
// datagrams itself (instead of syslog(3)) so the socket path can be pointed at a test's socket,
// and so no process-wide openlog() state is shared between two monitors in one test process.
#pragma once

#include "EventLog.h"

#include <string>

namespace ostrel::platform {

/**
 * Sends each entry as one RFC 3164 datagram "<PRI>Mmm dd hh:mm:ss ident[pid]: text" to a unix
 * datagram socket (default /dev/log, where journald or rsyslog listen). Levels 1/2/4 map to
 * LOG_ERR/LOG_WARNING/LOG_INFO; control characters in the text become blanks so one entry is one
 * line. A missing or full socket drops the entry. UI thread only.
 */
class SyslogEventLog final : public EventLog {
public:
    static constexpr const char* DEFAULT_SOCKET = "/dev/log";
    /// Longest text sent; syslog daemons cut or refuse longer datagrams.
    static constexpr size_t MAX_TEXT_BYTES = 4096;

    explicit SyslogEventLog(std::string ident, std::string socketPath = DEFAULT_SOCKET);
    ~SyslogEventLog() override;
    SyslogEventLog(const SyslogEventLog&) = delete;
    SyslogEventLog& operator=(const SyslogEventLog&) = delete;

    void write(std::string_view text, EventLevel level) override;

    /// syslog severity of a level: 1 -> LOG_ERR, 2 -> LOG_WARNING, anything else -> LOG_INFO.
    static int severityOf(EventLevel level);
    /// The datagram for one entry, stamped with the given local time (for tests: a fixed time).
    std::string datagram(std::string_view text, EventLevel level, const struct tm& localTime) const;

private:
    bool connectSocket();

    std::string m_ident;
    std::string m_socketPath;
    int m_fd = -1;
};

}  // namespace ostrel::platform
