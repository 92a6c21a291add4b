// SPDX-License-Identifier: GPL-3.0-or-later
// VisitorWindowParts: what the visitor windows' models read, and the helpers they share: the
// visitor key ("site number:address", the address an IPv4 or IPv6 text), the record fields as
// the grids show them.
#pragma once

#include "core/grid/Grid.h"
#include "core/settings/SiteTable.h"
#include "core/visits/VisitDatabase.h"
#include "values/Date.h"
#include "values/Result.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::console {

/// Owned by the wiring class; the models hold references. UI thread.
struct VisitorWindowParts {
    core::VisitDatabase& database;
    const core::SiteTable& sites;
    /// The monitor's current day (Today of the main window's state).
    std::function<values::Date()> today;
};

/// A visitor key taken apart: the site's number and the address.
struct VisitorOfSite {
    int32_t site = 0;
    std::string address;
};

/// Splits "site:address" at its first colon (an IPv6 address keeps its own colons). nullopt
/// without a colon; an error for a site text that is no number (13) or a number beyond the site
/// table (9).
values::Result<std::optional<VisitorOfSite>> parseVisitorKey(std::string_view key, const core::SiteTable& sites);

/// The site box's list: every site's name in site-table order.
std::vector<std::string> siteNamesOf(const core::SiteTable& sites);
/// The index of the name in the site box's list, -1 when no site bears it.
int siteIndexOf(const std::vector<std::string>& names, std::string_view name);

/// Widens the column to its longest text, never below its designed width.
void widenToFit(core::Grid& grid, int col);

/// A field as stored, blank padding on the right removed.
std::string storedField(tablestore::TBDBF& table, std::string_view name);
/// A date field in the short date form, "" for an empty date.
std::string shortDateField(tablestore::TBDBF& table, std::string_view name);
/// A number field as a number without blanks or leading zeros.
std::string numberField(tablestore::TBDBF& table, std::string_view name);

}  // namespace ostrel::console
