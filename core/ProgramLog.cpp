// SPDX-License-Identifier: GPL-3.0-or-later
// One write per line on an O_APPEND descriptor; see ProgramLog.h.
#include "ProgramLog.h"

#include "platform/PosixFile.h"
#include "values/FixedText.h"

namespace ostrel::core {

ProgramLog::ProgramLog(std::filesystem::path dataFolder, const platform::Clock& clock, std::string fileName)
    : m_dataFolder(std::move(dataFolder)), m_clock(clock), m_fileName(std::move(fileName))
{}

std::string ProgramLog::lineFor(std::string_view text, bool raw) const
{
    std::string line;
    if (!raw)
        line = m_clock.now().toIsoString() + " ";
    line += values::replaceControlChars(text);
    line += '\n';
    return line;
}

void ProgramLog::WriteProgramLog(std::string_view text, bool raw)
{
    // With O_APPEND the kernel places the whole line at the end, after any line the other
    // program wrote meanwhile. A failure (a missing folder, a full disk) is left as it is.
    (void)platform::appendInOneWrite(filePath(), lineFor(text, raw), 0644);
}

}  // namespace ostrel::core
