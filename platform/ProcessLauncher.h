// SPDX-License-Identifier: GPL-3.0-or-later
// ProcessLauncher: starts other programs (companions, alert and exception actions, the browser
// opener) with an argument list, never through a shell, so text from logs can never become a
// command. Environment values for the child go to the child only. The Linux implementation is
// PosixProcessLauncher.h; the recording fake is platform/fakes/RecordingProcessLauncher.h.
#pragma once

#include "core/values/Result.h"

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
    /// Starts the program and returns its process id at once, or an error (53 when the program
    /// does not exist, 5 for a bad request, 75 for any other failure) with the reason.
    virtual values::Result<int> start(const LaunchRequest& request) = 0;
};

/// Runtime error numbers of a failed start.
inline constexpr int ERR_BAD_CALL = 5;
inline constexpr int ERR_FILE_NOT_FOUND = 53;
inline constexpr int ERR_PATH_ACCESS = 75;

}  // namespace ostrel::platform
