// SPDX-License-Identifier: GPL-3.0-or-later
// PickFolders: the headless log folder picker (frmPropertiesPickFolders). The site's ";" folder
// list comes in, fills rows 1..99, is edited there (typed, or chosen through the file dialog of a
// row's "..." button) and goes out packed in row order at OK; Cancel hands back an empty list,
// which the callers take as "keep what you had". UI thread.
#pragma once

#include "DialogParts.h"

#include <array>
#include <optional>

namespace ostrel::dialogs {

inline constexpr size_t FOLDER_ROWS = 99;

class PickFolders {
public:
    PickFolders(DialogParts& parts, std::string siteName, std::string folderList, std::string fileMask);

    std::string caption() const { return "Select Log File Folders: " + m_siteName; }
    /// The file dialog's filter and, for a row that holds a folder, its starting file name.
    std::string chooserFilter() const { return "Log Files|" + m_fileMask + "|All Files|*.*"; }
    std::string chooserStart(size_t row) const;

    /// Column 1 of rows 1..99 (index 0 is row 1).
    std::array<std::string, FOLDER_ROWS>& rows() { return m_rows; }
    /// The file picked for row `row` (1..99): its folder goes there unless another row has it.
    void fileChosen(size_t row, std::string_view file);

    /// OK: false (after its message) when a row names no folder; else FolderList is set.
    bool btnOK();
    void btnCancel() { m_folderList.clear(); }
    const std::string& FolderList() const { return m_folderList; }

private:
    DialogParts& m_parts;
    std::string m_siteName;
    std::string m_folderList;
    std::string m_fileMask;
    std::array<std::string, FOLDER_ROWS> m_rows{};
};

}  // namespace ostrel::dialogs
