// SPDX-License-Identifier: GPL-3.0-or-later
// See CompanionStart.h.
#include "CompanionStart.h"

#include "SharedHelpers.h"
#include "registry/RegSettings.h"

namespace ostrel::core {

// Settles the folders a companion program works in, then takes its lock and opens its log and
// settings there. The branding is read first because its title is needed by both registry lookups.
// The resulting data folder decides where the lock and the log live.
CompanionFolders readCompanionFolders(cRegistry& registry, const platform::Paths& paths)
{
    CompanionFolders folders;
    folders.branding = readBranding(registry);
    const std::string& title = folders.branding.AppTitle;
    folders.programFolder = paths.programFolder;
    const std::string root = GetRegSetting(registry, title, "Settings", "QVMRoot", "").toString();
    if (!root.empty())
        folders.programFolder = root;
    const std::string data = GetRegSetting(registry, title, "Settings", "DDFPath", "").toString();
    // QVMRoot is already applied here, so a root of /opt/mon without DDFPath gives /opt/mon/Data.
    folders.dataFolder = data.empty() ? folders.programFolder / "Data" : std::filesystem::path(data);
    return folders;
}

std::optional<SingleCopy> holdSingleCopy(const std::filesystem::path& dataFolder, const std::string& program)
{
    (void)EnsureFolder(dataFolder);
    auto lock = platform::FileLock::tryAcquire(dataFolder / (program + ".lock"));
    if (!lock)
        return SingleCopy{};
    // A result holding no lock means another copy has it; a failed attempt returned an empty
    // SingleCopy above, which still counts as alone.
    if (!lock->has_value())
        return std::nullopt;
    return SingleCopy{std::move(lock.value())};
}

CompanionStart::CompanionStart(const platform::Paths& paths, const std::string& program)
    : store(paths), registry(store), folders(readCompanionFolders(registry, paths)),
      single(holdSingleCopy(folders.dataFolder, program)), programLog(folders.dataFolder, clock),
      passwords(paths.machineStore), files(folders.programFolder, folders.branding.AppTitle, passwords, programLog)
{}

}  // namespace ostrel::core
