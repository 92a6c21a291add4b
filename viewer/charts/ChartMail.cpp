// SPDX-License-Identifier: GPL-3.0-or-later
// The chart window's e-mail; see ChartMail.h.
#include "ChartMail.h"

#include "core/ConsoleEvents.h"
#include "core/settings/SettingsFiles.h"
#include "core/settings/SettingsIni.h"
#include "engine/notify/frmEmail.h"

namespace ostrel::viewer {

/// The viewer has no event log or trace: what the sender would write there goes to its log.
class ChartMail::Console final : public core::ConsoleEvents {
public:
    explicit Console(ViewerReporter& reporter) : m_reporter(reporter) {}
    void AddLogEvent(std::string_view text, platform::EventLevel) override { m_reporter.WriteProgramLog(text); }
    void AddTrace(int, std::string_view) override {}

private:
    ViewerReporter& m_reporter;
};

ChartMail::ChartMail(ViewerProgram& program) : m_program(program) {}

ChartMail::~ChartMail() = default;

std::string ChartMail::send(const std::string& to, const std::string& text, const std::filesystem::path& file)
{
    if (!m_read) {
        // Only the mail keys matter here; the viewer keeps no other value of the file.
        const core::SettingsFiles files(m_program.state().ProgramFolder, m_program.state().branding.AppTitle,
            m_program.passwords(), m_program.log());
        (void)core::readSettingsIni(files, m_settings);
        m_console = std::make_unique<Console>(m_program.reporter());
        m_errors = std::make_unique<core::ErrorReporter>(
            m_program.log(), m_program.reporter().prompter(), *m_console, [] { return false; },
            m_program.state().branding.AppTitle);
        m_sender = std::make_unique<engine::frmEmail>(
            m_settings, m_sites, m_state, m_program.log(), *m_errors, m_program.clock());
        m_read = true;
    }
    if (m_settings.EmailServer.empty())
        return NO_SERVER;
    m_sender->sndEmailTo(to, text, file.string(), false);
    return {};
}

}  // namespace ostrel::viewer
