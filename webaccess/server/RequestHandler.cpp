// SPDX-License-Identifier: GPL-3.0-or-later
// Login, access log, dispatch and replies of a page request; see RequestHandler.h.
#include "RequestHandler.h"

#include "platform/PosixFile.h"
#include "values/FixedText.h"
#include "values/VbConversions.h"
#include "webaccess/WebAccessLog.h"
#include "webaccess/server/ImageFiles.h"
#include "webaccess/server/RequestCommand.h"
#include "webaccess/server/UrlDecode.h"

#include <sodium.h>

#include <cstring>
#include <exception>

namespace ostrel::webaccess {
namespace {

// Turns a parsed request into the full bytes of a reply. HandleRequest serves pictures first, then
// gathers the client's state in a Login: the session found by token, changed by the settings and
// by checkLogin, which tests credentials and opens or ends slots. pageFor then picks the page from
// the command word, and reply frames it. The Login travels by reference through these steps
// because its cookie line, set in several of them, must be read last. Sessions outlive the request
// in m_sessions; a Login does not.
constexpr const char* CRLF = "\r\n";
// The WML 1.1 prolog: the XML declaration, a CR, and the document type the WAP Forum published.
constexpr const char* WML_PROLOG = "<?xml version=\"1.0\"?>\r"
                                   "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
                                   "\"http://www.wapforum.org/DTD/wml_1.1.xml\">";

/// A reply: the status line and head lines, the two framing lines, an empty line and the body.
std::string reply(std::string_view status, std::initializer_list<std::string_view> head, std::string_view body)
{
    std::string bytes;
    bytes.reserve(body.size() + 200);
    bytes.append(status).append(CRLF);
    // Callers pass an empty string for a head line that does not apply, such as the cookie when
    // nothing changed. Written out, it would end the head too early.
    for (std::string_view line : head)
        if (!line.empty())
            bytes.append(line).append(CRLF);
    // Counts the body as given, so a closing CR LF must be part of the body before this call.
    bytes.append("Content-Length: ").append(std::to_string(body.size())).append(CRLF);
    bytes.append("Connection: close").append(CRLF).append(CRLF);
    bytes.append(body);
    return bytes;
}

// An empty token gives the line that removes the cookie: Max-Age=0 makes the browser drop it at
// once. With a token no age is set, so the browser keeps it for its own session, while the
// server's time limit decides how long the login lives.
std::string sessionCookie(const std::string& token)
{
    // HttpOnly: no script reads it; SameSite=Strict: no other site's page sends it along.
    return token.empty()
        ? std::string("Set-Cookie: ") + SESSION_COOKIE + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict"
        : std::string("Set-Cookie: ") + SESSION_COOKIE + "=" + token + "; Path=/; HttpOnly; SameSite=Strict";
}

const char* statusText(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 411:
        return "Length Required";
    case 413:
        return "Request Entity Too Large";
    case 414:
        return "Request-URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Server Error";
    }
}

}  // namespace

/// The login state of one request: the session's, then what this request changes.
struct RequestHandler::Login {
    // 0 means that no session slot belongs to this request.
    int slot = 0;
    bool loggedOn = false;
    bool allSites = false;
    // There is a user name and password to test, from the held session or from the posted form.
    // Without it checkLogin lets the request pass on to the login page.
    bool credentialsGiven = false;
    bool isWAP = false;
    std::string userName;
    std::string password;
    std::string path;
    std::string cookie;  ///< a Set-Cookie line for the reply, or empty

    // Filled by position, so the order here must match the members of WebClient.
    WebClient client() const { return {slot, true, path, isWAP, loggedOn, allSites, userName, password}; }
};

// Decides whether the request's own path may be used in the pages. "//" is turned down because a
// browser reads "//name" as another host, and the character list leaves out quotes, angle brackets
// and "%", so "/a%20b" becomes "/" while "/stats/" stays.
std::string SelfLinkPath(std::string_view requestPath)
{
    const bool plain = !requestPath.empty() && requestPath.front() == '/' &&
        requestPath.find("//") == std::string_view::npos &&
        requestPath.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._~/-") ==
            std::string_view::npos;
    return plain ? std::string(requestPath) : std::string("/");
}

