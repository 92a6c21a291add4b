// SPDX-License-Identifier: GPL-3.0-or-later
// See ErrorsLog.h.
#include "ErrorsLog.h"

namespace ostrel::core {

// Reports errors through a ProgramLog pointed at its own file name. ReportError builds the stamped
// line once, writes it, then shows the box, so the file and the caller get the same text.
ErrorsLog::ErrorsLog(std::filesystem::path dataFolder, const platform::Clock& clock, platform::Prompter& prompter,
    std::string prefix, std::string appTitle)
    : m_log(std::move(dataFolder), clock, FILE_NAME), m_prompter(prompter), m_prefix(std::move(prefix)),
      m_appTitle(std::move(appTitle))
{}

std::string ErrorsLog::boxText(std::string_view description, std::string_view label)
{
    return "Error!\n\n" + std::string(description) + " From " + std::string(label) +
        "\n\nThis information has been saved in the \\Data\\errors.log file.";
}

std::string ErrorsLog::ReportError(std::string_view label, const values::Error& error)
{
    std::string line = m_log.lineFor(m_prefix + error.message + " FROM " + std::string(label), false);
    // Safe without a check, since lineFor ends every line with a line break.
    line.pop_back();  // the line end
    m_prompter.beep();
    // Raw, because the line already has its stamp; WriteProgramLog puts the line break back.
    m_log.WriteProgramLog(line, true);
    if (m_showBox)
        m_prompter.show({m_appTitle, boxText(error.message, label), platform::PromptButtons::Ok,
            platform::PromptIcon::Critical, 0});
    return line;
}

}  // namespace ostrel::core
