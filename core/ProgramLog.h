// SPDX-License-Identifier: GPL-3.0-or-later
// ProgramLog: the monitor's program log QVM.LOG in the data folder, and the other run logs of the
// data folder in the same line form (the archiving utility's ARCHIVE.LOG, the companions'
// errors.log). Several programs append to one file, so every line goes out in one write(2) on a
// descriptor opened with O_APPEND and closed again, and lines never interleave. Writes nothing else.
#pragma once

#include "platform/Clock.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel::core {

/**
 * Appends lines to "<data folder>/QVM.LOG" (or the file named at construction). A normal line is "yyyy-mm-dd hh:mm:ss "
 * (local time, fixed and locale-free) followed by the text; a raw line is the text alone. Control characters in the
 * text become blanks so one entry is always one line. Failures (folder missing, disk full) are ignored: a log must
 * never stop the caller. Owned by the wiring class; UI thread.
 */
class ProgramLog {
public:
    static constexpr const char* FILE_NAME = "QVM.LOG";

    ProgramLog(std::filesystem::path dataFolder, const platform::Clock& clock, std::string fileName = FILE_NAME);

    /// The data folder can change while the program runs (the options dialog).
    void setDataFolder(std::filesystem::path dataFolder) { m_dataFolder = std::move(dataFolder); }
    const std::filesystem::path& dataFolder() const { return m_dataFolder; }
    std::filesystem::path filePath() const { return m_dataFolder / m_fileName; }

    void WriteProgramLog(std::string_view text, bool raw = false);

    /// The line WriteProgramLog writes for the text now, line break included.
    std::string lineFor(std::string_view text, bool raw) const;

private:
    std::filesystem::path m_dataFolder;
    const platform::Clock& m_clock;
    std::string m_fileName;
};

}  // namespace ostrel::core
