// SPDX-License-Identifier: GPL-3.0-or-later
// See WebServerSites.h.
#include "WebServerSites.h"

#include "LogRotation.h"

#include <cstdlib>
#include <unordered_set>

namespace ostrel::siteimport {

// Settles the folder the configurations are looked up below and joins the Apache and nginx
// readings into one list without repeats, with a rotation period for hosts that log.
std::filesystem::path webServerRoot()
{
    const char* root = std::getenv("OSTREL_WEBSERVER_ROOT");
    return root && *root ? std::filesystem::path(root) : std::filesystem::path("/");
}

void ReadIISSites(const std::filesystem::path& root, std::vector<IISSite>& sites, std::vector<std::string>* notes)
{
    WebServerScan scan;
    readApacheSites(root, scan);
    readNginxSites(root, scan);
    sites.clear();
    const LogRotation rotation(root);
    std::unordered_set<std::string> seen;
    for (IISSite& site : scan.sites) {
        // The line breaks keep the parts apart, so "ab" with "c" and "a" with "bc" give different
        // keys; the first host of a key stays.
        const std::string key =
            site.Server + '\n' + site.ServerComment + '\n' + site.LogFileDirectory + '\n' + site.LogFileMask;
        if (!seen.insert(key).second)
            continue;
        if (site.LogEnabled) {
            // No separator is added here: "/logs/" and "a.log*" give "/logs/a.log" once the star
            // is gone.
            std::string file = site.LogFileDirectory + site.LogFileMask;
            file.pop_back();  // the "*" of the rotated copies
            site.LogFilePeriod = rotation.periodOf(file);
        }
        sites.push_back(std::move(site));
    }
    if (notes)
        *notes = std::move(scan.notes);
}

}  // namespace ostrel::siteimport
