// SPDX-License-Identifier: GPL-3.0-or-later
// WebClient: what the page builders know of the web client they build a page for. The web server
// fills one for each request from the client's session (its login) and the request itself; callers
// outside the web server (the D-Bus interface, e-mailed views) fill one of their own.
#pragma once

#include <string>

namespace ostrel::webaccess {

/** Plain data; built on the main thread for one page and read only while that page is built. */
struct WebClient {
    /// The client's slot, 1 to `WEB_CLIENT_SLOTS`; 0 when the client holds none (it has not
    /// logged on, or logins are off). Names the client's files (the log extract).
    int ClientNo = 0;
    /// True for a client of the web server: the site visibility rule applies, and the banner
    /// and the back and log-off bars are built. False for callers outside the web server, which
    /// see every site.
    bool IsWebClient = true;
    /// The request path the pages start their self-links with: "/" followed only by
    /// [A-Za-z0-9._~/-], never "//"; empty right after a login.
    std::string Path;
    /// The client accepts WML: pages that have a deck form build the deck.
    bool IsWAP = false;
    bool LoggedOn = false;
    /// The login gives access to every site.
    bool AllSites = false;
    /// The user name the client logged on with, trimmed and upper-cased.
    std::string UserName;
    /// The password the client logged on with, as posted. Never written to a page, log or mail.
    std::string Password;
};

/// The number of client slots (logged-on web clients at one time).
inline constexpr int WEB_CLIENT_SLOTS = 100;

}  // namespace ostrel::webaccess
