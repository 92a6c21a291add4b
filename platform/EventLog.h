// SPDX-License-Identifier: GPL-3.0-or-later
// EventLog: the system event log that the monitor writes its service events, scanner notices and
// (as a service) its errors to. On Linux it is syslog (SyslogEventLog.h); tests use the
// recording fake or a socket of their own. Writing never fails towards the caller.
#pragma once

#include <cstdint>
#include <string_view>

namespace ostrel::platform {

/// Levels of an entry, numbered as the system's event types.
enum class EventLevel : int16_t { Error = 1, Warning = 2, Information = 4 };

/** Destination of event-log entries. Called on the UI thread; a failed write is dropped. */
class EventLog {
public:
    virtual ~EventLog() = default;
    virtual void write(std::string_view text, EventLevel level) = 0;
};

}  // namespace ostrel::platform
