// SPDX-License-Identifier: GPL-3.0-or-later
// DBERROR.LOG lines; see ErrorLog.h.
#include "ErrorLog.h"

#include "platform/PosixFile.h"
#include "values/FixedText.h"
#include "values/VbConversions.h"

namespace ostrel::tablestore {

std::string errorLogLine(
    values::Date now, std::string_view table, int code, std::string_view engineText, std::string_view failure)
{
    std::string line = values::GeneralDate(now);
    line += ' ';
    line += table;
    if (code >= 0)
        line += ' ';
    line += std::to_string(code);
    line += ':';
    // One failure, one line: texts that came from elsewhere may not add lines of their own.
    line += values::replaceControlChars(engineText);
    line += ' ';
    line += values::replaceControlChars(failure);
    line += "\r\n";
    return line;
}

void appendErrorLog(const std::string& folder, const std::string& line)
{
    // One write on an O_APPEND descriptor keeps lines of several programs whole.
    (void)platform::appendInOneWrite(folder + std::string(ERROR_LOG_NAME), line, 0644);
}

}  // namespace ostrel::tablestore
