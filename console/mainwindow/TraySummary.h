// SPDX-License-Identifier: GPL-3.0-or-later
// TraySummary: the lines of the tray summary window as plain data: one per monitored site, its
// name, "(p)" while paused, and its visitors now and today. The window (frmTraySummary) only
// shows the grid these functions fill.
#pragma once

#include "core/grid/Grid.h"
#include "core/settings/SiteTable.h"

#include <string>

namespace ostrel::console {

/// A site's line: the name, "(p)" right after it while paused, " Now" and the current visitors
/// once the site has had a visitor since the start (else " None"), and " Today" with today's
/// visitors when there were any. Numbers carry the blank of their sign: "Shop(p) Now 0 Today 5".
std::string traySummaryText(const core::SiteRecord& site);

/// One row per site that is not removed, in the sites' order, into a grid of one column and no
/// heading row.
void fillTraySummary(core::Grid& grid, const core::SiteTable& sites);

}  // namespace ostrel::console
