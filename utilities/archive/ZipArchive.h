// SPDX-License-Identifier: GPL-3.0-or-later
// ZipArchive: adding log files to a folder's ARCHIVE.ZIP with libzip, and reading them back. A
// session adds its files after the entries already there (ArchiveFileSource.h: in place, with an
// undo file), so a full disk, a failure or a crash leaves the old archive as it was, and the
// archive is on disk before the session reports success. Entries are named by the file's base
// name only; a name the archive already holds gets a number ("ex0101~1.log") instead of
// replacing the file archived before. Plain C++; no Qt.
#pragma once

#include "ArchiveFileSource.h"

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
inline constexpr int ERR_ZIP_ABORTED = 32755;     // the user cancelled
inline constexpr int ERR_ZIP_UNREADABLE = 32756;  // a file to add cannot be opened; the archive is untouched

/// zlib's default level, as zip(1) uses: the highest level costs about twice the time for an
/// archive of logs a few percent smaller.
inline constexpr int DEFLATE_LEVEL = 6;

/// Adds the files to the archive (created when missing; an interrupted earlier session undone
/// first) and closes it, flushed to disk. On any failure nothing of the session is in the archive
/// and the error tells why; a file that cannot be opened is named (ERR_ZIP_UNREADABLE).
values::Result<void> addToArchive(const std::filesystem::path& archive, std::vector<ZipMember>& members,
    const ZipProgress& progress = nullptr, const ZipSteps& steps = nullptr);

/// True when the archive opens with a consistent directory that holds `entry`, and the size and
/// CRC-32 the directory records for it are those of `file`'s bytes now: what was read into the
/// archive is what the file holds, so the file may go. (The CRC is libzip's, taken from the bytes
/// it compressed; unzip -t checks the compressed data against it.)
bool entryMatches(const std::filesystem::path& archive, const std::string& entry, const std::filesystem::path& file);

/// The entry's bytes; an error when the archive or the entry cannot be read.
values::Result<std::string> readEntry(const std::filesystem::path& archive, const std::string& entry);

/// Every entry name of the archive, in archive order (empty when it does not open).
std::vector<std::string> entryNames(const std::filesystem::path& archive);

}  // namespace ostrel::archive
