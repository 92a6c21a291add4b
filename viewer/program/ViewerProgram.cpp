// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the viewer; see ViewerProgram.h.
#include "ViewerProgram.h"

#include "ViewerSettings.h"

#include "core/SharedHelpers.h"
#include "core/registry/RegSettings.h"
#include "core/settings/SettingsFiles.h"

#include "platform/FileNames.h"
#include "values/FixedText.h"

#include <filesystem>

namespace ostrel::viewer {

namespace {

// Takes the command line through to open tables: folders and branding first, then the settings
// files, then the database, each step using what the earlier ones put in m_state. Main must run
// SetStartupProperties before anything else, since the sites and the tables are found through the
// folders and title stored there. By the time either returns false, a box or log line has given
// the reason.
constexpr const char* VISITS_FILE = "VISITS.DBF";
constexpr const char* NO_SITES_START = "No Sites have been setup for monitoring. Use ";
constexpr const char* NO_SITES_END = " to setup some sites for monitoring before using the viewer.";

// Blank text becomes "/", and "/srv/app" becomes "/srv/app/", so callers can append a name
// directly.
std::string withSlash(std::string_view folder)
{
    std::string text(values::trim(folder));
    if (text.empty() || text.back() != '/')
        text += '/';
    return text;
}

}  // namespace

// m_reporter is bound to m_state.branding by reference, so it shows the title read later by
// SetStartupProperties.
ViewerProgram::ViewerProgram(const platform::Paths& paths, const platform::Clock& clock, platform::Prompter& prompter,
    platform::UrlOpener& opener)
    : m_paths(paths), m_clock(clock), m_store(paths), m_registry(m_store), m_log(paths.programFolder / "Data", clock),
      m_passwords(paths.machineStore), m_reporter(m_log, prompter, opener, m_state.branding)
{}

// Members go in reverse order, so m_database closes while the reporter it refers to still exists.
ViewerProgram::~ViewerProgram() = default;

bool ViewerProgram::SetStartupProperties(std::string_view commandLine)
{
    m_state.ProgramFolder = withSlash(values::trim(commandLine).empty() ? m_paths.programFolder.string() : commandLine);
    m_state.branding = core::readBranding(m_registry);

    const std::string& title = m_state.branding.AppTitle;
    std::string dataFolder = core::GetRegSetting(m_registry, title, "Settings", "DDFPath", "").toString();
    if (values::trim(dataFolder).empty()) {
        // The default is saved, so later starts read this folder even when given another program
        // folder.
        dataFolder = m_state.ProgramFolder + "Data/";
        core::SaveRegSetting(m_registry, title, "Settings", "DDFPath", dataFolder);
    }
    m_state.DDFPath = withSlash(dataFolder);
    m_log.setDataFolder(m_state.DDFPath);

    // Checked before the folders are ensured, so a wrong data path ends the start without being
    // created.
    if (!std::filesystem::exists(platform::findFileNoCase(m_state.DDFPath, VISITS_FILE))) {
        m_reporter.inform(core::ReplaceAppPlaceholders(NOT_CREATED, m_state.branding));
        return false;
    }
    // A data folder without its "Temp" folder gets one; failures are the monitor's to report.
    (void)core::EnsureFolder(m_state.DDFPath);
    (void)core::EnsureFolder(m_state.DDFPath + "Temp");

    const core::SettingsFiles files(m_state.ProgramFolder, title, m_passwords, m_log);
    ReadSettingsINI(m_state, files);
    return true;
}

bool ViewerProgram::Main(std::string_view commandLine)
{
    if (!SetStartupProperties(commandLine))
        return false;
    const core::SettingsFiles files(m_state.ProgramFolder, m_state.branding.AppTitle, m_passwords, m_log);
    ReadINI(m_state, files);
    // A missing sites file also ends here, because ReadINI leaves the table empty.
    if (m_state.Sites.SiteCount() == 0) {
        m_reporter.inform(NO_SITES_START + m_state.branding.AppTitle + NO_SITES_END);
        return false;
    }
    m_database = std::make_unique<ViewerDatabase>(m_reporter, m_state.DDFPath);
    if (m_database->InitDatabase())
        return true;
    m_reporter.WriteProgramLog("Could not open database in " + m_state.DDFPath + " Aborting");
    m_database.reset();
    return false;
}

}  // namespace ostrel::viewer
