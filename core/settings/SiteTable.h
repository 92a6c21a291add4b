// SPDX-License-Identifier: GPL-3.0-or-later
// SiteTable: the sites, their alert rules and their extra log folders, as one plain object that
// the program's wiring class owns and hands to whoever needs it. Sites are numbered from 1 as
// everywhere in the system (site n is Sites[n - 1]); rules and folder records name their site by
// that number. Tables only grow while a program runs: a removed site or folder is marked Deleted.
#pragma once

#include "AlertRule.h"
#include "ClusterRecord.h"
#include "SiteRecord.h"

#include <cassert>
#include <vector>

namespace ostrel::core {

struct SiteTable {
    std::vector<SiteRecord> Sites;
    std::vector<AlertRule> AlertRules;
    std::vector<ClusterRecord> ClusterFolders;

    int32_t SiteCount() const { return int32_t(Sites.size()); }
    int32_t AlertRuleCount() const { return int32_t(AlertRules.size()); }
    int32_t ClusterFolderCount() const { return int32_t(ClusterFolders.size()); }

    SiteRecord& site(int32_t number)
    {
        assert(number >= 1 && number <= SiteCount());
        return Sites[size_t(number - 1)];
    }
    const SiteRecord& site(int32_t number) const
    {
        assert(number >= 1 && number <= SiteCount());
        return Sites[size_t(number - 1)];
    }

    void clear()
    {
        Sites.clear();
        AlertRules.clear();
        ClusterFolders.clear();
    }
};

/// Appends a rule named `name` to site `site`: AlertNo 1, enabled, everything else empty or off;
/// the site's RuleCount grows by one.
void AddDefaultAlert(SiteTable& table, int32_t site, std::string name);

/// The name every site's first rule gets when the file lists rule entries before any rule.
inline constexpr const char* DEFAULT_ALERT_NAME = "Default (All Visitors)";

}  // namespace ostrel::core
