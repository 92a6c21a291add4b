// SPDX-License-Identifier: GPL-3.0-or-later
// The daily reports of the day change: for each site that asks for one, the ending day's alerts,
// spiders and exceptions of that site written from the main window's grids into one HTML file in
// the program folder and mailed to the site's and, when asked, the global address. Changes the
// selected site and view only for the time of the reports.
#pragma once

#include "LiveGrids.h"

#include "core/ErrorReporter.h"
#include "core/ProgramLog.h"
#include "core/grid/MainGrids.h"
#include "core/grid/MainWindowState.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"

#include <filesystem>
#include <string>

namespace ostrel::engine {

class frmEmail;

/// What the reports read and use; owned by the wiring class.
struct DailyReportParts {
    core::MainWindowState& state;
    core::MainGrids& grids;
    LiveGrids& live;
    const core::SiteTable& sites;
    const core::GlobalSettings& settings;
    frmEmail& email;
    core::ErrorReporter& errors;
    core::ProgramLog& log;
    std::filesystem::path appFolder;
    std::string appTitle;
};

/// The report file of a site: its name, made safe as a file name, and " Daily Report.htm".
std::filesystem::path dailyReportFile(const std::filesystem::path& appFolder, const std::string& siteName);

/**
 * One site's report, with the site selected and the grids filtered to it by the caller: the file
 * is written afresh and handed to the mail sender for the site's address (and the global one when
 * the site asks for it), or for the global address alone. A report file that cannot be written (a
 * full disk) is logged and the message goes without it; an old file that cannot be removed is
 * reported and nothing is sent.
 * The view shown before is shown again afterwards.
 */
void SendDailyReport(DailyReportParts& parts, int32_t site);

/// Every site's report that asks for one, in table order, each with its site selected and the
/// grids filtered to it; the selected site is restored afterwards. Deleted sites have none.
void SendDailyReports(DailyReportParts& parts);

}  // namespace ostrel::engine
