// SPDX-License-Identifier: GPL-3.0-or-later
// See SitesFileAppend.h.
#include "SitesFileAppend.h"

#include "core/settings/IniFile.h"
#include "core/settings/SitesFile.h"
#include "platform/AtomicFile.h"
#include "platform/FileLock.h"

namespace ostrel::siteimport {

bool monitorRunning(const std::filesystem::path& dataFolder)
{
    // Tells only the state at this moment; it does not take the lock or keep the monitor from
    // starting afterwards.
    return platform::FileLock::isHeld(dataFolder / platform::FileLock::MONITOR_LOCK_FILE);
}

values::Result<void> appendSites(
    const core::SettingsFiles& files, const std::filesystem::path& dataFolder, core::SiteTable& newSites)
{
    // Comes before the lock test, so an empty import succeeds even while the monitor runs.
    if (newSites.SiteCount() == 0)
        return {};
    if (monitorRunning(dataFolder))
        return values::Error{
            ERR_MONITOR_RUNNING, files.appTitle() + " is running; close it before the new sites are saved"};
    const std::string sections = core::sitesIniText(newSites, files);
    const std::filesystem::path file = files.sitesIni();
    auto old = platform::readWholeFile(file);
    if (!old)
        return old.error();
    // A missing file counts as empty, unlike one that fails to read, which has returned above.
    std::string bytes = old->value_or("");
    // The monitor reads the file by its byte-order mark: what is added is in the file's own encoding.
    std::string added;
    const std::string oldText = core::IniFile::decode(bytes);
    // If the last line has no line end, one is written first; otherwise the first new section
    // header would be joined to that line.
    if (!oldText.empty() && oldText.back() != '\n')
        core::IniFile::writeRaw(added, "");
    added += sections;
    bytes += core::IniFile::encodeToAppend(bytes, added);
    // The old bytes go back unchanged, with the new sections behind them.
    return core::IniFile::replace(file, bytes);
}

}  // namespace ostrel::siteimport
