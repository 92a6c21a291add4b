// SPDX-License-Identifier: GPL-3.0-or-later
// ArchiveFileSource: ARCHIVE.ZIP as libzip reads and writes it. A session that only adds entries
// writes them in place after the archive's last entry, where the old central directory stood, so
// it needs room for the new entries only, never for a second copy of the archive. Before the first
// byte is overwritten, the old directory and the archive's length go to an undo file beside it
// (ARCHIVE.ZIP.undo, written atomically); a failed or interrupted session is undone from it, here
// or at the next session (recoverArchive). A new archive, or a session libzip cannot append,
// is written to a temporary file and renamed over the old one. Either way the archive and its
// folder are flushed to disk before the session reports success. Plain C++; no Qt.
#pragma once

#include "values/Result.h"

#include <filesystem>
#include <functional>

struct zip_source;
struct zip_error;

namespace ostrel::archive {

/// What a session has made durable, in order; for the tests of the write order.
enum class ZipStep {
    UndoSaved,      // the undo file and its folder are on disk
    ArchiveSynced,  // the archive's bytes are on disk
    FolderSynced,   // the archive's name and the undo file's removal are on disk
    LogDeleted,     // the run removed an archived log (never before its session's FolderSynced)
};
using ZipSteps = std::function<void(ZipStep, const std::filesystem::path&)>;

/// The undo file of an archive: its name with ".undo" after it.
std::filesystem::path undoFileOf(const std::filesystem::path& archive);

/// Undoes a session that was interrupted after it began to write in place (a crash, a power cut,
/// a kill): the archive gets back its old directory and length. True when something was undone,
/// false when there was nothing to undo; an error when the undo file or the archive cannot be
/// mended (both are then left as they are).
values::Result<bool> recoverArchive(const std::filesystem::path& archive);

/// A libzip source over the archive file; libzip owns it (zip_source_free or the archive's close).
/// Nullptr, with `error` set, when it cannot be made.
zip_source* archiveFileSource(const std::filesystem::path& archive, ZipSteps steps, zip_error* error);

}  // namespace ostrel::archive
