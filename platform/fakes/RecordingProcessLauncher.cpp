// SPDX-License-Identifier: GPL-3.0-or-later
// See RecordingProcessLauncher.h.
#include "RecordingProcessLauncher.h"

namespace ostrel::platform {

// Copies the request, then answers with the preset error or a made-up process id.
values::Result<int> RecordingProcessLauncher::start(const LaunchRequest& request)
{
    started.push_back(request);
    if (failWith)
        return *failWith;
    // Failed starts use up no number.
    return m_nextPid++;
}

}  // namespace ostrel::platform
