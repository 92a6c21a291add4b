// SPDX-License-Identifier: GPL-3.0-or-later
// Paths: the three folders the system keeps its files in at run time: the program folder
// (settings files, pictures, help, and by default the data folder), the machine store (the
// registry stand-in and the machine key) and the per-user store. Read once at start from the
// environment; tests build a Paths of their own folders.
#pragma once

#include <filesystem>
#include <functional>

namespace ostrel::platform {

struct Paths {
    /// Default machine store when OSTREL_MACHINE_STORE is not set.
    static constexpr const char* DEFAULT_MACHINE_STORE = "/var/lib/ostrel";

    std::filesystem::path programFolder;
    std::filesystem::path machineStore;
    std::filesystem::path userStore;

    using Getenv = std::function<const char*(const char*)>;
    /// programFolder: $OSTREL_HOME, else the folder of the running executable (/proc/self/exe).
    /// machineStore: $OSTREL_MACHINE_STORE, else /var/lib/ostrel.
    /// userStore: $XDG_CONFIG_HOME/ostrel, else ~/.config/ostrel (home from $HOME or the user
    /// database). Empty variables count as unset, as the XDG rules say. Nothing is created.
    static Paths fromEnvironment(const Getenv& getenv = nullptr);
};

}  // namespace ostrel::platform
