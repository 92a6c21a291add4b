// SPDX-License-Identifier: GPL-3.0-or-later
// ErrorsLog: the error reporter of the companion programs that keep no program log of their own
// (the site import, the archiving utility, the rebuild). Every error becomes one line of
// errors.log in the data folder: the date and time, a blank, the program's prefix, the error's
// description, " FROM " and the reporting procedure's label; a box follows unless the program runs
// unattended. It decides nothing else: the caller goes on.
#pragma once

#include "ProgramLog.h"

#include "platform/Prompter.h"
#include "values/Result.h"

#include <string>
#include <string_view>

namespace ostrel::core {

/**
 * Reports errors to errors.log. Built by the wiring class with the data folder, the clock, the
 * prompter for boxes and the program's prefix ("otSiteImport:", "ZIPWIZARD:", "" for the rebuild).
 * UI thread only.
 */
class ErrorsLog {
public:
    static constexpr const char* FILE_NAME = "errors.log";

    ErrorsLog(std::filesystem::path dataFolder, const platform::Clock& clock, platform::Prompter& prompter,
        std::string prefix, std::string appTitle);

    void setDataFolder(std::filesystem::path dataFolder) { m_log.setDataFolder(std::move(dataFolder)); }
    void setAppTitle(std::string appTitle) { m_appTitle = std::move(appTitle); }
    /// Unattended runs (the archiving utility's "AUTO") show no box.
    void setShowBox(bool showBox) { m_showBox = showBox; }
    std::filesystem::path filePath() const { return m_log.filePath(); }

    /// Beeps, appends the line (a failure to write it is ignored, as the caller is an error path
    /// itself), then shows the critical box when boxes are on. Returns the line as written,
    /// without its line end, for a program that copies it into a run log of its own.
    std::string ReportError(std::string_view label, const values::Error& error);

    /// The text of the critical box.
    static std::string boxText(std::string_view description, std::string_view label);

private:
    ProgramLog m_log;
    platform::Prompter& m_prompter;
    std::string m_prefix;
    std::string m_appTitle;
    bool m_showBox = true;
};

}  // namespace ostrel::core
