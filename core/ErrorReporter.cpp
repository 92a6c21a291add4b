// SPDX-License-Identifier: GPL-3.0-or-later
// See ErrorReporter.h.
#include "ErrorReporter.h"

namespace ostrel::core {

// Joins an error and its handler's label into one text and passes that text to the event log or a
// box, then to the program log. The mode is asked afresh for each report, so a change takes effect
// at the next error.
ErrorReporter::ErrorReporter(ProgramLog& programLog, platform::Prompter& prompter, ConsoleEvents& console,
    std::function<bool()> serviceMode, std::string appTitle)
    : m_programLog(programLog), m_prompter(prompter), m_console(console), m_serviceMode(std::move(serviceMode)),
      m_appTitle(std::move(appTitle))
{}

std::string ErrorReporter::errorText(const values::Error& error, std::string_view label)
{
    return error.message + " From " + std::string(label);
}

std::string ErrorReporter::boxText(std::string_view errorText)
{
    return "Error!\n\n" + std::string(errorText) + "\n\nThis information has been saved in the \\Data\\QVM.LOG file.";
}

void ErrorReporter::ReportError(std::string_view label, bool showBox, const values::Error& error)
{
    const std::string text = errorText(error, label);
    m_prompter.beep();
    // An unset function counts as not a service; calling it empty would throw.
    if (m_serviceMode && m_serviceMode()) {
        // No one sits at a service's screen: the event log takes the place of the box.
        m_console.AddLogEvent(text, platform::EventLevel::Error);
    } else if (showBox) {
        m_prompter.show({m_appTitle, boxText(text), platform::PromptButtons::Ok, platform::PromptIcon::Critical, 0});
    }
    // The line is stamped here, so after a box it carries the time of closing.
    m_programLog.WriteProgramLog(text);
}

}  // namespace ostrel::core
