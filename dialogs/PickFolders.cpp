// SPDX-License-Identifier: GPL-3.0-or-later
// See PickFolders.h.
#include "PickFolders.h"

#include "values/FixedText.h"

#include <algorithm>

namespace ostrel::dialogs {

// Splits a site's folder list into fixed rows, lets the rows be edited and joins the filled ones
// into a list again at OK. Callers count rows from 1 while the array counts from 0, so the methods
// taking a row check its range and subtract one.
PickFolders::PickFolders(DialogParts& parts, std::string siteName, std::string folderList, std::string fileMask)
    : m_parts(parts), m_siteName(std::move(siteName)), m_folderList(std::move(folderList)),
      m_fileMask(std::move(fileMask))
{
    // More than 99 folders: the rows hold the first 99, and OK hands back only those.
    size_t row = 0;
    if (!m_folderList.empty())
        for (std::string_view part : values::split(m_folderList, ";"))
            if (row < FOLDER_ROWS)
                m_rows[row++] = std::string(part);
}

std::string PickFolders::chooserStart(size_t row) const
{
    if (row < 1 || row > FOLDER_ROWS || m_rows[row - 1].empty())
        return {};
    // The trailing slash is added to a copy, so the row keeps the folder as typed.
    std::string folder = m_rows[row - 1];
    if (folder.back() != '/')
        folder += '/';
    return folder + m_fileMask;
}

void PickFolders::fileChosen(size_t row, std::string_view file)
{
    if (row < 1 || row > FOLDER_ROWS || file.empty())
        return;
    const size_t slash = file.find_last_of('/');
    const std::string folder(slash == std::string_view::npos ? file : file.substr(0, slash + 1));
    // The row's own entry is left out of the comparison, so choosing its present folder again is
    // accepted.
    for (size_t other = 0; other < FOLDER_ROWS; ++other)
        if (other != row - 1 && m_rows[other] == folder) {
            tell(m_parts, "This folder is already in the list.");
            return;
        }
    m_rows[row - 1] = folder;
}

bool PickFolders::btnOK()
{
    std::string list;
    for (const std::string& folder : m_rows) {
        if (folder.empty())
            continue;
        // Returning here leaves m_folderList as it was, since it is set only after the last row
        // has passed.
        if (!folderExists(folder)) {
            tell(m_parts, "The log file folder: " + folder + " does not exist.");
            return false;
        }
        list += folder + ";";
    }
    // Each folder adds a ";", so a filled list has at least two characters and loses its last
    // separator: "a;b;" becomes "a;b".
    if (list.size() >= 2)
        list.pop_back();
    m_folderList = list;
    return true;
}

}  // namespace ostrel::dialogs
