// SPDX-License-Identifier: GPL-3.0-or-later
// RequestHandler: what the web server answers to one complete request (HandleRequest): pictures
// of the Images folder without a login; every other request passes the login, is written to
// webaccess.log and is answered by the page its command word names, with an HTML or WML head.
// Plain C++ with no socket: the reply comes back as bytes and the server sends it and closes.
// Every reply carries Content-Length and Connection: close.
#pragma once

#include "webaccess/PageSource.h"
#include "webaccess/server/ClientSessions.h"
#include "webaccess/server/HttpRequest.h"

#include "core/ErrorReporter.h"
#include "core/ProgramLog.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"
#include "platform/Clock.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::webaccess {

/// What the request handling reads and uses, owned by the wiring class.
struct RequestHandlerParts {
    const core::GlobalSettings& settings;
    const core::SiteTable& sites;
    PageSource& pages;
    const platform::Clock& clock;
    core::ProgramLog& log;
    core::ErrorReporter& errors;
    std::filesystem::path programFolder;
    std::string appTitle;
    /// The login notice: a plain-text mail to these addresses through the notification sender.
    std::function<void(std::string_view to, std::string_view text)> sendMail;
};

/// The remote end of a connection.
struct Peer {
    std::string address;
    uint16_t port = 0;
};

/** UI thread. Owns the client sessions. */
class RequestHandler {
public:
    explicit RequestHandler(RequestHandlerParts parts) : m_parts(std::move(parts)) {}

    /// The reply to a complete request, or nothing when web access is off (close, no reply).
    std::optional<std::string> HandleRequest(const HttpRequest& request, const Peer& peer);

    /// The reply to a request the parser refused (400, 411, 413, 414, 431) or that cannot be
    /// served now (503).
    static std::string RefusalReply(int status);

    ClientSessions& sessions() { return m_sessions; }

private:
    struct Login;
    std::string pictureReply(const std::string& path);
    std::optional<std::string> checkLogin(Login& login, const Peer& peer, const HttpRequest& request);
    /// A page of the dispatch, or the visitor list, which is plain text and never HTML.
    struct Page {
        std::string body;
        bool plainText = false;
    };
    Page pageFor(Login& login, const std::string& word, const std::string& value);
    void writeAccessLog(const Peer& peer, const HttpRequest& request, const std::string& userName);

    RequestHandlerParts m_parts;
    ClientSessions m_sessions;
    bool m_accessLogFailing = false;
};

/// The path the pages start their self-links with: the request path when it is "/" followed
/// only by [A-Za-z0-9._~/-] with no "//", else "/".
std::string SelfLinkPath(std::string_view requestPath);

/// Compares two secrets in time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace ostrel::webaccess
