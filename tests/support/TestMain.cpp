// SPDX-License-Identifier: GPL-3.0-or-later
// Main of every test executable: gives the process its own temporary program folder, machine
// store and user store before any test runs, so nothing reads or writes a real home or /etc.
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ostrel::test::TempDir root;
    for (const char* name : {"home", "machine", "config"})
        std::filesystem::create_directories(root / name);
    setenv("OSTREL_HOME", (root / "home").c_str(), 1);
    setenv("OSTREL_MACHINE_STORE", (root / "machine").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("TZ", "UTC", 0);
    return RUN_ALL_TESTS();
}
