// SPDX-License-Identifier: GPL-3.0-or-later
// CompanionStart: the start every companion program of the monitor makes (the site import, the
// archiving utility): the branding values, the program folder (the registry value QVMRoot
// replaces the program's own when it holds text) and the data folder (the registry value DDFPath,
// else the program folder's "Data/"), and the "one copy at a time" lock. Reads the registry only.
#pragma once

#include "registry/Branding.h"
#include "registry/cRegistry.h"

#include "platform/FileLock.h"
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

}  // namespace ostrel::core
