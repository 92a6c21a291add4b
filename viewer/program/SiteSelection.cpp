// SPDX-License-Identifier: GPL-3.0-or-later
// The start page's choices; see SiteSelection.h.
#include "SiteSelection.h"

#include "core/registry/RegSettings.h"

namespace ostrel::viewer {

namespace {

constexpr const char* LAST_SITE = "LastSite";
constexpr const char* LAST_SELECT = "LastSelect";
constexpr const char* FIRST_RUN = "FirstRun";

}  // namespace

SiteSelection::SiteSelection(
    ViewerState& state, core::cRegistry& registry, ViewerReporter& reporter, bool chartsAvailable)
    : chartsAvailable(chartsAvailable), m_state(state), m_registry(registry), m_reporter(reporter)
{}

void SiteSelection::Load()
{
    // With nothing stored the default "0" selects the day lists.
    const std::string lastSelect =
        core::GetSetting(m_registry, USER_SETTINGS_APP, USER_SETTINGS_SECTION, LAST_SELECT, "0");
    const std::string lastSite = core::GetSetting(m_registry, USER_SETTINGS_APP, USER_SETTINGS_SECTION, LAST_SITE, "");
    // A stored "1" counts only if charts are available; otherwise the view falls back to the day
    // lists.
    view = lastSelect == "1" && chartsAvailable ? View::Charts : View::DayLists;

    siteNames.clear();
    // The first site stays chosen when the stored name matches none, as after a rename or on a
    // first run.
    selectedIndex = 0;
    for (const core::SiteRecord& site : m_state.Sites.Sites) {
        siteNames.push_back(site.Name);
        // Exact match; with several sites of that name the last one stays chosen.
        if (site.Name == lastSite)
            selectedIndex = int(siteNames.size()) - 1;
    }
    title = core::ReplaceAppPlaceholders(TITLE, m_state.branding);
    subtitle = core::ReplaceAppPlaceholders(SUBTITLE, m_state.branding);
}

void SiteSelection::Activate()
{
    // Only the exact text "False" suppresses the welcome; a missing value reads as "True" and
    // shows it.
    const std::string firstRun =
        core::GetSetting(m_registry, USER_SETTINGS_APP, USER_SETTINGS_SECTION, FIRST_RUN, "True");
    if (firstRun == "False")
        return;
    m_reporter.inform(core::ReplaceAppPlaceholders(WELCOME, m_state.branding));
    core::SaveSetting(m_registry, USER_SETTINGS_APP, USER_SETTINGS_SECTION, FIRST_RUN, "False");
}

SiteSelection::View SiteSelection::Start()
{
    // SelectedSite counts from 1, so list entry 0 becomes site 1. It must be set before
    // selectedSite() is read for the next line.
    m_state.SelectedSite = selectedIndex + 1;
    // The name is stored rather than the position, so the choice survives a reordering of the
    // sites.
    core::SaveSetting(m_registry, USER_SETTINGS_APP, USER_SETTINGS_SECTION, LAST_SITE, m_state.selectedSite().Name);
    core::SaveSetting(
        m_registry, USER_SETTINGS_APP, USER_SETTINGS_SECTION, LAST_SELECT, view == View::Charts ? "1" : "0");
    return view;
}

}  // namespace ostrel::viewer
