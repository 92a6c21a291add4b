// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide set-up every test executable makes before its first test: its own program
// folder, machine store and user store in a temporary folder, and a fixed time zone.
#pragma once

#include "TempDir.h"

namespace ostrel::test {

/// Creates the three folders below `root` and points OSTREL_HOME, OSTREL_MACHINE_STORE and
/// XDG_CONFIG_HOME at them; TZ defaults to UTC. `root` must outlive the tests.
void prepareTestProcess(const TempDir& root);

}  // namespace ostrel::test
