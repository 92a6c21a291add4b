// SPDX-License-Identifier: GPL-3.0-or-later
// CompanionStart: the start every companion program of the monitor makes (the site import, the
// archiving utility, the rebuild): the branding values, the program folder (the registry value
// QVMRoot replaces the program's own when it holds text) and the data folder (the registry value
// DDFPath, else the program folder's "Data/"), the "one copy at a time" lock, and the program log
// and settings files over those folders. Reads the registry only.
#pragma once

#include "ProgramLog.h"
#include "registry/Branding.h"
#include "registry/RegistryStore.h"
#include "registry/cRegistry.h"
#include "settings/SettingsFiles.h"

#include "platform/Clock.h"
#include "platform/FileLock.h"
#include "platform/PasswordProtection.h"
#include "platform/Paths.h"

#include <filesystem>
#include <optional>
#include <string>

namespace ostrel::core {

struct CompanionFolders {
    Branding branding;
    std::filesystem::path programFolder;
    std::filesystem::path dataFolder;
};

/// The branding and the two folders, as the monitor's registry values give them.
CompanionFolders readCompanionFolders(cRegistry& registry, const platform::Paths& paths);

/// The program's single-copy lock "<program>.lock" in the data folder (created when missing, one
/// level). nullopt when another copy holds it: the caller ends at once, without a message. When
/// no lock file can be made there (a read-only data folder) the program runs unguarded rather
/// than not at all, and an empty lock is returned.
struct SingleCopy {
    std::optional<platform::FileLock> lock;
};
std::optional<SingleCopy> holdSingleCopy(const std::filesystem::path& dataFolder, const std::string& program);

/**
 * What a companion program opens before anything of its own, in this order: the registry, the
 * branding and folders, its single-copy lock, the clock, the program log in the data folder and
 * the settings files of the program folder. Owned by the program's wiring class for its run.
 */
struct CompanionStart {
    /// program: the lock's name ("otDBCreate" makes "otDBCreate.lock").
    CompanionStart(const platform::Paths& paths, const std::string& program);

    /// False when another copy holds the lock: the program ends at once, without a message.
    bool alone() const { return single.has_value(); }

    RegistryStore store;
    cRegistry registry;
    const CompanionFolders folders;
    std::optional<SingleCopy> single;
    platform::SystemClock clock;
    ProgramLog programLog;
    platform::PasswordProtection passwords;
    SettingsFiles files;
};

}  // namespace ostrel::core
