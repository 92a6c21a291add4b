// SPDX-License-Identifier: GPL-3.0-or-later
// The site tree's nodes; see SiteTree.h.
#include "SiteTree.h"

#include <charconv>

namespace ostrel::console {
namespace {

/// Log types of the two proxy servers, whose sites show the proxy picture.
constexpr int16_t LOG_TYPE_MS_PROXY = 3;
constexpr int16_t LOG_TYPE_ISA_SERVER = 5;

}  // namespace

std::string siteKey(int32_t site) { return "lf" + std::to_string(site); }

std::optional<int32_t> siteOfKey(std::string_view key)
{
    // At least one character must follow "lf", so a bare "lf" names no site; "ROOT" and "SITES"
    // already fail on the prefix.
    if (key.size() < 3 || key.substr(0, 2) != "lf")
        return std::nullopt;
    int32_t site = 0;
    const char* first = key.data() + 2;
    const char* last = key.data() + key.size();
    auto [end, error] = std::from_chars(first, last, site);
    // from_chars stops at the first character that is not part of the number, so "lf3x" leaves end
    // short of last and is refused. A number too large for int32_t sets error, and "lf-2" parses
    // but fails the sign test. "lf0" passes.
    if (error != std::errc() || end != last || site < 0)
        return std::nullopt;
    return site;
}

std::string siteCaption(const core::SiteRecord& site)
{
    if (site.Paused)
        return site.Name + " (Paused)";
    if (site.CurrentVisitors > 0)
        return site.Name + " (" + std::to_string(site.CurrentVisitors) + ")";
    return site.Name;
}

int sitePicture(const core::SiteRecord& site)
{
    if (site.Type == LOG_TYPE_MS_PROXY || site.Type == LOG_TYPE_ISA_SERVER)
        return core::PICTURE_PROXY_SITE;
    return site.Cluster ? core::PICTURE_CLUSTER_SITE : core::PICTURE_SITE;
}

std::vector<SiteTreeNode> buildSiteTree(const core::SiteTable& sites, std::string_view appTitle, int32_t currentSite)
{
    std::vector<SiteTreeNode> nodes;
    nodes.push_back({ROOT_KEY, "", std::string(appTitle), core::PICTURE_ROOT, true, false});
    nodes.push_back({SITES_KEY, ROOT_KEY, "Monitored Sites", core::PICTURE_SITES_FOLDER, true, false});
    // Site numbers start at 1, which keeps 0 free for "All Sites". Deleted sites are skipped
    // without renumbering: with site 2 of 3 deleted the keys are "lf1" and "lf3", so siteOfKey
    // still leads to the right record.
    for (int32_t k = 1; k <= sites.SiteCount(); ++k) {
        const core::SiteRecord& site = sites.site(k);
        if (site.Deleted)
            continue;
        nodes.push_back({siteKey(k), SITES_KEY, siteCaption(site), sitePicture(site), false, k == currentSite});
    }
    nodes.push_back({ALL_SITES_KEY, ROOT_KEY, "All Sites", core::PICTURE_ALL_SITES, false, false});
    return nodes;
}

}  // namespace ostrel::console
