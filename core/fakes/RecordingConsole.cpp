// SPDX-License-Identifier: GPL-3.0-or-later
// See RecordingConsole.h.
#include "RecordingConsole.h"

namespace ostrel::core {

// Keeps a copy of each log entry before forwarding it, and forwards only when the constructor was
// given both logs; traces are only kept.
void RecordingConsole::AddLogEvent(std::string_view text, platform::EventLevel level)
{
    logEvents.push_back({std::string(text), level});
    if (m_eventLog && m_programLog)
        writeLogEvent(*m_eventLog, *m_programLog, text, level);
}

void RecordingConsole::AddTrace(int site, std::string_view text) { traces.push_back({site, std::string(text)}); }

}  // namespace ostrel::core
