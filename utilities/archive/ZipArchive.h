// SPDX-License-Identifier: GPL-3.0-or-later
// ZipArchive: adding log files to a folder's ARCHIVE.ZIP with libzip, and reading them back. The
// files of one folder go into the archive in one session: libzip writes the new archive to a
// temporary file beside it and renames it over the old one only when every byte is written, so a
// full disk or a crash leaves the old archive as it was. Entries are named by the file's base
// name only; a name the archive already holds gets a number ("ex0101~1.log") instead of
// replacing the file archived before. Plain C++; no Qt.
#pragma once

#include "values/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::archive {

/// A file to archive and, once added, the entry that holds it.
struct ZipMember {
    std::filesystem::path file;
    std::string entry;  // set by addToArchive
};

/// Progress of the session in percent (0 to 100); return false to abort it.
using ZipProgress = std::function<bool(int percent)>;

/// Error codes of the session, as the run reports them.
inline constexpr int ERR_ZIP_ABORTED = 32755;  // the user cancelled

/// Adds the files to the archive (created when missing) and closes it. On any failure nothing of
/// the session is in the archive and the error tells why.
values::Result<void> addToArchive(
    const std::filesystem::path& archive, std::vector<ZipMember>& members, const ZipProgress& progress = nullptr);

/// True when the archive opens, its entry `entry` reads back whole with a matching checksum and
/// its bytes equal those of `file` now.
bool entryEquals(const std::filesystem::path& archive, const std::string& entry, const std::filesystem::path& file);

/// The entry's bytes; an error when the archive or the entry cannot be read.
values::Result<std::string> readEntry(const std::filesystem::path& archive, const std::string& entry);

/// Every entry name of the archive, in archive order (empty when it does not open).
std::vector<std::string> entryNames(const std::filesystem::path& archive);

}  // namespace ostrel::archive
