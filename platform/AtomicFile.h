// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file reads and atomic whole-file rewrites. Every file the system rewrites whole (the
// settings files, the sites file, the search-engine list, robots.dat, the registry store) goes
// through writeFileAtomically, so a crash or a full disk leaves the old file or the new one,
// never a mix and never nothing. Plain POSIX; no locking here (see FileLock.h).
#pragma once

#include "values/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::platform {

/// Writes `bytes` to a temporary file in the target's folder, flushes it to disk, renames it over
/// `file` and flushes the folder. A symbolic link at `file` is followed: the file it names is
/// rewritten and the link stays. The new file keeps the old one's permission bits (and, written by
/// root, its owner and group); a new file gets `newFileMode`, 0644 by default, whatever the umask.
/// On failure the old file is untouched, the temporary file is removed and the error names the
/// file and the reason.
values::Result<void> writeFileAtomically(
    const std::filesystem::path& file, std::string_view bytes, std::optional<unsigned> newFileMode = std::nullopt);

/// The whole file as bytes; nullopt when it does not exist. Any other failure (no permission, a
/// folder) is an error naming the file and the reason.
values::Result<std::optional<std::string>> readWholeFile(const std::filesystem::path& file);

}  // namespace ostrel::platform
