// SPDX-License-Identifier: GPL-3.0-or-later
// PosixProcessLauncher: ProcessLauncher over posix_spawn. Every child it starts is waited for by a
// small thread of its own that blocks in waitpid() on that one pid, so no child is ever left a
// zombie and no SIGCHLD handler is needed (Qt's process code keeps its own).
#pragma once

#include "ProcessLauncher.h"

#include <chrono>
#include <memory>
#include <optional>

namespace ostrel::platform {

/**
 * Starts children with posix_spawn: an argument vector, our environment plus the request's
 * additions, default signal dispositions and an empty signal mask, standard input from
 * /dev/null, other descriptors only where they are not close-on-exec. Owned by the wiring class;
 * start() on the UI thread. The reaper threads touch nothing but this launcher's exit table.
 */
class PosixProcessLauncher final : public ProcessLauncher {
public:
    PosixProcessLauncher();
    ~PosixProcessLauncher() override;
    PosixProcessLauncher(const PosixProcessLauncher&) = delete;
    PosixProcessLauncher& operator=(const PosixProcessLauncher&) = delete;

    values::Result<int> start(const LaunchRequest& request) override;

    /// Waits up to `timeout` for a child started here to end. Its exit code (128 + the signal
    /// number when a signal ended it), or nullopt on time-out or for a pid this launcher did not
    /// start. Each exit is handed out once.
    std::optional<int> waitForExit(int pid, std::chrono::milliseconds timeout);

    /// Children started here that have not ended yet.
    size_t runningCount() const;

private:
    struct Children;
    std::shared_ptr<Children> m_children;
};

}  // namespace ostrel::platform
