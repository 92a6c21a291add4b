// SPDX-License-Identifier: GPL-3.0-or-later
// File names the system spells in capitals (SETTINGS.INI, OSTREL.INI, VISITS.DBF) are found
// without regard to case, as on the platform the files come from, so a folder copied from there
// or edited by hand still works. Lookup only; nothing is created or renamed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel::platform {

/// The path of `name` in `folder`: the entry of exactly that name when it exists, else the first
/// entry (in name order) whose name matches without regard to case, else folder/name, where a
/// new file of that name belongs.
std::filesystem::path findFileNoCase(const std::filesystem::path& folder, std::string_view name);

/// A name (a site's, a chart's caption) made into one file-name component that stays in the
/// folder it is put in: "/", "\\" and control characters become "_", "." and ".." become "_",
/// an empty name "_", and the name is cut to `maxBytes` (on a character boundary) so a suffix
/// still fits within the file system's limit.
std::string safeFileName(std::string_view name, size_t maxBytes = 200);

}  // namespace ostrel::platform
