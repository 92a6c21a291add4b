// SPDX-License-Identifier: GPL-3.0-or-later
// See VisitorWindowParts.h.
#include "VisitorWindowParts.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <algorithm>

namespace ostrel::console {

// Helpers that turn keys, site names and table fields into the values the visitor windows work
// with. Site numbers count from 1, as in the site table, while positions in the name list count
// from 0. The field helpers turn a value that does not convert into text or "" instead of
// returning an error; only parseVisitorKey returns one.
values::Result<std::optional<VisitorOfSite>> parseVisitorKey(std::string_view key, const core::SiteTable& sites)
{
    // "2:fe80::1" splits into site 2 and address "fe80::1".
    const size_t colon = key.find(':');
    if (colon == std::string_view::npos)
        return std::optional<VisitorOfSite>();
    const values::Result<int32_t> site = values::CLng(key.substr(0, colon));
    if (!site)
        return site.error();
    // With two sites, 0 and 3 are both refused, so a caller may index the table with the returned
    // number.
    if (*site < 1 || *site > sites.SiteCount())
        return values::subscriptError();
    return std::optional<VisitorOfSite>(VisitorOfSite{*site, std::string(key.substr(colon + 1))});
}

std::vector<std::string> siteNamesOf(const core::SiteTable& sites)
{
    std::vector<std::string> names;
    // The name at index i belongs to site i + 1.
    for (int32_t n = 1; n <= sites.SiteCount(); ++n)
        names.push_back(sites.site(n).Name);
    return names;
}

// The comparison is exact, including case; of two sites with the same name the first is found.
int siteIndexOf(const std::vector<std::string>& names, std::string_view name)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return int(i);
    return -1;
}

void widenToFit(core::Grid& grid, int col)
{
    // Read before the auto-size changes it. Designed 10 and fitted 8 give 12; designed 10 and
    // fitted 5 give 10. On a later call the width reached so far counts as the designed one, so
    // the column does not shrink again.
    const int designed = grid.column(col).width;
    grid.autoSizeColumn(col);
    // Widths are counted in characters; a few more cover a proportional font's wide letters.
    grid.setColumnWidth(col, std::max(designed, grid.column(col).width + 4));
}

std::string storedField(tablestore::TBDBF& table, std::string_view name)
{
    return std::string(values::trimRight(table.FieldValue(name).toString()));
}

std::string shortDateField(tablestore::TBDBF& table, std::string_view name)
{
    // A value that is no date and an empty date both show as "".
    const values::Result<values::Date> date = table.FieldValue(name).toDate();
    return date && !date->isZero() ? values::Format(*date, "Short Date") : std::string();
}

std::string numberField(tablestore::TBDBF& table, std::string_view name)
{
    const values::Variant value = table.FieldValue(name);
    // Str puts a blank before a number that is not negative, hence the trim: "007" becomes 7, then
    // " 7", then "7". Text that is no number is shown trimmed.
    const values::Result<double> number = value.toDouble();
    return number ? std::string(values::trim(values::Str(*number))) : std::string(values::trim(value.toString()));
}

}  // namespace ostrel::console
