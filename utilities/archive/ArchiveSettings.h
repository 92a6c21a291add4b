// SPDX-License-Identifier: GPL-3.0-or-later
// What the archiving utility reads of the monitor's settings: the data folder and the minimum
// age of a log file to archive from SETTINGS.INI, and the sites (their names, log folders, masks,
// FTP and archiving flags) from the sites file through the monitor's own reader. Read once at
// start; never written.
#pragma once

#include "core/settings/SettingsFiles.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::archive {

struct ArchiveSettings {
    std::filesystem::path dataFolder;  // from the registry, unless SETTINGS.INI names one
    int32_t minimumAge = 0;            // AutoArchiveDays; 0 when missing
};

/// Reads DDFPath (an empty value keeps the folder the registry gave) and AutoArchiveDays (its
/// number as a whole number) from SETTINGS.INI; every other key is passed over. A missing file
/// changes nothing; a bad line is logged and skipped.
void ReadSettingsINI(const core::SettingsFiles& files, ArchiveSettings& settings);

/// "AUTO" anywhere in the command line, without regard to case, asks for an unattended run.
bool isAutomatic(const std::vector<std::string>& arguments);

/// The minimum age the run uses: the setting, or 30 days when it is below one (a setting of 0 or
/// less would archive and delete the log the web server is writing today).
int32_t effectiveMinimumAge(int32_t setting);

}  // namespace ostrel::archive
