// SPDX-License-Identifier: GPL-3.0-or-later
// Table file names; see TableFiles.h.
#include "TableFiles.h"

#include "platform/FileNames.h"

#include <sys/stat.h>

namespace ostrel::tablestore {

bool TableFiles::exists(const std::string& path)
{
    struct stat st {};
    // False for a folder or other non-regular file, and also when stat fails for whatever reason.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string TableFiles::resolve(const std::string& path)
{
    // An exact match wins, so names differing only in case stay distinct.
    if (exists(path))
        return path;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        const std::string found = platform::findFileNoCase(".", path).string();
        return exists(found) ? found.substr(2) : path;  // without the "./" of the current folder
    }
    // The slash stays with the folder part, so "/a.dbf" is searched for in "/" and not in an empty
    // folder name.
    const std::string found = platform::findFileNoCase(path.substr(0, slash + 1), path.substr(slash + 1)).string();
    return exists(found) ? found : path;
}

}  // namespace ostrel::tablestore
