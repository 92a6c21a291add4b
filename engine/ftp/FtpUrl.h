// SPDX-License-Identifier: GPL-3.0-or-later
// FtpUrl: the libcurl address of a site's FTP server and folder settings, shared by the log
// retrieval (frmFTP) and the new-site wizard's FTP test. Plain text work; the settings are typed
// by a user, so a server name that is no host is refused rather than passed on.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace ostrel::engine {

/// True when the text holds a control character (no FTP command may carry one).
bool ftpHasControl(std::string_view text);

/// "ftp://host[:port]" of the FTPDomain setting ("host", "host:port", "[v6]:port", an IPv6
/// address alone, or any of these after "ftp://"); empty when it is not a server name.
std::string ftpServerUrl(std::string_view domain);

/// The URL path of a remote folder setting: each part percent-encoded; a leading "/" is the
/// server's root (RFC 1738 3.2.2: an encoded "/" names the root, a plain one the login folder).
std::string ftpFolderPath(CURL* easy, std::string_view folder);

}  // namespace ostrel::engine
