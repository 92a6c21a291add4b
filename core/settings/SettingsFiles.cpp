// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings files lie; see SettingsFiles.h.
#include "SettingsFiles.h"

#include "IniFile.h"

#include "platform/FileNames.h"
#include "values/FixedText.h"

namespace ostrel::core {

// Resolves the paths of the settings files and keeps the writers off files that gave nothing
// usable. keepUnusable records such a path in m_kept, and replace refuses every path found there
// before it reaches IniFile::replace. The set is matched by path, so reader and writer must name a
// file the same way.
std::filesystem::path SettingsFiles::settingsIni() const { return platform::findFileNoCase(m_appFolder, SETTINGS_INI); }

std::filesystem::path SettingsFiles::exTypesIni() const { return platform::findFileNoCase(m_appFolder, EXTYPES_INI); }

std::filesystem::path SettingsFiles::sitesIni() const
{
    return platform::findFileNoCase(m_appFolder, values::toUpper(m_appTitle) + ".INI");
}

std::filesystem::path SettingsFiles::dataFile(const std::string& dataFolder, const char* name)
{
    return platform::findFileNoCase(dataFolder, name);
}

void SettingsFiles::keepUnusable(const std::filesystem::path& file, std::string_view what) const
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // The order matters: a missing or empty file returns before the insert and stays replaceable.
    // The insert reports false for a path already recorded, which keeps the log to one message.
    if (ec || size == 0 || !m_kept.insert(file).second)
        return;
    m_log.WriteProgramLog(file.filename().string() + " holds no " + std::string(what) +
        " this program can read; it is kept as it is and will not be written over");
}

values::Result<void> SettingsFiles::replace(
    const std::filesystem::path& file, std::optional<std::string_view> bytes) const
{
    if (m_kept.contains(file))
        return values::Error{values::ERR_PATH_ACCESS,
            "Cannot replace " + file.string() + ": it held nothing readable at start-up and is kept as it is"};
    return IniFile::replace(file, bytes);
}

}  // namespace ostrel::core
