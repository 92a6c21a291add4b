// SPDX-License-Identifier: GPL-3.0-or-later
// SETTINGS.INI: the global settings as a file in the program folder, and the monitor's start-up
// read of all its settings files (ReadSettingsINI) and its writer (WriteSettingsINI). Layout: the
// section "[" + AppTitle + " Settings]", one line per setting in the order of GlobalSettings,
// the DNS masks, the page extensions and an empty line; CR LF line ends. Stored passwords are
// sealed with the machine key; the clear text never reaches the file.
#pragma once

#include "ExType.h"
#include "GlobalSettings.h"
#include "IniKeys.h"
#include "LookupLists.h"
#include "SettingsFiles.h"

#include "values/Result.h"

#include <span>
#include <string>
#include <vector>

namespace ostrel::core {

/// The settings' keys in the order the file lists them.
std::span<const IniKey<GlobalSettings>> globalSettingsKeys();

/// Reads SETTINGS.INI over `settings`: the keys, "DNSMask<n>" into slot n (1 to 50, others
/// passed over) and the "Extension" lines (the first 30 non-empty ones, lower case, in file
/// order; the 18 defaults when there are none, also when the file is missing). Stored passwords
/// are opened (StoredPassword.h); a clear value is a password of an older file. A line
/// that cannot be read is logged and skipped. False when the file does not exist.
values::Result<bool> readSettingsIni(const SettingsFiles& files, GlobalSettings& settings);

/// The monitor's start-up read, after the defaults are set: SETTINGS.INI; EXTYPES.INI, or the
/// built-in types when it does not exist; then, from the data folder the settings now name,
/// "Search engines.txt" (replacing the built-in engines when present) and "Countries.txt".
void ReadSettingsINI(
    const SettingsFiles& files, GlobalSettings& settings, std::vector<ExType>& exTypes, LookupLists& lists);

/// The whole SETTINGS.INI for the settings, with the passwords sealed (StoredPassword.h: one that
/// cannot be sealed keeps its previous stored form, logged and added to `unsealed` when given).
std::string settingsIniText(
    const GlobalSettings& settings, const SettingsFiles& files, std::string* unsealed = nullptr);

/// Rewrites SETTINGS.INI and then EXTYPES.INI, each atomically; stops at the first failure,
/// leaving the file that failed as it was. A file that is there but cannot be read, or held
/// nothing readable at start-up, is never replaced. A new password that cannot be sealed keeps
/// its previous stored form while the rest is written, and the write then fails all the same
/// (the password was not saved). The caller reports a failure with the label
/// "Engine.WriteSettingsINI".
values::Result<void> WriteSettingsINI(
    const SettingsFiles& files, const GlobalSettings& settings, const std::vector<ExType>& exTypes);

}  // namespace ostrel::core
