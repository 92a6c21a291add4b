// SPDX-License-Identifier: GPL-3.0-or-later
// See SiteImportApp.h.
#include "SiteImportApp.h"

#include "SiteImportWizard.h"
#include "WebServerSites.h"
#include "frmSitelore.h"

#include "core/CompanionStart.h"
#include "core/ErrorsLog.h"
#include "uikit/MessageBoxPrompter.h"

namespace ostrel::siteimport {

int SiteImportApp::run()
{
    // The sites file's bad lines go to the monitor's program log, as when the monitor reads it.
    core::CompanionStart start(m_paths, "otSiteImport");
    if (!start.alone())
        return 0;
    const core::CompanionFolders& folders = start.folders;
    uikit::MessageBoxPrompter prompter;
    core::ErrorsLog errors(folders.dataFolder, start.clock, prompter, "otSiteImport:", folders.branding.AppTitle);

    const std::filesystem::path root = webServerRoot();
    SiteImportWizard wizard(
        folders.branding, start.files, folders.dataFolder,
        [root](std::vector<IISSite>& sites, std::vector<std::string>& notes) { ReadIISSites(root, sites, &notes); },
        prompter, errors, &start.programLog);
    wizard.ReadIISSites();
    wizard.ReadINI();

    frmSitelore window(wizard);
    prompter.setParent(&window);
    return window.exec() == QDialog::Accepted || wizard.closed() ? 0 : 1;
}

}  // namespace ostrel::siteimport
