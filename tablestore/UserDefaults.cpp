// SPDX-License-Identifier: GPL-3.0-or-later
// Per-user default data folder; see UserDefaults.h.
#include "UserDefaults.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "values/FixedText.h"

#include <filesystem>
#include <sstream>

namespace ostrel::tablestore {
namespace {

// Stores one folder path as a small INI text and reads it back line by line. Saving and loading
// share the file, section and key constants, so a change to one of them leaves paths already saved
// unread. A save writes the whole text anew, so other lines in the file do not survive it.
constexpr const char* FILE_NAME = "TBDBF.ini";
constexpr std::string_view SECTION = "[Defaults]";
constexpr std::string_view KEY = "DDFPath=";

std::filesystem::path settingsFile() { return platform::Paths::fromEnvironment().userStore / FILE_NAME; }

}  // namespace

std::string UserDefaults::loadDDFPath()
{
    auto bytes = platform::readWholeFile(settingsFile());
    // A failed read and an absent content both give "", which a caller cannot tell from a saved
    // empty path.
    if (!bytes || !bytes->has_value())
        return {};
    std::istringstream in(**bytes);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Another section's header switches the flag off again, so the key counts only under its
        // own section.
        if (!line.empty() && line.front() == '[')
            inSection = values::equalsNoCase(line, SECTION);
        else if (inSection && values::startsWithNoCase(line, KEY))
            return line.substr(KEY.size());
    }
    return {};
}

void UserDefaults::saveDDFPath(const std::string& path)
{
    const std::filesystem::path file = settingsFile();
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::string text(SECTION);
    text += "\r\n";
    text += KEY;
    text += values::replaceControlChars(path);
    text += "\r\n";
    (void)platform::writeFileAtomically(file, text);  // a setting that cannot be saved is not a failure
}

}  // namespace ostrel::tablestore