// Hashing brings both texts to one length, which sodium_memcmp needs; its running time does not
// depend on where the hashes first differ.
bool SameSecret(std::string_view a, std::string_view b)
{
    unsigned char hashA[crypto_generichash_BYTES];
    unsigned char hashB[crypto_generichash_BYTES];
    crypto_generichash(hashA, sizeof hashA, reinterpret_cast<const unsigned char*>(a.data()), a.size(), nullptr, 0);
    crypto_generichash(hashB, sizeof hashB, reinterpret_cast<const unsigned char*>(b.data()), b.size(), nullptr, 0);
    return sodium_memcmp(hashA, hashB, sizeof hashA) == 0;
}

std::string RequestHandler::RefusalReply(int status)
{
    const std::string text = std::to_string(status) + " " + statusText(status);
    return reply("HTTP/1.0 " + text, {"Content-Type: text/plain"}, text + CRLF);
}

// Gives nothing when web access is off, so there is no reply to send.
std::optional<std::string> RequestHandler::HandleRequest(const HttpRequest& request, const Peer& peer)
{
    const core::GlobalSettings& settings = m_parts.settings;
    if (!settings.WebAccess)
        return std::nullopt;
    // The upper-cased path serves the comparisons here. A picture gets the path in its received
    // case, since the folder search tries the exact name first.
    const std::string path = values::toUpper(values::trim(request.Path));
    const size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : values::toLower(path.substr(dot + 1));
    if (extension == "gif" || extension == "jpg" || extension == "bmp")
        return pictureReply(std::string(values::trim(request.Path)));

    try {
        const values::Date now = m_parts.clock.now();
        Login login;
        login.path = SelfLinkPath(request.Path);
        login.isWAP = request.IsWAP;
        // find also ends a session that has lapsed, so its token then counts as unknown below.
        if (!request.SessionToken.empty())
            login.slot = m_sessions.find(request.SessionToken, now);
        if (login.slot > 0) {
            ClientSession& session = m_sessions.slot(login.slot);
            // Restarts the time limit that find measures on the next request.
            session.LastRequest = now;
            // Once a session has shown itself as WAP it stays so, even if a later request lacks
            // the Accept header.
            session.IsWAP = session.IsWAP || request.IsWAP;
            login.isWAP = session.IsWAP;
            login.loggedOn = session.LoggedOn;
            login.allSites = session.AllSites;
            login.userName = session.UserName;
            login.password = session.Password;
            // Lets checkLogin test the stored name and password again when loggedOn is taken back
            // below.
            login.credentialsGiven = true;
        } else if (!request.SessionToken.empty()) {
            login.cookie = sessionCookie({});  // a token we do not hold: the browser forgets it
        }
        // The bare address of the server always tests the login again.
        if (request.Query.empty() && path == "/")
            login.loggedOn = false;
        // Placed after the test for the bare address so that it overrules it: without access
        // control the client counts as logged on to all sites.
        if (!settings.WebAccessControl) {
            login.loggedOn = true;
            login.allSites = true;
        }
        if (auto refused = checkLogin(login, peer, request))
            return refused;

        const RequestCommand command = ParseRequestCommand(request.Query);
        // Written before pageFor, because LOGOFF clears the user name. A request that checkLogin
        // answered itself does not get this far.
        if (settings.WebAccessLog)
            writeAccessLog(peer, request, login.userName);
        // May change login, so the cookie line and isWAP are read from it after this call.
        Page page = pageFor(login, command.Word, command.Value);
        page.body += CRLF;
        // The list carries log text as it was logged: a browser must never read it as a page.
        if (page.plainText)
            return reply("HTTP/1.0 200 OK",
                {"Content-Type: text/plain", "X-Content-Type-Options: nosniff", login.cookie}, page.body);
        if (login.isWAP)
            return reply("HTTP/1.0 200 OK", {"Content-Type: text/vnd.wap.wml", "Cache-Control: no-cache", login.cookie},
                std::string(WML_PROLOG) + CRLF + page.body);
        return reply("HTTP/1.0 200 OK", {"Content-Type: text/html", login.cookie}, page.body);
    } catch (const std::exception& error) {
        // A page that cannot be built is answered and the connection closed, never left hanging.
        m_parts.errors.ReportError(
            "frmWebServer.HandleRequest", false, values::Error{values::ERR_INTERNAL, error.what()});
        return reply("HTTP/1.0 500 Server Error", {}, std::string("Server Error: Internal error") + CRLF);
    }
}

