// SPDX-License-Identifier: GPL-3.0-or-later
// A program folder with its settings files, a data folder with the program log, errors.log and a
// machine store, as the companions' settings readers, writers and wizards need them.
#pragma once

#include "core/ErrorsLog.h"
#include "core/settings/SettingsFiles.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingPrompter.h"

#include "tests/support/TempDir.h"

#include <string>

namespace ostrel::test {

struct CompanionFiles {
    explicit CompanionFiles(std::string errorPrefix = "otSiteImport:")
        : errors{data.path(), clock, prompter, std::move(errorPrefix), "Ostrel"}
    {}

    TempDir program, data, machine;
    platform::FakeClock clock;
    core::ProgramLog log{data.path(), clock};
    platform::PasswordProtection passwords{machine.path()};
    core::SettingsFiles files{program.path(), "Ostrel", passwords, log};
    platform::RecordingPrompter prompter;
    core::ErrorsLog errors;
};

}  // namespace ostrel::test
