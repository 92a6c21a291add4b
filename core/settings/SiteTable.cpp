// SPDX-License-Identifier: GPL-3.0-or-later
// The site table's rule adder; see SiteTable.h.
#include "SiteTable.h"

namespace ostrel::core {

void AddDefaultAlert(SiteTable& table, int32_t site, std::string name)
{
    AlertRule rule;
    rule.Site = site;
    rule.AlertNo = 1;
    rule.Name = std::move(name);
    rule.AlertEnabled = true;
    table.AlertRules.push_back(std::move(rule));
    table.site(site).RuleCount += 1;
}

}  // namespace ostrel::core
