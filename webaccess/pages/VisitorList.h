// SPDX-License-Identifier: GPL-3.0-or-later
// The open visits as plain text rather than a page: one TAB-separated line per visitor (the web
// access's "LIST" and the D-Bus interface), and the log extract, a text file in the data folder's
// "Temp" folder with one visitor's raw log lines, which the main window's "view log" command
// opens. Reads the site table and the open visits; writes only the extract file.
#pragma once

#include "PageContext.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel::webaccess {

/**
 * One line per open visit of a site, in visitor order: domain, visitor number, host name, page,
 * start and last time ("hh:mm:ss"), browser and referrer, each followed by TAB, the line by LF.
 * Control characters inside a field become blanks, so a field never adds a field or a line. An
 * empty domain gives the sites one after another; a domain of no site (for a web client: of no
 * site it may see) gives "The Domain: <domain> is not being monitored by <AppTitle>". A client
 * (a web client's slot) limits the sites to those it may see; without one nothing is limited.
 */
std::string GetVisitorsList(const PageContext& context, std::string_view domain, const WebClient* client = nullptr);

/// Limits of one log extract: it is built on the UI thread, and a log of gigabytes must not hold
/// the monitor up nor fill the disk.
inline constexpr int64_t EXTRACT_MAX_BYTES_READ = int64_t(64) << 20;
inline constexpr int EXTRACT_MAX_LINES = 10'000;
/// The extract starts this many bytes before the position at which the visitor was created, to
/// take in the line that created it.
inline constexpr int64_t EXTRACT_LOOK_BACK = 500;

/**
 * Writes "<dataFolder>/Temp/tmplog<clientNo>.txt" (mode 0600, an older one replaced) with the
 * header lines of the visitor with `visitorKey` ("site:address") and every line of its site's
 * current log file, from a little before the visitor's first line, that holds the address.
 * Returns the file's full name; an empty text when the key names no open visit (no file is
 * written then) or the log or the extract cannot be read or written (reported under
 * "Interface.ExtractLogEntriesToFile" when `errors` is given).
 */
std::string ExtractLogEntriesToFile(const core::SiteTable& sites, const core::CurrentVisitors& visitors,
    const std::filesystem::path& dataFolder, std::string_view visitorKey, int32_t clientNo = 0,
    core::ErrorReporter* errors = nullptr);

}  // namespace ostrel::webaccess
