// SPDX-License-Identifier: GPL-3.0-or-later
// ViewerReporter: the viewer's program log lines, its error reporter and its opening of web
// addresses. The viewer appends to the monitor's QVM.LOG with a prefix of its own, so the two
// programs' lines can be told apart in the one file. Shows boxes only through the Prompter.
#pragma once

#include "core/ProgramLog.h"
#include "core/registry/Branding.h"

#include "platform/Prompter.h"
#include "platform/UrlOpener.h"
#include "values/Result.h"

#include <string_view>

namespace ostrel::viewer {

/** The viewer's log, error box and browser. Owned by the wiring class; UI thread only. */
class ViewerReporter {
public:
    /// Text before each of the viewer's log lines (spelled so in every log the viewer wrote).
    static constexpr std::string_view LOG_PREFIX = "OstelViewer: ";
    static constexpr std::string_view BROWSER_FAILED = "Failed to start your Internet Browser";

    ViewerReporter(core::ProgramLog& log, platform::Prompter& prompter, platform::UrlOpener& opener,
        const core::Branding& branding)
        : m_log(log), m_prompter(prompter), m_opener(opener), m_branding(branding)
    {}

    /// Appends "<date time> OstelViewer: <text>" to QVM.LOG in the data folder; failures are ignored.
    void WriteProgramLog(std::string_view text);
    /// Shows the critical box with the error text (description, " From ", the label), then logs it.
    void ReportError(std::string_view label, const values::Error& error);
    /// Opens an http or https address in the browser; an empty address opens the product's home
    /// page. Text that is no web address (it may come from a log) is not opened. A browser that
    /// cannot be started gives the critical box "Failed to start your Internet Browser".
    void OpenURL(std::string_view address);

    platform::Prompter& prompter() { return m_prompter; }
    const std::string& appTitle() const { return m_branding.AppTitle; }
    /// An information box titled with AppTitle.
    void inform(std::string_view text);

private:
    core::ProgramLog& m_log;
    platform::Prompter& m_prompter;
    platform::UrlOpener& m_opener;
    const core::Branding& m_branding;
};

}  // namespace ostrel::viewer
