// SPDX-License-Identifier: GPL-3.0-or-later
// ProcessLauncher: starts other programs (companions, alert and exception actions, the browser
// opener) with an argument list, never through a shell, so text from logs can never become a
// command. Environment values for the child go to the child only. The Linux implementation is
// PosixProcessLauncher.h; the recording fake is platform/fakes/RecordingProcessLauncher.h.
#pragma once

#include "values/Result.h"

#include <string>
#include <utility>
#include <vector>

namespace ostrel::platform {

struct LaunchRequest {
    /// A path, or a bare name looked up in PATH.
    std::string program;
    /// The arguments after the program name, each passed as it is.
    std::vector<std::string> arguments;
    /// Variables set (or replaced) in the child's environment; ours is left as it is.
    std::vector<std::pair<std::string, std::string>> environment;
    /// The child's working folder; empty keeps ours.
    std::string workingFolder;
};

/** Starts programs. Called on the UI thread. */
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    /// Starts the program and returns its process id at once, or an error with the reason: 53
    /// when the program does not exist, 76 when the working folder does not, 5 for a bad
    /// request, 75 for any other failure.
    virtual values::Result<int> start(const LaunchRequest& request) = 0;
};

using values::ERR_BAD_CALL;
using values::ERR_FILE_NOT_FOUND;
using values::ERR_PATH_ACCESS;
using values::ERR_PATH_NOT_FOUND;

}  // namespace ostrel::platform