// Returns a reply when the request ends here, on wrong credentials or with no slot to be had.
// Nothing means carry on, which includes a client without credentials: pageFor shows that one the
// login form.
std::optional<std::string> RequestHandler::checkLogin(Login& login, const Peer& peer, const HttpRequest& request)
{
    const core::GlobalSettings& settings = m_parts.settings;
    // Posted credentials always make a fresh login, whatever the session held.
    if (request.Method != "GET") {
        // A body without this field leaves the session's login as it was. The name is trimmed and
        // upper-cased here and in the settings, so its case does not matter; the password is
        // compared as posted.
        if (auto posted = FormField(request.Body, "UserName")) {
            login.userName = values::toUpper(values::trim(*posted));
            login.password = FormField(request.Body, "Password").value_or(std::string());
            login.credentialsGiven = true;
            login.loggedOn = false;
        }
    }
    if (login.loggedOn || !login.credentialsGiven)
        return std::nullopt;

    login.path.clear();
    const std::string globalUser = values::toUpper(values::trim(settings.WebUsername));
    // An unset user name matches nobody, so a blank posted name cannot log on through an account
    // that was not set up. If the name fits but the password does not, the site accounts are still
    // tried.
    if (!globalUser.empty() && globalUser == login.userName && SameSecret(settings.WebPassword, login.password)) {
        login.loggedOn = true;
        login.allSites = true;
    } else {
        // The first site that is not deleted and matches both name and password settles the login.
        // Several sites may share a name with different passwords, as the search goes on after a
        // mismatch.
        for (const core::SiteRecord& site : m_parts.sites.Sites) {
            const std::string siteUser = values::toUpper(values::trim(site.WebUserName));
            if (!site.Deleted && !siteUser.empty() && siteUser == login.userName &&
                SameSecret(site.WebPassword, login.password)) {
                login.loggedOn = true;
                login.allSites = false;  // a site account sees its own sites only
                break;
            }
        }
    }
    if (!login.loggedOn) {
        // A failed login costs the client the session it came with, and the browser is told to
        // drop the token. Without a slot, a removal line set earlier for an unknown token stays in
        // place.
        if (login.slot > 0) {
            m_sessions.end(login.slot);
            login.cookie = sessionCookie({});
        }
        // Cleared before client() below, so the page is built for a client without a slot or
        // rights to all sites.
        login.slot = 0;
        login.allSites = false;
        const std::string page = m_parts.pages.InvalidLogin(login.client());
        return reply("HTTP/1.0 200 OK",
            {login.isWAP ? "Content-Type: text/vnd.wap.wml" : "Content-Type: text/html",
                login.isWAP ? "Cache-Control: no-cache" : "", login.cookie},
            (login.isWAP ? std::string(WML_PROLOG) + CRLF : std::string()) + page + CRLF);
    }

    // Every login gets a new token, so a token planted before it is worth nothing after it.
    const values::Date now = m_parts.clock.now();
    // Ends the old slot and takes a new one. This also runs when the bare address is requested
    // with a live session: the stored credentials are tested again and the browser gets a
    // different token.
    login.slot = m_sessions.open(login.slot, now);
    // Every slot is held by a recently used session, so the login is refused although the
    // credentials were right.
    if (login.slot == 0)
        return RefusalReply(503);
    // open provides the token and the time; the login itself has to be stored here for the next
    // request to find it.
    ClientSession& session = m_sessions.slot(login.slot);
    session.LoggedOn = true;
    session.AllSites = login.allSites;
    session.IsWAP = login.isWAP;
    session.UserName = login.userName;
    session.Password = login.password;
    login.cookie = sessionCookie(session.Token);

    // Needs the setting, a recipient and a mail function; if one is missing the login goes on
    // without a message.
    if (settings.WebAccessEmail && !values::trim(settings.EmailSendTo).empty() && m_parts.sendMail) {
        const std::string text = m_parts.appTitle + " Web Access User Login:" + CRLF + values::GeneralDate(now) + " " +
            values::replaceControlChars(peer.address) + " " + std::to_string(peer.port) + " " +
            values::replaceControlChars(login.userName);
        m_parts.sendMail(settings.EmailSendTo, text);
    }
    return std::nullopt;
}

