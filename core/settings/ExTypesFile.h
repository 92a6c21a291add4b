// SPDX-License-Identifier: GPL-3.0-or-later
// EXTYPES.INI: the exception-type table as a file in the program folder. A section line
// "[Exception Types]", then per type a "[<number>]" line and its keys from Number to Run, then an
// empty line; a last empty line ends the file. Read by ReadSettingsINI (and the companion
// programs), written by WriteSettingsINI.
#pragma once

#include "ExType.h"
#include "IniKeys.h"
#include "SettingsFiles.h"

#include "values/Result.h"

#include <span>
#include <string>
#include <vector>

namespace ostrel::core {

/// The keys of a type, in the order the file lists them.
std::span<const IniKey<ExType>> exTypeKeys();

/// Appends the types the file lists, in file order (a "Number" line starts a type; the same number
/// twice gives two entries). False, with the table untouched, when the file does not exist. A
/// line that cannot be read (a key before any "Number" line, a flag that is not one) is logged
/// and skipped; a section line without "]" is refused with the keys up to the next section. An error only when the file
/// is there but cannot be read.
values::Result<bool> readExTypesIni(const SettingsFiles& files, std::vector<ExType>& exTypes);

/// The whole file for a table, CR LF line ends.
std::string exTypesIniText(const std::vector<ExType>& exTypes);

}  // namespace ostrel::core
