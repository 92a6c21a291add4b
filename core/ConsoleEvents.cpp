// SPDX-License-Identifier: GPL-3.0-or-later
// See ConsoleEvents.h.
#include "ConsoleEvents.h"

namespace ostrel::core {

// Sends one event to the system event log, then the same text to the program log.
void writeLogEvent(
    platform::EventLog& eventLog, ProgramLog& programLog, std::string_view text, platform::EventLevel level)
{
    eventLog.write(text, level);
    programLog.WriteProgramLog(text);
}

}  // namespace ostrel::core
