// SPDX-License-Identifier: GPL-3.0-or-later
// IISSite: one web site of the local web server as the site import lists it. The names are those
// of the web server's own site list; here they are filled from the virtual hosts of the Apache and
// nginx configurations (WebServerSites.h). Plain data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::siteimport {

struct IISSite {
    std::string Name;              // the configuration file that defines the host ("example.conf")
    std::string ServerComment;     // the host's first server name, else the file's name without extension
    std::string DefaultDoc;        // the default documents, comma-separated
    std::string LogFileDirectory;  // the access log's folder, ending in "/"
    std::string LogFileMask;       // the access log's file name and "*", so rotated files match too
    bool LogEnabled = false;       // the host writes an access log to a file
    std::string LogFilePeriod;     // logrotate's period number as text ("1" daily ... "4" hourly); empty: not known
    int16_t LogFormat = 2;         // the sites file's Type for the log: 2, NCSA common or combined
    bool LogFormatKnown = false;   // the access log is in a format the monitor reads
    std::string HostHeader;        // the first server name, "localhost" when the host has none
    int16_t ServerState = 0;       // 2 started (the host is enabled), 4 stopped (only in sites-available)
    std::string Server;            // "Apache" or "nginx"

    bool operator==(const IISSite&) const = default;
};

/// ServerState values of a listed host.
inline constexpr int16_t SERVER_STARTED = 2;
inline constexpr int16_t SERVER_STOPPED = 4;

}  // namespace ostrel::siteimport
