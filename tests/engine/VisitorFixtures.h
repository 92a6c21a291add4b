// SPDX-License-Identifier: GPL-3.0-or-later
// A dozen open visits on two sites that between them show every look of a visitor row: first,
// returning and idle visits, the three browser families, a spider, a friendly name, a DNS group,
// a possible hacker, an error status, a query, a short and an unknown browser code.
#pragma once

#include "core/settings/SiteTable.h"
#include "core/visits/CurrentVisitor.h"

#include <vector>

namespace ostrel::test {

/// Sites 1 "www.example.com" and 2 "shop.example.org".
core::SiteTable fixtureSites();

/// The visitors in the order their visits began; Key is left for CurrentVisitors to fill.
std::vector<core::CurrentVisitor> fixtureVisitors();

}  // namespace ostrel::test
