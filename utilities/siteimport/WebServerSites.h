// SPDX-License-Identifier: GPL-3.0-or-later
// The site list of the local web servers: the virtual hosts of the Apache configuration
// (/etc/apache2 or /etc/httpd) and of the nginx configuration (/etc/nginx), each with its server
// names, default documents, access log and whether it is enabled. The configurations are read as
// text from the main file through its includes; hosts of files in sites-available that no include
// reaches are listed as not enabled; logrotate's configuration gives how often each log is
// rotated. Reading never fails: what cannot be read is passed over.
#pragma once

#include "IISSite.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::siteimport {

/// The folder the web servers' configuration paths are looked up below: "/" on a real machine.
/// OSTREL_WEBSERVER_ROOT names another one (a copy of a server's /etc, or test fixtures).
std::filesystem::path webServerRoot();

/// What one reading found: the sites, and why files or hosts were passed over.
struct WebServerScan {
    std::vector<IISSite> sites;
    std::vector<std::string> notes;
};

/// Empties and refills `sites` with the hosts of every configuration found below `root`, Apache
/// first, in the order the configurations list them. A host listed twice with the same first
/// name and the same access log (the port 80 and 443 blocks of one site) is listed once.
void ReadIISSites(
    const std::filesystem::path& root, std::vector<IISSite>& sites, std::vector<std::string>* notes = nullptr);

/// The readers of the two servers; each appends what it finds.
void readApacheSites(const std::filesystem::path& root, WebServerScan& scan);
void readNginxSites(const std::filesystem::path& root, WebServerScan& scan);

}  // namespace ostrel::siteimport
