// SPDX-License-Identifier: GPL-3.0-or-later
// ErrorReporter: where every error handler of the monitor sends its failure, with its own label.
// The error goes to the program log always; as a service to the event log, otherwise into a
// critical box when the caller asks for one. It decides nothing else: the caller goes on.
#pragma once

#include "ConsoleEvents.h"
#include "ProgramLog.h"

#include "platform/Prompter.h"
#include "values/Result.h"

#include <functional>
#include <string>
#include <string_view>

namespace ostrel::core {

/**
 * Reports errors. Built by the wiring class with the program log, the prompter for boxes, the
 * console's event log and a reading of the service-mode flag (which changes while the program
 * runs). UI thread only.
 */
class ErrorReporter {
public:
    ErrorReporter(ProgramLog& programLog, platform::Prompter& prompter, ConsoleEvents& console,
        std::function<bool()> serviceMode, std::string appTitle);

    /// The branding title of the boxes, known once the branding values are read.
    void setAppTitle(std::string appTitle) { m_appTitle = std::move(appTitle); }

    /// Beeps; as a service hands the error text to the event log with level 1 (no box whatever
    /// showBox says); otherwise shows the critical box when showBox is set and returns when it is
    /// closed; in every case appends the error text to the program log.
    void ReportError(std::string_view label, bool showBox, const values::Error& error);

    /// The error text: the error's description, " From " and the label.
    static std::string errorText(const values::Error& error, std::string_view label);
    /// The text of the critical box for an error text.
    static std::string boxText(std::string_view errorText);

private:
    ProgramLog& m_programLog;
    platform::Prompter& m_prompter;
    ConsoleEvents& m_console;
    std::function<bool()> m_serviceMode;
    std::string m_appTitle;
};

}  // namespace ostrel::core
