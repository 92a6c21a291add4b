// SPDX-License-Identifier: GPL-3.0-or-later
// HttpRequest: one complete request as the parser hands it to the request handling.
#pragma once

#include <string>

namespace ostrel::webaccess {

struct HttpRequest {
    /// Upper-cased ("GET", "POST", ...).
    std::string Method;
    /// The request target up to its first "?", as received (empty when the line had no target).
    std::string Path;
    /// The request target after its first "?", as received.
    std::string Query;
    /// The rest of the request line after the target ("HTTP/1.0").
    std::string Protocol;
    /// An Accept header named WML ("wap.wml", exact case).
    bool IsWAP = false;
    /// The value of the session cookie, when the request carried one.
    std::string SessionToken;
    /// The posted data, exactly `Content-Length` bytes; empty for a GET.
    std::string Body;
};

/// The cookie that carries a logged-on client's session token.
inline constexpr const char* SESSION_COOKIE = "OstrelSession";

}  // namespace ostrel::webaccess
