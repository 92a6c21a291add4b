// SPDX-License-Identifier: GPL-3.0-or-later
// RebuildInputs: everything a rebuild run reads, for a program folder of a test, a benchmark or a
// screenshot program: the monitor's default settings and exception types with the data folder
// "Data/", the sites they add, no countries, an empty robots cache, the program log and errors.log
// (no box) in the data folder, and a registry store of the folder's own. Touches nothing outside
// the program folder; the caller keeps the clock and the prompter.
#pragma once

#include "rebuild/RebuildRun.h"

#include "core/registry/RegistryStore.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::test {

struct RebuildInputs {
    /// Makes the data folder when it is missing.
    RebuildInputs(const std::filesystem::path& program, const platform::Clock& clock, platform::Prompter& prompter);

    /// A site of the given log type reading `folder` (several folders separated by ";"), with
    /// the mask "*.log", Unix line ends, and the domain and home page of the generated days.
    core::SiteRecord& addSite(int16_t type, const std::string& folder, const std::string& name = "Replay");
    rebuild::RebuildParts parts();

    std::filesystem::path program;
    std::filesystem::path data;
    const platform::Clock& clock;
    platform::Prompter& prompter;
    core::GlobalSettings settings;
    core::SiteTable sites;
    std::vector<core::ExType> exTypes;
    std::vector<core::CountryEntry> countries;
    engine::RobotsCache robots;
    core::ProgramLog programLog;
    core::ErrorsLog errors;
    core::RegistryStore store;
    core::cRegistry registry;
    core::Branding branding;
};

}  // namespace ostrel::test
