// SPDX-License-Identifier: GPL-3.0-or-later
// runProgramOrDocument: what an action's "run this" setting does with the file it names. A program
// (an executable file that is a script with its "#!" line or an ELF binary) is started with no
// arguments; any other file is a document opened with its program, so a document that merely has
// an execute bit (vfat, unpacked archives) still opens.
#pragma once

#include "ProcessLauncher.h"
#include "UrlOpener.h"

#include "values/Result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::platform {

/// Starts or opens the file at `path`, a relative path taken from `programFolder` (never from
/// the working folder, which is "/" under systemd). `environment` goes to a started program
/// only. An empty path or one that names no regular file is an ERR_FILE_NOT_FOUND error, and only
/// that; a failed start or open returns the launcher's or opener's error (ERR_PATH_ACCESS for a
/// start that found no file, such as a script whose interpreter is missing).
values::Result<void> runProgramOrDocument(ProcessLauncher& launcher, UrlOpener& opener,
    const std::filesystem::path& programFolder, std::string_view path,
    const std::vector<std::pair<std::string, std::string>>& environment = {});

}  // namespace ostrel::platform
