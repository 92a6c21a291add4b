// SPDX-License-Identifier: GPL-3.0-or-later
// Syslog datagrams on a unix socket; see SyslogEventLog.h. RFC 3164 4.1 gives the packet form.
#include "SyslogEventLog.h"

#include "values/FixedText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

namespace ostrel::platform {

SyslogEventLog::SyslogEventLog(std::string ident, std::string socketPath)
    : m_ident(values::replaceControlChars(ident)), m_socketPath(std::move(socketPath))
{}

SyslogEventLog::~SyslogEventLog()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int SyslogEventLog::severityOf(EventLevel level)
{
    switch (level) {
    case EventLevel::Error:
        return LOG_ERR;
    case EventLevel::Warning:
        return LOG_WARNING;
    case EventLevel::Information:
        return LOG_INFO;
    }
    return LOG_INFO;
}

std::string SyslogEventLog::datagram(std::string_view text, EventLevel level, const struct tm& localTime) const
{
    // RFC 3164 4.1.2: "Mmm dd hh:mm:ss" in English, the day padded with a blank.
    static const char* const MONTHS[] = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char head[96];
    std::snprintf(head, sizeof head, "<%d>%s %2d %02d:%02d:%02d ", LOG_DAEMON | severityOf(level),
        MONTHS[localTime.tm_mon % 12], localTime.tm_mday, localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
    std::string out = head;
    out += m_ident;
    out += "[" + std::to_string(::getpid()) + "]: ";
    out += values::replaceControlChars(values::cutBytes(text, MAX_TEXT_BYTES));
    return out;
}

bool SyslogEventLog::connectSocket()
{
    if (m_fd >= 0)
        return true;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (m_socketPath.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, m_socketPath.c_str(), m_socketPath.size() + 1);
    m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    return true;
}

void SyslogEventLog::write(std::string_view text, EventLevel level)
{
    const time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    const std::string packet = datagram(text, level, local);
    // One retry with a fresh connection: the syslog daemon may have been restarted since.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!connectSocket())
            return;
        if (::send(m_fd, packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0)
            return;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;  // a full daemon queue: drop rather than stall the UI thread
        ::close(m_fd);
        m_fd = -1;
    }
}

}  // namespace ostrel::platform
