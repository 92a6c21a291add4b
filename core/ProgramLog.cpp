// SPDX-License-Identifier: GPL-3.0-or-later
// One write per line on an O_APPEND descriptor; see ProgramLog.h.
#include "ProgramLog.h"

#include "core/values/FixedText.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ostrel::core {

ProgramLog::ProgramLog(std::filesystem::path dataFolder, const platform::Clock& clock)
    : m_dataFolder(std::move(dataFolder)), m_clock(clock)
{
}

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
    const std::string line = lineFor(text, raw);
    const int fd = ::open(filePath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // One write: with O_APPEND the kernel places the whole line at the end, after any line the
    // other program wrote meanwhile. A short write (disk full) is left as it is.
    ssize_t r;
    do
        r = ::write(fd, line.data(), line.size());
    while (r < 0 && errno == EINTR);
    ::close(fd);
}

}  // namespace ostrel::core
