// SPDX-License-Identifier: GPL-3.0-or-later
// RecordingConsole: ConsoleEvents for tests. It keeps every event-log entry and trace row; given
// an event log and a program log it also writes them as the main window does.
#pragma once

#include "core/ConsoleEvents.h"

#include <string>
#include <vector>

namespace ostrel::core {

class RecordingConsole final : public ConsoleEvents {
public:
    struct LogEvent {
        std::string text;
        platform::EventLevel level;
        bool operator==(const LogEvent&) const = default;
    };
    struct TraceRow {
        int site;
        std::string text;
        bool operator==(const TraceRow&) const = default;
    };

    RecordingConsole() = default;
    /// Also passes each AddLogEvent on to the event log and the program log.
    RecordingConsole(platform::EventLog& eventLog, ProgramLog& programLog)
        : m_eventLog(&eventLog), m_programLog(&programLog)
    {}

    void AddLogEvent(std::string_view text, platform::EventLevel level) override;
    void AddTrace(int site, std::string_view text) override;

    std::vector<LogEvent> logEvents;
    std::vector<TraceRow> traces;

private:
    platform::EventLog* m_eventLog = nullptr;
    ProgramLog* m_programLog = nullptr;
};

}  // namespace ostrel::core
