// SPDX-License-Identifier: GPL-3.0-or-later
// File names of a table on disk: the data file the control names (folder + table name), found
// without regard to case as on the platform the names were first spelled for, and the files
// SQLite and the open-mode locks keep beside it. Touches only the file system.
#pragma once

#include <string>

namespace ostrel::tablestore {

struct TableFiles {
    /// The existing file whose name matches the last part of `path` without regard to case
    /// (the exact name first); `path` itself when there is none.
    static std::string resolve(const std::string& path);
    static bool exists(const std::string& path);

    static std::string lockFile(const std::string& dataFile) { return dataFile + ".lock"; }
    static std::string walFile(const std::string& dataFile) { return dataFile + "-wal"; }
    static std::string shmFile(const std::string& dataFile) { return dataFile + "-shm"; }
};

}  // namespace ostrel::tablestore
