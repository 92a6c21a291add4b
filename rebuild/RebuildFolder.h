// SPDX-License-Identifier: GPL-3.0-or-later
// RebuildFolder: the new tables of a rebuild are built in "Rebuild/" inside the data folder and
// put in place of the old ones only when the run has finished, so a cancel, a crash, a full disk
// or a missing log leaves the old tables as they were. The swap is journalled by a marker file:
// a start that finds the marker finishes the swap, one that finds a folder without it removes
// the partial tables. Plain C++; touches only the data folder's seven visit tables and its
// "Rebuild/" folder.
#pragma once

#include "values/Result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::rebuild {

class RebuildFolder {
public:
    static constexpr const char* FOLDER = "Rebuild";
    /// Written once every new table is closed and on disk; its presence means "swap these in".
    static constexpr const char* READY_MARKER = "READY";

    explicit RebuildFolder(std::filesystem::path dataFolder);

    std::filesystem::path folder() const { return m_data / FOLDER; }

    /// What an earlier run left: a finished swap is completed, a partial folder removed. Returns
    /// a line for the log saying which, empty when there was nothing.
    values::Result<std::string> recover();
    /// A fresh, empty folder for the new tables (after recover()), with the address table of the
    /// data folder linked in so countries are found; fails when it cannot be made.
    values::Result<void> begin();
    /// Puts the new tables in place of the old ones: marker, renames, marker removed, folder
    /// removed. A failure before the marker leaves the old tables; one after it is finished by
    /// the next recover().
    values::Result<void> commit();
    /// Removes the folder and whatever it holds (a cancelled or failed run).
    void discard();

    /// The seven tables a rebuild replaces, as file names in the data folder.
    static std::vector<std::string> tableFiles();

private:
    values::Result<void> swapTables();

    std::filesystem::path m_data;
};

}  // namespace ostrel::rebuild
