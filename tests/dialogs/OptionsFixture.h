// SPDX-License-Identifier: GPL-3.0-or-later
// The options dialog over the built-in settings, exception types and search engines of a test's
// own program and data folders, with the registry, the SQL Server check and the file viewer
// recorded.
#pragma once

#include "dialogs/OptionsDialog.h"

#include "DialogsFixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::dialogs::test {

class OptionsFixture : public DialogsFixture {
protected:
    core::GlobalSettings settings = core::defaultGlobalSettings("Ostrel", 3600, data.folder());
    std::vector<core::ExType> exTypes;
    std::vector<core::SearchEngine> engines = core::builtInSearchEngines();
    std::vector<std::string> savedFolders;
    std::vector<bool> sqlSwitched;
    std::vector<std::filesystem::path> opened;

    OptionsFixture() { core::AddDefaultExTypes(exTypes); }

    OptionsDialog dialog(int32_t systemTimeDifference = 3600)
    {
        OptionsDialog model(OptionsParts{parts, files, settings, exTypes, engines, systemTimeDifference,
            [this](const std::string& folder) { savedFolders.push_back(folder); },
            [this](bool on) { sqlSwitched.push_back(on); },
            [this](const std::filesystem::path& file) -> values::Result<void> {
                opened.push_back(file);
                if (!std::filesystem::exists(file))
                    return values::Error{values::ERR_FILE_NOT_FOUND, "missing"};
                return {};
            }});
        model.Load();
        return model;
    }

    std::string settingsFile() const { return ostrel::test::TempDir::read(program / "SETTINGS.INI"); }
    std::string enginesFile() const { return ostrel::test::TempDir::read(data / "Search engines.txt"); }
    static std::string golden(const std::string& name)
    {
        return ostrel::test::TempDir::read(std::filesystem::path(OSTREL_FIXTURES) / "options" / name);
    }
};

}  // namespace ostrel::dialogs::test
