// SPDX-License-Identifier: GPL-3.0-or-later
// What the dialog screenshot programs hand their windows: a fixed clock, the program log in a
// scratch folder, recording boxes and console, and an empty site table.
#pragma once

#include "dialogs/DialogParts.h"

#include "core/fakes/RecordingConsole.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingPrompter.h"

#include <filesystem>

namespace ostrel::test {

struct DialogScreenParts {
    DialogScreenParts(const std::filesystem::path& logFolder, values::Date now) : clock(now), log(logFolder, clock) {}

    platform::FakeClock clock;
    core::ProgramLog log;
    platform::RecordingPrompter prompter;
    core::RecordingConsole console;
    core::MainWindowState state;
    core::ErrorReporter errors{log, prompter, console, [] { return false; }, "Ostrel"};
    core::SiteTable sites;

    /// The parts the site and options dialogs take; nothing is written when they save the sites.
    dialogs::DialogParts dialogParts(
        const std::filesystem::path& programFolder,
        std::function<std::string(std::string_view)> hostName = [](std::string_view) { return std::string(); },
        bool webAccessControl = false)
    {
        return dialogs::DialogParts{sites, state, prompter, errors, clock, core::Branding{}, programFolder,
            [] { return values::Result<void>(); }, std::move(hostName), [] {}, [] {}, [] {}, webAccessControl};
    }
};

}  // namespace ostrel::test
