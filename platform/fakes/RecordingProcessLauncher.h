// SPDX-License-Identifier: GPL-3.0-or-later
// RecordingProcessLauncher: a ProcessLauncher for tests that starts nothing and keeps every
// request; it can be told to fail the next starts.
#pragma once

#include "platform/ProcessLauncher.h"

#include <optional>
#include <vector>

namespace ostrel::platform {

class RecordingProcessLauncher final : public ProcessLauncher {
public:
    values::Result<int> start(const LaunchRequest& request) override;

    std::vector<LaunchRequest> started;
    /// When set, every start fails with this error (the request is still recorded).
    std::optional<values::Error> failWith;

private:
    int m_nextPid = 1000;
};

}  // namespace ostrel::platform
