// SPDX-License-Identifier: GPL-3.0-or-later
// ViewerState: the statistics viewer's program-wide values: its folders, branding, the look-up
// tables read at start (exception types, countries, sites with their alert rules) and the site
// the user chose. Plain data filled by start-up and read by every window; owned by the wiring
// class (ViewerProgram).
#pragma once

#include "core/registry/Branding.h"
#include "core/settings/CountryEntry.h"
#include "core/settings/ExType.h"
#include "core/settings/SiteTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::viewer {

/// Per-user settings of the viewer's windows: the application and section they are kept under.
inline constexpr const char* USER_SETTINGS_APP = "Quorvane";
inline constexpr const char* USER_SETTINGS_SECTION = "OstrelViewer";

struct ViewerState {
    std::string ProgramFolder;  ///< the program folder, ending in "/"
    std::string DDFPath;        ///< the data folder, ending in "/"
    core::Branding branding;    ///< AppTitle, AppDomain
    std::vector<core::ExType> ExTypes;
    std::vector<core::CountryEntry> Countries;
    core::SiteTable Sites;     ///< sites and their alert rules, numbered from 1
    int32_t SelectedSite = 0;  ///< the site the day lists and charts show (1-based); 0 before a choice

    const core::SiteRecord& selectedSite() const { return Sites.site(SelectedSite); }
};

}  // namespace ostrel::viewer
