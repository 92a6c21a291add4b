// SPDX-License-Identifier: GPL-3.0-or-later
// What the web pages read of the running monitor (sites, settings, open visits, the main grids,
// the visit tables). Plain references to objects the wiring
// class owns; the pages never write any of them.
#pragma once

#include "core/ErrorReporter.h"
#include "core/grid/MainGrids.h"
#include "core/grid/MainWindowState.h"
#include "core/registry/Branding.h"
#include "core/settings/AlertRule.h"
#include "core/settings/CountryNames.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"
#include "core/visits/CurrentVisitors.h"

#include "platform/Clock.h"
#include "webaccess/WebClient.h"

#include <filesystem>
#include <string>

namespace ostrel::core {
class VisitDatabase;
}

namespace ostrel::webaccess {

/** The monitor's state the pages read; everything outlives the pages. UI thread only. */
struct PageContext {
    const core::GlobalSettings& settings;  ///< web colours, logo, access switches; DDFPath for the log extract
    const core::Branding& branding;        ///< AppTitle, AppDomain
    const core::SiteTable& sites;
    const core::CurrentVisitors& visitors;
    const core::MainGrids& grids;        ///< logGrid, spiderGrid, exGrid of today
    const core::MainWindowState& state;  ///< Today, VersionText
    core::VisitDatabase* database;       ///< the visit tables; null until the database is open
    core::CountryNames* countries;       ///< names of the visitor table's country codes; may be null
    const platform::Clock& clock;
    std::filesystem::path programFolder;  ///< "webfooter.htm"
    core::ErrorReporter* errors;          ///< run-time errors of a page; may be null
};

}  // namespace ostrel::webaccess
