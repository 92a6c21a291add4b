// SPDX-License-Identifier: GPL-3.0-or-later
// SettingsFiles: what reading and writing the settings files needs: the program folder they lie
// in, the branding title that names the sites file and the settings section, the machine key that
// seals stored passwords, and the program log that bad lines go to. Built by the wiring class of
// each program and passed to the readers and writers; holds no settings itself.
#pragma once

#include "core/ProgramLog.h"

#include "platform/PasswordProtection.h"

#include "values/Result.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace ostrel::core {

class SettingsFiles {
public:
    static constexpr const char* SETTINGS_INI = "SETTINGS.INI";
    static constexpr const char* EXTYPES_INI = "EXTYPES.INI";
    static constexpr const char* SEARCH_ENGINES_TXT = "Search engines.txt";
    static constexpr const char* COUNTRIES_TXT = "Countries.txt";

    SettingsFiles(std::filesystem::path appFolder, std::string appTitle, const platform::PasswordProtection& passwords,
        ProgramLog& log)
        : m_appFolder(std::move(appFolder)), m_appTitle(std::move(appTitle)), m_passwords(passwords), m_log(log)
    {}

    const std::filesystem::path& appFolder() const { return m_appFolder; }
    const std::string& appTitle() const { return m_appTitle; }
    const platform::PasswordProtection& passwords() const { return m_passwords; }
    ProgramLog& log() const { return m_log; }

    /// The files, found without regard to case; where a file is missing, the name it is made with.
    std::filesystem::path settingsIni() const;
    std::filesystem::path exTypesIni() const;
    /// The sites file: AppTitle in capitals followed by ".INI".
    std::filesystem::path sitesIni() const;
    /// A file of the data folder (the text lists); the folder as the settings give it.
    static std::filesystem::path dataFile(const std::string& dataFolder, const char* name);

    /// Called by a reader that got nothing usable (`what`: "settings", "sites" ...) from `file`.
    /// A file that is there and not empty is then kept as it is for the rest of the run: the
    /// writers leave it alone rather than erase what this program could not read. Logged once.
    void keepUnusable(const std::filesystem::path& file, std::string_view what) const;
    /// Rewrites or removes a settings file as IniFile::replace does, unless it is kept.
    values::Result<void> replace(const std::filesystem::path& file, std::optional<std::string_view> bytes) const;

private:
    std::filesystem::path m_appFolder;
    std::string m_appTitle;
    const platform::PasswordProtection& m_passwords;
    ProgramLog& m_log;
    mutable std::set<std::filesystem::path> m_kept;
};

}  // namespace ostrel::core
