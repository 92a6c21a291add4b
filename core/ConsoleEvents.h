// SPDX-License-Identifier: GPL-3.0-or-later
// ConsoleEvents: what the engine and the database layer tell the console without knowing about
// windows: an event-log entry (AddLogEvent) and a row of the trace of lines read (AddTrace). The
// console's main window implements it; tests use core/fakes/RecordingConsole.h.
#pragma once

#include "ProgramLog.h"

#include "platform/EventLog.h"

#include <string_view>

namespace ostrel::core {

/** The console's event log and trace, as called from the engine. UI thread only; never fails. */
class ConsoleEvents {
public:
    virtual ~ConsoleEvents() = default;
    /// Writes the text with its level (1 error, 2 warning, 4 information) to the system event
    /// log, in every mode, then as a time-stamped line to the program log.
    virtual void AddLogEvent(std::string_view text, platform::EventLevel level) = 0;
    /// Appends a row (the site's name, its read position, the text) to the trace of lines read.
    virtual void AddTrace(int site, std::string_view text) = 0;
};

/// The work of AddLogEvent, shared by every implementation: event log first, then program log.
void writeLogEvent(
    platform::EventLog& eventLog, ProgramLog& programLog, std::string_view text, platform::EventLevel level);

}  // namespace ostrel::core
