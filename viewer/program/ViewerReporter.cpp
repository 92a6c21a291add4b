// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's log, error box and browser; see ViewerReporter.h.
#include "ViewerReporter.h"

#include "core/ErrorReporter.h"

#include "values/FixedText.h"

namespace ostrel::viewer {

void ViewerReporter::WriteProgramLog(std::string_view text)
{
    std::string line(LOG_PREFIX);
    line += text;
    m_log.WriteProgramLog(line);
}

void ViewerReporter::ReportError(std::string_view label, const values::Error& error)
{
    const std::string text = core::ErrorReporter::errorText(error, label);
    m_prompter.show({m_branding.AppTitle, core::ErrorReporter::boxText(text), platform::PromptButtons::Ok,
        platform::PromptIcon::Critical, 0});
    WriteProgramLog(text);
}

void ViewerReporter::OpenURL(std::string_view address)
{
    const std::string_view target = values::trim(address).empty() ? std::string_view(m_branding.AppDomain) : address;
    // Referrers come from logs: anything but a web address is left alone (no box either).
    if (!platform::isWebAddress(values::trim(target)))
        return;
    if (!m_opener.openWebAddress(values::trim(target))) {
        m_prompter.show({m_branding.AppTitle, std::string(BROWSER_FAILED), platform::PromptButtons::Ok,
            platform::PromptIcon::Critical, 0});
    }
}

void ViewerReporter::inform(std::string_view text)
{
    m_prompter.show(
        {m_branding.AppTitle, std::string(text), platform::PromptButtons::Ok, platform::PromptIcon::Information, 0});
}

}  // namespace ostrel::viewer
