// SPDX-License-Identifier: GPL-3.0-or-later
// Process set-up shared by the plain and the Qt test mains; see TestEnvironment.h.
#include "TestEnvironment.h"

#include <cstdlib>
#include <filesystem>

namespace ostrel::test {

void prepareTestProcess(const TempDir& root)
{
    for (const char* name : {"home", "machine", "config"})
        std::filesystem::create_directories(root / name);
    setenv("OSTREL_HOME", (root / "home").c_str(), 1);
    setenv("OSTREL_MACHINE_STORE", (root / "machine").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("TZ", "UTC", 0);
}

}  // namespace ostrel::test
