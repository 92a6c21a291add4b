// SPDX-License-Identifier: GPL-3.0-or-later
// See RebuildApp.h.
#include "RebuildApp.h"

#include "RebuildWizard.h"
#include "frmLog.h"

#include "core/CompanionStart.h"
#include "core/ConsoleEvents.h"
#include "core/ErrorReporter.h"
#include "core/ErrorsLog.h"
#include "core/settings/ExType.h"
#include "core/settings/LookupLists.h"
#include "core/settings/SettingsIni.h"
#include "core/settings/SitesFile.h"
#include "uikit/MessageBoxPrompter.h"
#include "values/FixedText.h"

#include <ctime>

namespace ostrel::rebuild {

namespace {

/// Engine errors of start-up (an unreadable robots.dat) go to the program log.
class LogOnly final : public core::ConsoleEvents {
public:
    explicit LogOnly(core::ProgramLog& log) : m_log(log) {}
    void AddLogEvent(std::string_view text, platform::EventLevel) override { m_log.WriteProgramLog(text); }
    void AddTrace(int, std::string_view) override {}

private:
    core::ProgramLog& m_log;
};

// The offset from UTC in force at this moment, positive to the east: 3600 when local time is one
// hour ahead. Summer time counts if it applies now, whatever the dates in the logs.
int64_t localOffsetSeconds()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local.tm_gmtoff;
}

}  // namespace

RebuildApp::RebuildApp(platform::Paths paths, const std::vector<std::string>& arguments) : m_paths(std::move(paths))
{
    // The arguments are joined with single spaces, so a folder typed without quotes survives:
    // "/srv/my" and "logs" become "/srv/my logs". If only blanks remain after trimming, the
    // program folder in m_paths stays as it was.
    std::string folder;
    for (const std::string& argument : arguments)
        folder += (folder.empty() ? "" : " ") + argument;
    folder = std::string(values::trim(folder));
    if (!folder.empty())
        m_paths.programFolder = folder;
}

int RebuildApp::run()
{
    core::CompanionStart start(m_paths, "otDBCreate");
    if (!start.alone())
        return 0;
    // These are references into start, which is declared first and so outlives everything wired to
    // them below.
    const core::CompanionFolders& folders = start.folders;
    core::ProgramLog& programLog = start.programLog;
    uikit::MessageBoxPrompter prompter;

    // The monitor's own defaults, its DNS group masks among them, under what SETTINGS.INI says.
    core::GlobalSettings settings = core::defaultGlobalSettings(
        folders.branding.AppTitle, int32_t(localOffsetSeconds()), folders.dataFolder.string());
    if (!settings.DDFPath.ends_with('/'))
        settings.DDFPath += '/';
    std::vector<core::ExType> exTypes;
    core::LookupLists lists;
    core::ReadSettingsINI(start.files, settings, exTypes, lists);
    // Checked again because reading SETTINGS.INI may have replaced the path that was completed
    // above.
    if (!settings.DDFPath.ends_with('/'))
        settings.DDFPath += '/';
    programLog.setDataFolder(settings.DDFPath);

    core::SiteTable sites;
    // A sites file that cannot be read is logged and does not end the program; the wizard is still
    // built with the table as it stands.
    if (auto read = core::ReadINI(start.files, sites); !read)
        programLog.WriteProgramLog("otDBCreate: " + read.error().message);

    LogOnly console(programLog);
    platform::HeadlessPrompter quiet;
    core::ErrorReporter startErrors(
        programLog, quiet, console, [] { return false; }, folders.branding.AppTitle);
    engine::RobotsCache robots;
    robots.ReadRobotsCache(settings.DDFPath, programLog, startErrors);

    // The run reports its failures in the window; errors.log keeps them.
    core::ErrorsLog errors(settings.DDFPath, start.clock, prompter, "", folders.branding.AppTitle);
    errors.setShowBox(false);

    // The wizard is built before its window, and its callback captures this pointer by reference:
    // notifications do nothing until the window exists.
    frmLog* window = nullptr;
    RebuildWizard wizard(
        RebuildParts{settings, sites, exTypes, lists.Countries, robots, programLog, errors, start.registry,
            folders.branding, start.clock, prompter, folders.programFolder, localOffsetSeconds()},
        [&window] {
            if (window)
                window->refresh();
        });
    if (!wizard.Form_Load())
        return 0;
    frmLog view(wizard);
    window = &view;
    prompter.setParent(&view);
    view.exec();
    // The view is destroyed before the wizard, so the callback must stop reaching it once the
    // window's loop has ended.
    window = nullptr;
    // The result of the write is dropped: a robots cache that could not be saved does not change
    // the exit code.
    if (robots.RobotsCacheChanged())
        (void)robots.WriteRobotsCache(settings.DDFPath, programLog);
    return wizard.outcome() == RebuildRun::Outcome::Failed ? 1 : 0;
}

}  // namespace ostrel::rebuild
