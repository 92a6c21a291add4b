// SPDX-License-Identifier: GPL-3.0-or-later
// ArchiveExtract: the old log files of a folder's ARCHIVE.ZIP (written by the archiving utility)
// extracted with libzip into a scratch folder, each by its base name only: an entry named with
// folders, "..", an absolute path or a link never writes outside that folder, and an existing
// file is never replaced (such an entry is skipped and named). Plain C++; no Qt.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::rebuild {

struct ExtractResult {
    /// The files written, in archive order; the caller removes them after the run.
    std::vector<std::filesystem::path> files;
    /// One line per entry passed over or failure met (an empty list: everything extracted).
    std::vector<std::string> problems;
    /// The extraction was cut short (the archive is damaged, or the caller aborted).
    bool broken = false;
};

/// Each file's name as it is written, and the percent done; return false to abort.
using ExtractProgress = std::function<bool(const std::string& name, int percent)>;

ExtractResult extractArchive(
    const std::filesystem::path& archive, const std::filesystem::path& into, const ExtractProgress& progress = nullptr);

}  // namespace ostrel::rebuild
