// SPDX-License-Identifier: GPL-3.0-or-later
// UpdateClusterRecords: brings a site's folder records in line with its ";"-separated Folder
// list after the site dialogs have changed it. A site reads several folders (Cluster) only when
// it lists more than one and does not fetch its logs over FTP; each listed folder keeps (or gets)
// one record with its own scan state, and records of folders no longer listed are marked Deleted.
#pragma once

#include "SiteTable.h"

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::core {

/// The folders of a ";"-separated list, each exactly as typed; empty parts are no folders.
std::vector<std::string> splitFolderList(std::string_view folders);

/// Updates site `site`'s Cluster, FolderCount and folder records; records of other sites are not
/// touched. Folders are compared exactly, as the file system compares them, so two folders that
/// differ only in case keep two records. A record that serves again loses its Deleted mark and
/// keeps its read position; a new folder starts afresh.
void UpdateClusterRecords(SiteTable& table, int32_t site);

}  // namespace ostrel::core
