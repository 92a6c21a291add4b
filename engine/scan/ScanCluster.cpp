// SPDX-License-Identifier: GPL-3.0-or-later
// ScanCluster: a site whose logs lie in several folders is scanned once per folder. Each folder's
// record holds its own file, positions, header and first-scan state; they are loaded into the site
// record for the folder's scan and stored back after it. All folders feed the same site.
#include "LogFileScanner.h"

namespace ostrel::engine {

namespace {

/// Puts the site's folder list back however the run ends, so the sites file never loses it.
struct FolderListGuard {
    core::SiteTable& sites;
    int32_t site;
    std::string folders;
    ~FolderListGuard() { sites.site(site).Folder = folders; }
};

}  // namespace

void LogFileScanner::ScanCluster(int32_t site)
{
    const auto& first = m_context.sites.site(site);
    FolderListGuard guard{m_context.sites, site, first.Folder};
    const bool lookForNewest = first.LookForNewest;

    if (first.LastReadPos == 0 && first.ScanCount == 1 && !m_context.host.trayIconShown() &&
        !m_context.state.ServiceMode)
        m_context.prompter.show({m_context.appTitle,
            "The log files for site: " + first.Name + " is about to be scanned for the first time.\r\n\r\n" +
                "This could take several minutes depending on the size of your log file. This will take "
                "longer than subsequent scans.",
            platform::PromptButtons::Ok, platform::PromptIcon::Information});

    // Indexes, not references: a scan lets the event loop run, which may add sites and folders.
    for (size_t i = 0; i < m_context.sites.ClusterFolders.size(); ++i) {
        {
            const auto& folder = m_context.sites.ClusterFolders[i];
            if (folder.Site != site || folder.Deleted)
                continue;
            auto& record = m_context.sites.site(site);
            record.LastLogFile = folder.ClusterLastLogFile;
            record.Folder = folder.ClusterFolder;
            record.LastFields = folder.ClusterLastFields;
            record.LastReadPos = folder.ClusterLastReadPos;
            record.LastReadPosDay = folder.ClusterLastReadPosDay;
            record.ResumePos = folder.ResumePos;
            record.LastReadDateTime = folder.ClusterLastReadDateTime;
            record.HasFieldsLine = folder.HasFieldsLine;
            record.ScanCount = folder.ScanCount + 1;
            record.LiveHits = folder.LiveHits;
            record.LookForNewest = lookForNewest;
        }
        ScanLogFile(site);
        const auto& record = m_context.sites.site(site);
        auto& folder = m_context.sites.ClusterFolders[i];
        folder.ClusterLastReadPos = record.LastReadPos;
        folder.ClusterLastReadPosDay = record.LastReadPosDay;
        folder.ResumePos = record.ResumePos;
        folder.ClusterLastReadDateTime = record.LastReadDateTime;
        folder.ClusterLastFields = record.LastFields;
        folder.HasFieldsLine = record.HasFieldsLine;
        folder.ScanCount += 1;
        folder.LiveHits = true;
        folder.ClusterLastLogFile = record.LastLogFile;
        if (m_stopped)
            break;  // the program is ending; the folders after this one are read at its next start
    }

    values::Date latest;
    for (const auto& folder : m_context.sites.ClusterFolders)
        if (folder.Site == site && !folder.Deleted && folder.ClusterLastReadDateTime > latest)
            latest = folder.ClusterLastReadDateTime;
    m_context.sites.site(site).LastReadDateTime = latest;
}

}  // namespace ostrel::engine
