// SPDX-License-Identifier: GPL-3.0-or-later
// RebuildApp: the wiring of otDBCreate: the folders and branding, the single-copy lock, the
// settings, exception types, sites, countries and robots cache as the monitor reads them,
// errors.log, the wizard model and its window. Owns them all for the run.
#pragma once

#include "platform/Paths.h"

#include <string>
#include <vector>

namespace ostrel::rebuild {

class RebuildApp {
public:
    /// arguments: an optional program folder (the folder of the sites file), as the monitor
    /// passes none.
    RebuildApp(platform::Paths paths, const std::vector<std::string>& arguments);

    /// Runs the program on the Qt loop of the caller's QApplication; the exit code (0 when the
    /// tables were rebuilt or the user left, 1 when a run failed). Another copy running ends it
    /// at once with 0 and no window.
    int run();

private:
    platform::Paths m_paths;
};

}  // namespace ostrel::rebuild
