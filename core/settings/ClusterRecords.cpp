// SPDX-License-Identifier: GPL-3.0-or-later
// Folder records of a site; see ClusterRecords.h.
#include "ClusterRecords.h"

#include "values/FixedText.h"

#include <algorithm>

namespace ostrel::core {

// Splits a site's folder list and matches the site's scan records to it. UpdateClusterRecords
// decides from the split list whether the site is a cluster, then revives or adds a record for
// each live folder and marks the site's other records Deleted.
std::vector<std::string> splitFolderList(std::string_view folders)
{
    std::vector<std::string> parts;
    for (std::string_view folder : values::split(folders, ";"))
        if (!folder.empty())
            parts.emplace_back(folder);
    return parts;
}

void UpdateClusterRecords(SiteTable& table, int32_t siteNumber)
{
    SiteRecord& site = table.site(siteNumber);
    const std::vector<std::string> folders = splitFolderList(site.Folder);
    site.Cluster = folders.size() > 1 && !site.FTP;
    if (site.Cluster) {
        site.FolderCount = int32_t(folders.size());
    } else {
        // A single folder stands alone: a list separator left at its end would make it no folder.
        while (!site.Folder.empty() && site.Folder.back() == ';')
            site.Folder.pop_back();
        site.FolderCount = 0;
    }

    // Empty for a site that is no cluster, so the last loop marks all its records Deleted.
    const std::vector<std::string> live = site.Cluster ? folders : std::vector<std::string>();
    for (const std::string& folder : live) {
        // A folder listed twice finds the record added the first time, so it gets no second one.
        auto it = std::find_if(table.ClusterFolders.begin(), table.ClusterFolders.end(),
            [&](const ClusterRecord& r) { return r.Site == siteNumber && r.ClusterFolder == folder; });
        if (it != table.ClusterFolders.end())
            it->Deleted = false;
        else
            table.ClusterFolders.push_back({.Site = siteNumber, .ClusterFolder = folder});
    }
    // Records are marked and not erased, which keeps their read position for a folder that is
    // listed again.
    for (ClusterRecord& record : table.ClusterFolders)
        if (record.Site == siteNumber && std::find(live.begin(), live.end(), record.ClusterFolder) == live.end())
            record.Deleted = true;
}

}  // namespace ostrel::core
