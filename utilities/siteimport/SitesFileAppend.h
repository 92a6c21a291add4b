// SPDX-License-Identifier: GPL-3.0-or-later
// The site import's writer of the sites file: new site sections, each with its rules, added after
// the file's existing end while the monitor is closed. The sections are those the monitor's own
// writer makes (core/settings/SitesFile.h), so the monitor reads them back unchanged; the file's
// earlier bytes are kept exactly, and the whole file is replaced atomically, so a full disk or a
// crash leaves the old file, never half a section.
#pragma once

#include "core/settings/SettingsFiles.h"
#include "core/settings/SiteTable.h"

#include "values/Result.h"

#include <filesystem>

namespace ostrel::siteimport {

/// Appends the sites of `newSites` (their rules name them by their number in `newSites`) to the
/// sites file, after a line break when its last line has none; does nothing for an empty table.
/// An error when the monitor runs on `dataFolder` (it rewrites the file at its close and would
/// drop the sections), when the file is there but cannot be read, or when the new file cannot be
/// written; the file is then as it was.
values::Result<void> appendSites(
    const core::SettingsFiles& files, const std::filesystem::path& dataFolder, core::SiteTable& newSites);

/// True while the monitor holds the lock of the data folder.
bool monitorRunning(const std::filesystem::path& dataFolder);

/// Error code of a refused append while the monitor runs.
inline constexpr int ERR_MONITOR_RUNNING = 70;  // "Permission denied", as for a file in use

}  // namespace ostrel::siteimport
