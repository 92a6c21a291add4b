// SPDX-License-Identifier: GPL-3.0-or-later
// ClusterRecord: the scan state of one log folder of a site whose logs lie in several folders.
// Plain data kept in the site table; read and written with the sites file (SitesFile.h) and
// brought in line with the site's folder list by UpdateClusterRecords (ClusterRecords.h).
#pragma once

#include "values/Date.h"

#include <cstdint>
#include <string>

namespace ostrel::core {

struct ClusterRecord {
    int32_t Site = 0;                      // number of the owning site (1 = first site)
    std::string ClusterFolder;             // ClusterFolder: one log folder of the site
    std::string ClusterLastLogFile;        // ClusterLastLogFile: log file being read there
    int64_t ClusterLastReadPos = 0;        // ClusterLastReadPos
    int64_t ClusterLastReadPosDay = 0;     // ClusterLastReadPosDay
    int64_t ResumePos = 0;                 // as for the site
    std::string ClusterLastFields;         // ClusterLastFields: last "#Fields:" line
    values::Date ClusterLastReadDateTime;  // ClusterLastReadDateTime
    bool HasFieldsLine = false;            // ClusterLastFields holds a fields line
    int32_t ScanCount = 0;                 // scans of the folder since start
    bool LiveHits = false;                 // as for the site
    bool Deleted = false;                  // no longer listed by the site; not written

    bool operator==(const ClusterRecord&) const = default;
};

}  // namespace ostrel::core
