// SPDX-License-Identifier: GPL-3.0-or-later
// SiteTree: the nodes of the main window's site tree as plain data: the program's title at the
// root, the monitored sites under "Monitored Sites", and "All Sites". The window's tree widget
// shows what buildSiteTree returns; the node keys are how every other part finds a site's node.
#pragma once

#include "core/grid/GridPictures.h"
#include "core/settings/SiteTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::console {

inline constexpr const char* ROOT_KEY = "ROOT";
inline constexpr const char* SITES_KEY = "SITES";
inline constexpr const char* ALL_SITES_KEY = "lf0";

struct SiteTreeNode {
    std::string key;
    std::string parentKey;  ///< empty for the root
    std::string text;
    int picture = -1;  ///< the same picture shows selected or not
    bool expanded = false;
    bool selected = false;
};

/// The key of a site's node: "lf" and the number without blanks ("lf0" for all sites).
std::string siteKey(int32_t site);
/// The site a node stands for: the number after "lf" (0 for all sites); nullopt for the root, the
/// sites folder and anything that is not a site key.
std::optional<int32_t> siteOfKey(std::string_view key);

/// A site's text in the tree: its name, then " (Paused)" while paused, else the number of its
/// current visitors in brackets when there are any.
std::string siteCaption(const core::SiteRecord& site);
/// The picture of a site's node: the proxy picture for the two proxy log types wins over the
/// several-folders picture.
int sitePicture(const core::SiteRecord& site);

/// Every node in the order the tree adds them: root, sites folder, one node per site that is
/// not deleted (the site numbered `currentSite` selected), "All Sites".
std::vector<SiteTreeNode> buildSiteTree(const core::SiteTable& sites, std::string_view appTitle, int32_t currentSite);

}  // namespace ostrel::console