// The tests run from the narrowest right to the widest: a client that is not logged on gets the
// login form whatever word it sent.
RequestHandler::Page RequestHandler::pageFor(Login& login, const std::string& word, const std::string& value)
{
    PageSource& pages = m_parts.pages;
    if (!login.loggedOn)
        return {pages.LoginTable(login.client())};
    if (login.isWAP && !m_parts.settings.WAPAccess)
        return {pages.SitesTable(login.client())};
    if (word == "LOGOFF") {
        // With access control off a client may be logged on without a slot, and then there is
        // nothing to end.
        if (login.slot > 0)
            m_sessions.end(login.slot);
        // Starts from a blank login so that the reply carries no trace of the user. The WAP flag
        // is kept because it still decides the reply's format. The values follow the order of
        // Login's fields, so a field added there must be added here.
        login = Login{0, false, false, false, login.isWAP, {}, {}, {}, sessionCookie({})};
        return {pages.LoggedOff(login.client())};
    }
    const WebClient client = login.client();
    // clang-format off
    if (word == "SITE" || word == "TABLE" || word == "SITETABLE") return {pages.VisitorsTable(client, value)};
    // The second value sets plainText, which makes HandleRequest send the list as text/plain.
    if (word == "LIST")        return {pages.GetVisitorsList(client, value), true};
    if (word == "VISITOR")     return {pages.VisitorDetailsTable(client, value)};
    if (word == "PREVIOUS")    return {pages.PreviousVisitsTable(client, value)};
    if (word == "ALERTS")      return {pages.AlertsTypeList(client, value)};
    if (word == "ALERTSTABLE") return {pages.AlertsTable(client, value, 0)};
    if (word == "SPIDERS")     return {pages.SpidersTable(client, value)};
    if (word == "EXCEPT")      return {pages.ExceptionsTable(client, value)};
    if (word == "REFER")       return {pages.ReferrersTable(client, value, 0)};
    // clang-format on
    return {pages.SitesTable(client)};  // no query, "SITES", "/", "\" and any other word
}

std::string RequestHandler::pictureReply(const std::string& path)
{
    // A path that leads outside the folder gets the same 404 as a missing file.
    const auto file = ResolveImageFile(m_parts.programFolder / "Images", path);
    if (!file)
        return reply("HTTP/1.0 404 File not found", {}, std::string("File not found") + CRLF);
    // Can still fail after a successful lookup, for example when the file is removed in between;
    // that gives a 500.
    auto bytes = ReadImageFile(*file);
    if (!bytes)
        return reply("HTTP/1.0 500 Server Error", {}, "Server Error: " + bytes.error().message + CRLF);
    // The picture goes out byte for byte: nothing is added behind it.
    return reply("HTTP/1.0 200 OK", {"Content-Type: " + ImageType(path)}, bytes.value());
}

// A failed write does not affect the page: it is remembered in m_accessLogFailing and the request
// goes on.
void RequestHandler::writeAccessLog(const Peer& peer, const HttpRequest& request, const std::string& userName)
{
    // Control characters are replaced in the texts the client supplies, so a line break in one
    // cannot start a second log entry.
    const std::string line = values::GeneralDate(m_parts.clock.now()) + " " +
        values::replaceControlChars(peer.address) + " " + std::to_string(peer.port) + " " +
        values::replaceControlChars(request.Query) + " " + values::replaceControlChars(userName) + CRLF;
    const std::filesystem::path file = std::filesystem::path(m_parts.settings.DDFPath) / "webaccess.log";
    // Appending the whole line in one write keeps it in one piece in the file. The result is 0 or
    // an errno value for strerror.
    const int error = platform::appendInOneWrite(file, line, 0644);
    // One program-log line when the access log starts failing and one when it works again.
    if (error != 0 && !m_accessLogFailing)
        m_parts.log.WriteProgramLog("webaccess.log could not be written (" + std::string(std::strerror(error)) +
            "); page requests are not logged until it can");
    else if (error == 0 && m_accessLogFailing)
        m_parts.log.WriteProgramLog("webaccess.log is written again");
    // Updated after both tests, which compare this write with the one before. Fail, fail, success
    // gives one program-log line at the first failure and one at the success.
    m_accessLogFailing = error != 0;
}

}  // namespace ostrel::webaccess
