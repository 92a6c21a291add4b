// SPDX-License-Identifier: GPL-3.0-or-later
// The day's grids of two sites and the daily report's parts, wired over the notification sender's
// rig, for the report's tests and its fault tests.
#pragma once

#include "NotifySenderFixture.h"

#include "engine/DailyReport.h"
#include "engine/fakes/RecordingCaptions.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::test {

/// The day's grids of two sites and the report's parts, wired over the notification sender's rig.
struct ReportRig : NotifySender {
    ReportRig()
    {
        sites.site(1).EmailDailyReport = true;
        sites.site(2).EmailDailyReport = true;
        sites.site(1).TotalAlerts = 1;
        addRow(grids.logGrid, 1, {{core::ALERT_COL_NO, "1"}, {core::ALERT_COL_DNS, "visitor.www.example"}});
        addRow(grids.logGrid, 2, {{core::ALERT_COL_NO, "1"}, {core::ALERT_COL_DNS, "visitor.shop.example"}});
        addRow(grids.spiderGrid, 1, {{core::SPIDER_COL_DNS, "crawl-1.googlebot.com"}});
        addRow(grids.exGrid, 2,
            {{core::EXCEPTION_COL_NUMBER, "3"}, {core::EXCEPTION_COL_DETAILS, "/<script>alert(\"x\")</script>"}});
        state.CurrentSite = 0;
        state.CurrentView = core::VIEW_VISITORS;
    }

    void addRow(core::Grid& grid, int32_t site, std::initializer_list<std::pair<int, const char*>> cells)
    {
        const int row = grid.addRow();
        grid.setText(row, core::SITE_NUMBER_COL, std::to_string(site));
        grid.setText(row, core::SITE_NAME_COL, sites.site(site).Name);
        for (const auto& [col, text] : cells)
            grid.setText(row, col, text);
    }

    std::string report(const std::string& site) const
    {
        return TempDir::read(engine::dailyReportFile(home.path(), site));
    }

    TempDir home;
    core::MainGrids grids;
    core::CurrentVisitors visitors;
    std::vector<core::ExType> exTypes;
    core::ProgramCounters counters;
    engine::RecordingCaptions captions;
    engine::LiveGrids live{grids, visitors, sites, exTypes, counters, state, captions, errors};
    engine::DailyReportParts parts{state, grids, live, sites, settings, sender, errors, log, home.path(), "Ostrel"};
};

}  // namespace ostrel::test
