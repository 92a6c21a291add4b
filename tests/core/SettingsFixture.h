// SPDX-License-Identifier: GPL-3.0-or-later
// A program folder, a data folder with its program log and a machine store, as the settings
// readers and writers need them, for the settings and sites file tests.
#pragma once

#include "core/settings/SettingsFiles.h"
#include "platform/fakes/FakeClock.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace ostrel::test {

class SettingsFixture : public ::testing::Test {
protected:
    TempDir program, data, machine;
    platform::FakeClock clock;
    core::ProgramLog log{data.path(), clock};
    platform::PasswordProtection passwords{machine.path()};
    core::SettingsFiles files{program.path(), "Ostrel", passwords, log};

    std::string programLog() const { return TempDir::read(data / "QVM.LOG"); }
    static std::string fixture(const std::string& name)
    {
        return TempDir::read(std::filesystem::path(OSTREL_FIXTURES) / name);
    }
    /// True when some file under the three folders holds `text`.
    bool anyFileHolds(const std::string& text) const
    {
        for (const TempDir* dir : {&program, &data, &machine})
            for (const auto& entry : std::filesystem::recursive_directory_iterator(dir->path()))
                if (entry.is_regular_file() && TempDir::read(entry.path()).find(text) != std::string::npos)
                    return true;
        return false;
    }
};

}  // namespace ostrel::test
