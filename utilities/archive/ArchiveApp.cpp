// SPDX-License-Identifier: GPL-3.0-or-later
// See ArchiveApp.h.
#include "ArchiveApp.h"

#include "ArchiveSettings.h"
#include "ArchiveWizard.h"
#include "frmOTZIP.h"

#include "core/CompanionStart.h"
#include "core/ErrorsLog.h"
#include "core/settings/SitesFile.h"
#include "uikit/MessageBoxPrompter.h"

#include <QCoreApplication>

namespace ostrel::archive {

// Wires one run of the archiving program. run() makes sure it is the only copy, reads the settings
// and sites, builds the logs, the wizard and its window, and turns the wizard's error count into
// the exit code once the window closes. The parts are locals of run(), so those the wizard is
// given are declared before it and outlive it.
ArchiveApp::ArchiveApp(platform::Paths paths, const std::vector<std::string>& arguments)
    : m_paths(std::move(paths)), m_automatic(isAutomatic(arguments))
{}

int ArchiveApp::run()
{
    core::CompanionStart start(m_paths, "OTArchive");
    if (!start.alone())
        return 0;
    const core::CompanionFolders& folders = start.folders;
    core::ProgramLog& programLog = start.programLog;
    uikit::MessageBoxPrompter prompter;
    platform::HeadlessPrompter unattended;
    platform::Prompter& boxes = m_automatic ? static_cast<platform::Prompter&>(unattended) : prompter;

    ArchiveSettings settings{folders.dataFolder, 0};
    ReadSettingsINI(start.files, settings);
    // SETTINGS.INI may have named another data folder, so the log is pointed there before a
    // failure to read the sites is written to it.
    programLog.setDataFolder(settings.dataFolder);
    core::SiteTable sites;
    if (auto read = core::ReadINI(start.files, sites); !read)
        programLog.WriteProgramLog("OTArchive: " + read.error().message);

    core::ErrorsLog errors(settings.dataFolder, start.clock, boxes, "ZIPWIZARD:", folders.branding.AppTitle);
    errors.setShowBox(!m_automatic);
    core::ProgramLog archiveLog(settings.dataFolder, start.clock, ArchiveWizard::LOG_FILE);
    // The wizard needs its callback before the window exists, because the window is built on the
    // wizard. Until the pointer is set the callback only handles events.
    frmOTZIP* window = nullptr;
    ArchiveWizard wizard(
        {folders.branding, sites, settings.minimumAge, m_automatic, archiveLog, errors, boxes, start.clock, [&window] {
             if (window)
                 window->refresh();
             QCoreApplication::processEvents();
         }});
    frmOTZIP view(wizard);
    window = &view;
    prompter.setParent(&view);
    view.exec();
    // A timer unit or a script that starts the run sees its failures.
    return wizard.errorCount() > 0 ? 1 : 0;
}

}  // namespace ostrel::archive
