// SPDX-License-Identifier: GPL-3.0-or-later
// SiteImportApp: the wiring of otSiteImport: the folders and branding, the single-copy lock, the
// settings files, the error log, the wizard model and its window. Owns them all for the run.
#pragma once

#include "platform/Paths.h"

namespace ostrel::siteimport {

class SiteImportApp {
public:
    explicit SiteImportApp(platform::Paths paths) : m_paths(std::move(paths)) {}

    /// Runs the program on the Qt loop of the caller's QApplication; the exit code. Another copy
    /// running ends it at once with 0 and no window.
    int run();

private:
    platform::Paths m_paths;
};

}  // namespace ostrel::siteimport
