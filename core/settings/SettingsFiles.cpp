// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings files lie; see SettingsFiles.h.
#include "SettingsFiles.h"

#include "platform/FileNames.h"
#include "values/FixedText.h"

namespace ostrel::core {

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

}  // namespace ostrel::core
