// SPDX-License-Identifier: GPL-3.0-or-later
// See SiteImportApp.h.
#include "SiteImportApp.h"

#include "SiteImportWizard.h"
#include "WebServerSites.h"
#include "frmSitelore.h"

#include "core/CompanionStart.h"
#include "core/ErrorsLog.h"
#include "core/registry/cRegistry.h"
#include "core/settings/SettingsFiles.h"
#include "platform/PasswordProtection.h"
#include "uikit/MessageBoxPrompter.h"

namespace ostrel::siteimport {

int SiteImportApp::run()
{
    core::RegistryStore store(m_paths);
    core::cRegistry registry(store);
    const core::CompanionFolders folders = core::readCompanionFolders(registry, m_paths);
    auto single = core::holdSingleCopy(folders.dataFolder, "otSiteImport");
    if (!single)
        return 0;

    platform::SystemClock clock;
    uikit::MessageBoxPrompter prompter;
    core::ErrorsLog errors(folders.dataFolder, clock, prompter, "otSiteImport:", folders.branding.AppTitle);
    // The sites file's bad lines go to the monitor's program log, as when the monitor reads it.
    core::ProgramLog programLog(folders.dataFolder, clock);
    platform::PasswordProtection passwords(m_paths.machineStore);
    core::SettingsFiles files(folders.programFolder, folders.branding.AppTitle, passwords, programLog);

    const std::filesystem::path root = webServerRoot();
    SiteImportWizard wizard(
        folders.branding, files, folders.dataFolder,
        [root](std::vector<IISSite>& sites, std::vector<std::string>& notes) { ReadIISSites(root, sites, &notes); },
        prompter, errors, &programLog);
    wizard.ReadIISSites();
    wizard.ReadINI();

    frmSitelore window(wizard);
    prompter.setParent(&window);
    return window.exec() == QDialog::Accepted || wizard.closed() ? 0 : 1;
}

}  // namespace ostrel::siteimport
