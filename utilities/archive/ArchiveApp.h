// SPDX-License-Identifier: GPL-3.0-or-later
// ArchiveApp: the wiring of OTArchive: the folders and branding, the single-copy lock, the
// settings and sites, ARCHIVE.LOG and errors.log, the wizard model and its window. Owns them all
// for the run.
#pragma once

#include "platform/Paths.h"

#include <string>
#include <vector>

namespace ostrel::archive {

class ArchiveApp {
public:
    ArchiveApp(platform::Paths paths, const std::vector<std::string>& arguments);

    /// Runs the program on the Qt loop of the caller's QApplication; the exit code. Another copy
    /// running ends it at once with 0 and no window.
    int run();

private:
    platform::Paths m_paths;
    bool m_automatic;
};

}  // namespace ostrel::archive
