// SPDX-License-Identifier: GPL-3.0-or-later
// The request handling: dispatch, reply heads, logins and sessions, the access log, the login
// notice and the pictures of the Images folder. Expected bytes are written from the reply heads
// the web access answers with, never taken from the program's output.
#include "RecordingPageSource.h"
#include "tests/support/TempDir.h"

#include "core/ErrorReporter.h"
#include "core/ProgramLog.h"
#include "core/fakes/RecordingConsole.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingPrompter.h"
#include "webaccess/server/ImageFiles.h"
#include "webaccess/server/RequestHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace ostrel;
using namespace ostrel::webaccess;

namespace {

// Builds the whole expected reply for a page. The CR LF added after the page counts in
// Content-Length, so a page of 3 bytes announces 5. Extra must be complete header lines, each with
// its own CR LF, because it is placed unchanged between Content-Type and Content-Length.
std::string html(const std::string& page, const std::string& extra = {})
{
    const std::string body = page + "\r\n";
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n" + extra + "Content-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
}

// Cuts the token out between the cookie name and the next semicolon. A reply that clears the
// cookie gives an empty string and one that sets none gives "(none)", so neither can pass for a
// token of 32 characters.
std::string cookieOf(const std::string& reply)
{
    const std::string mark = "Set-Cookie: OstrelSession=";
    const size_t at = reply.find(mark);
    if (at == std::string::npos)
        return "(none)";
    const size_t end = reply.find(';', at);
    return reply.substr(at + mark.size(), end - at - mark.size());
}

// Drives one handler directly, without a socket: get or post builds a request, answer hands it
// over and returns the reply bytes. The tests change settings, clock and pages after the handler
// is built and expect the next request to follow the change. GoogleTest builds a new fixture for
// each test, so sessions, mails and files do not carry over.
class RequestHandlerTest : public ::testing::Test {
protected:
    RequestHandlerTest()
        : log(folder.path(), clock), errors(
                                         log, prompter, console, [] { return false; }, "Ostrel"),
          handler({settings, sites, pages, clock, log, errors, folder.path(), "Ostrel",
              [this](std::string_view to, std::string_view text) {
                  // Notices are collected as "recipient|text" instead of being sent, so a test can
                  // compare both in one string.
                  mails.push_back(std::string(to) + "|" + std::string(text));
              }})
    {
        settings.DDFPath = folder.folder();
        settings.WebAccess = true;
        core::SiteRecord shop;
        shop.Name = "Shop";
        shop.Domain = "shop.example";
        shop.WebAccess = true;
        // The blanks and the capital are deliberate: logging in as bob must still match, and pages
        // then show the name as BOB.
        shop.WebUserName = " Bob ";
        // Holds +, &, % and a blank, the characters a form has to encode; posted, it reads
        // a%2Bb%26c%25d+e.
        shop.WebPassword = "a+b&c%d e";
        sites.Sites.push_back(shop);
    }

    // Splits the target at its first question mark and decodes nothing, so escapes such as %2e
    // reach the handler as written. Without a question mark the whole target is the path and the
    // query stays empty.
    HttpRequest get(const std::string& target, const std::string& token = {})
    {
        HttpRequest request;
        request.Method = "GET";
        const size_t question = target.find('?');
        request.Path = target.substr(0, question);
        if (question != std::string::npos)
            request.Query = target.substr(question + 1);
        request.Protocol = "HTTP/1.0";
        request.SessionToken = token;
        return request;
    }

    // The form goes into the body undecoded, and the query stays empty, so the handler has to find
    // the login in the body alone.
    HttpRequest post(const std::string& form, const std::string& token = {})
    {
        HttpRequest request = get("/");
        request.Method = "POST";
        request.Body = form;
        request.SessionToken = token;
        return request;
    }

    // Turns an absent reply into a text of its own, so that closing without an answer can be
    // compared like any other result.
    std::string answer(const HttpRequest& request)
    {
        auto reply = handler.HandleRequest(request, peer);
        return reply ? *reply : std::string("(no reply)");
    }

    // Members are built in the order they are declared: log needs folder and clock, errors needs
    // log, prompter and console, and handler needs nearly all of them. Keep handler after what it
    // is given when adding members.
    test::TempDir folder;
    // The time stands still until a test moves it. The 30 seconds matter to the lapse test, which
    // counts minute boundaries rather than elapsed time.
    platform::FakeClock clock{*values::Date::fromParts(2026, 12, 18, 10, 0, 30)};
    core::ProgramLog log;
    platform::RecordingPrompter prompter;
    core::RecordingConsole console;
    core::ErrorReporter errors;
    core::GlobalSettings settings;
    core::SiteTable sites;
    RecordingPageSource pages;
    std::vector<std::string> mails;
    RequestHandler handler;
    // All requests share this address and port, so only the token can tell two clients apart.
    Peer peer{"10.0.0.5", 1031};
};

}  // namespace

TEST_F(RequestHandlerTest, CommandWordsChooseTheirPageWithoutLogin)
{
    struct Case {
        const char* target;
        const char* page;
    };
    // An empty or unknown word falls back to the sites table, and words match in either case. The
    // text after the bar is the value handed to the page, with alertno still inside it. The path
    // is passed on for the page to use, as with /web/ostrel, but one with markup characters or a
    // leading double slash, which a browser would take for another host, is replaced by a single
    // slash.
    const Case cases[] = {
        {"/", "SitesTable(0,html,on,all,,/|)"},
        {"/?SITES", "SitesTable(0,html,on,all,,/|)"},
        {"/?nonsense", "SitesTable(0,html,on,all,,/|)"},
        {"/?/", "SitesTable(0,html,on,all,,/|)"},
        {"/?SITETABLE&site=my_shop", "VisitorsTable(0,html,on,all,,/|my shop)"},
        {"/?site&site=x", "VisitorsTable(0,html,on,all,,/|x)"},
        {"/?TABLE&site=ALL", "VisitorsTable(0,html,on,all,,/|ALL)"},
        {"/?VISITOR&domain=a.com:1.2.3.4!2", "VisitorDetailsTable(0,html,on,all,,/|a.com:1.2.3.4!2)"},
        {"/?PREVIOUS&domain=a.com:1.2.3.4", "PreviousVisitsTable(0,html,on,all,,/|a.com:1.2.3.4)"},
        {"/?ALERTS&site=x", "AlertsTypeList(0,html,on,all,,/|x)"},
        {"/?ALERTSTABLE&site=x&alertno=2", "AlertsTable(0,html,on,all,,/|x&alertno=2#0)"},
        {"/?SPIDERS&site=x", "SpidersTable(0,html,on,all,,/|x)"},
        {"/?EXCEPT&site=x", "ExceptionsTable(0,html,on,all,,/|x)"},
        {"/?refer&domain=my_shop", "ReferrersTable(0,html,on,all,,/|my shop#0)"},
        {"/web/ostrel?SITES", "SitesTable(0,html,on,all,,/web/ostrel|)"},
        {"/x\"><script>?SITES", "SitesTable(0,html,on,all,,/|)"},
        {"//evil.example/?SITES", "SitesTable(0,html,on,all,,/|)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(answer(get(c.target)), html(c.page)) << c.target;
}

// 2026-12-18, issue 38: the visitor list holds logged text and is never answered as a page.
TEST_F(RequestHandlerTest, VisitorListIsPlainTextThatNoBrowserSniffs)
{
    for (bool wap : {false, true}) {
        HttpRequest request = get("/?LIST&domain=x");
        request.IsWAP = wap;
        // With this off, a WAP request would get the sites deck instead of the list.
        settings.WAPAccess = true;
        const std::string body = "GetVisitorsList(0," + std::string(wap ? "wap" : "html") + ",on,all,,/|x)\r\n";
        EXPECT_EQ(answer(request),
            "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nX-Content-Type-Options: nosniff\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body)
            << wap;
    }
    // From here the same query needs a login, and the reply must go back to the HTML head.
    settings.WebAccessControl = true;
    settings.WebUsername = "admin";
    settings.WebPassword = "pw";
    EXPECT_EQ(answer(get("/?LIST&domain=x")), html("LoginTable(0,html,off,own,,/|)")) << "the login form stays a page";
}

TEST_F(RequestHandlerTest, WapClientGetsTheWmlHeadAndTheSitesDeckWhenWapIsOff)
{
    HttpRequest request = get("/?ALERTS&site=x");
    request.IsWAP = true;
    // The request asks for ALERTS, yet the sites page is expected as long as WAP access is off.
    const std::string deck = "SitesTable(0,wap,on,all,,/|)";
    // The prolog counts in Content-Length along with the deck. Its first line ends in a lone CR,
    // which the comparison expects byte for byte.
    const std::string body = "<?xml version=\"1.0\"?>\r<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
                             "\"http://www.wapforum.org/DTD/wml_1.1.xml\">\r\n" +
        deck + "\r\n";
    settings.WAPAccess = false;
    EXPECT_EQ(answer(request),
        "HTTP/1.0 200 OK\r\nContent-Type: text/vnd.wap.wml\r\nCache-Control: no-cache\r\n"
        "Content-Length: " +
            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    settings.WAPAccess = true;
    EXPECT_NE(answer(request).find("AlertsTypeList(0,wap"), std::string::npos);
}

TEST_F(RequestHandlerTest, WebAccessOffClosesWithoutReply)
{
    settings.WebAccess = false;
    EXPECT_EQ(answer(get("/?SITES")), "(no reply)");
}

TEST_F(RequestHandlerTest, PageThatFailsIsAnsweredWith500)
{
    // Makes the page source throw on the next page. The client gets only the general error text,
    // while the message of the exception goes to the program log.
    pages.throwNext = true;
    const std::string body = "Server Error: Internal error\r\n";
    EXPECT_EQ(answer(get("/?SITES")),
        "HTTP/1.0 500 Server Error\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body);
    EXPECT_NE(test::TempDir::read(log.filePath()).find("page failed"), std::string::npos);
}

TEST_F(RequestHandlerTest, LoginIsKeptByItsCookieOnly)
{
    settings.WebAccessControl = true;
    EXPECT_EQ(answer(get("/?SITES")), html("LoginTable(0,html,off,own,,/|)"));

    const std::string loggedIn = answer(post("UserName=bob&Password=a%2Bb%26c%25d+e&B1=Submit"));
    const std::string token = cookieOf(loggedIn);
    // An assertion rather than an expectation, since the replies expected below are built from
    // this token.
    ASSERT_EQ(token.size(), 32u) << loggedIn;
    EXPECT_EQ(loggedIn,
        html("SitesTable(1,html,on,own,BOB,|)",
            "Set-Cookie: OstrelSession=" + token + "; Path=/; HttpOnly; SameSite=Strict\r\n"));

    // A request with a valid token gets its page without a new Set-Cookie line, which the full
    // comparison confirms.
    EXPECT_EQ(
        answer(get("/?SITETABLE&site=shop.example", token)), html("VisitorsTable(1,html,on,own,BOB,/|shop.example)"));
    EXPECT_EQ(answer(get("/?SITES")), html("LoginTable(0,html,off,own,,/|)"));  // same address, no cookie
    // The bare address tests the stored login again, which gives a new token.
    const std::string again = answer(get("/", token));
    EXPECT_NE(again.find("SitesTable(1,html,on,own,BOB,|)"), std::string::npos);
    EXPECT_NE(cookieOf(again), token);
    // find returns 0 for a token without a session, so the old cookie stops working once the new
    // one is issued.
    EXPECT_EQ(handler.sessions().find(token, clock.now()), 0);
}

TEST_F(RequestHandlerTest, TokenSetBeforeLoginIsNotKept)
{
    settings.WebAccessControl = true;
    // Has the length of a real token, so it cannot be turned down for its form alone; the login
    // must still issue a token of its own.
    const std::string planted = "0123456789abcdef0123456789abcdef";
    const std::string reply = answer(post("UserName=Bob&Password=a%2Bb%26c%25d+e", planted));
    EXPECT_NE(cookieOf(reply), planted);
    EXPECT_EQ(cookieOf(reply).size(), 32u);
    EXPECT_EQ(handler.sessions().find(planted, clock.now()), 0);
    // A token that belongs to no session gets the login page and is also cleared in the browser. A
    // request that sends no token gets the same page without a Set-Cookie line.
    EXPECT_EQ(answer(get("/?SITES", planted)),
        html("LoginTable(0,html,off,own,,/|)",
            "Set-Cookie: OstrelSession=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict\r\n"));
}

TEST_F(RequestHandlerTest, PasswordsAreComparedExactlyAndNamesLoosely)
{
    settings.WebAccessControl = true;
    settings.WebUsername = "admin";
    settings.WebPassword = "Secret";
    struct Case {
        const char* form;
        const char* page;
    };
    // Names are trimmed and upper-cased, so +ADMIN+ matches admin, while one letter of different
    // case spoils a password. The global account sees all sites, a site account its own. Empty
    // fields are a failed login, but field names in the wrong case are no login at all and give
    // the plain form.
    const Case cases[] = {
        {"UserName=+ADMIN+&Password=Secret", "SitesTable(1,html,on,all,ADMIN,|)"},
        {"UserName=admin&Password=secret", "InvalidLogin(0,html,off,own,ADMIN,|)"},
        {"UserName=bob&Password=A%2Bb%26c%25d+e", "InvalidLogin(0,html,off,own,BOB,|)"},
        {"UserName=bob&Password=a%2Bb%26c%25d+e", "SitesTable(1,html,on,own,BOB,|)"},
        {"UserName=&Password=", "InvalidLogin(0,html,off,own,,|)"},
        {"username=bob&password=a%2Bb%26c%25d+e", "LoginTable(0,html,off,own,,/|)"},
    };
    for (const Case& c : cases) {
        const std::string reply = answer(post(c.form));
        EXPECT_NE(reply.find(c.page), std::string::npos) << c.form << "\n" << reply;
        // Logging off frees the slot, so the next successful case is again shown as client 1.
        if (const std::string token = cookieOf(reply); token.size() == 32)
            (void)answer(get("/?LOGOFF", token));
    }
    // With no global user name set, an empty name must not match it, even with the right password.
    settings.WebUsername.clear();
    EXPECT_NE(answer(post("UserName=&Password=Secret")).find("InvalidLogin"), std::string::npos);
}

TEST_F(RequestHandlerTest, SiteLoginNeverKeepsAllSitesOfAnEarlierLogin)
{
    settings.WebAccessControl = true;
    settings.WebUsername = "admin";
    settings.WebPassword = "Secret";
    // This token goes along with the site login below. The new login must replace the session, not
    // add to its rights: the page shows own instead of all, and the admin token is dead
    // afterwards.
    const std::string admin = cookieOf(answer(post("UserName=admin&Password=Secret")));
    // The same browser logs on with a site account on top of the global login.
    const std::string reply = answer(post("UserName=bob&Password=a%2Bb%26c%25d+e", admin));
    EXPECT_NE(reply.find("SitesTable(1,html,on,own,BOB,|)"), std::string::npos) << reply;
    EXPECT_EQ(handler.sessions().find(admin, clock.now()), 0);
}

TEST_F(RequestHandlerTest, LogOffEndsTheSession)
{
    settings.WebAccessControl = true;
    const std::string token = cookieOf(answer(post("UserName=bob&Password=a%2Bb%26c%25d+e")));
    // The cookie is cleared in the browser, and the session also ends on the server, so sending
    // the old token again only brings the login form.
    EXPECT_EQ(answer(get("/?LOGOFF", token)),
        html("LoggedOff(0,html,off,own,,|)",
            "Set-Cookie: OstrelSession=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict\r\n"));
    EXPECT_NE(answer(get("/?SITES", token)).find("LoginTable"), std::string::npos);
}

TEST_F(RequestHandlerTest, LoginLapsesAfterFiveMinuteBoundaries)
{
    // Idle time counts the full minutes passed on the clock. From 10:00:30 to 10:05:59 there are
    // five, so the login holds after 5:29; that request renews it. From 10:05:59 to 10:11:00 there
    // are six, so it lapses after only 5:01.
    settings.WebAccessControl = true;
    const std::string token = cookieOf(answer(post("UserName=bob&Password=a%2Bb%26c%25d+e")));  // 10:00:30
    clock.set(*values::Date::fromParts(2026, 12, 18, 10, 5, 59));                               // 5 boundaries
    EXPECT_NE(answer(get("/?SITES", token)).find("SitesTable(1"), std::string::npos);
    clock.set(*values::Date::fromParts(2026, 12, 18, 10, 11, 0));  // 6 boundaries after 10:05:59
    EXPECT_NE(answer(get("/?SITES", token)).find("LoginTable(0"), std::string::npos);
}

TEST_F(RequestHandlerTest, SlotsRunOutAndComeBackAfterTenIdleMinutes)
{
    settings.WebAccessControl = true;
    // A set drops duplicates, so a size equal to the number of slots shows that the tokens differ.
    std::set<std::string> tokens;
    for (int i = 0; i < WEB_CLIENT_SLOTS; ++i)
        tokens.insert(cookieOf(answer(post("UserName=bob&Password=a%2Bb%26c%25d+e"))));
    EXPECT_EQ(tokens.size(), size_t(WEB_CLIENT_SLOTS));
    const std::string full = answer(post("UserName=bob&Password=a%2Bb%26c%25d+e"));
    EXPECT_EQ(full.substr(0, full.find("\r\n")), "HTTP/1.0 503 Service Unavailable");
    // Clients that have not logged on take no slot: they still get the login page.
    EXPECT_NE(answer(get("/?SITES")).find("LoginTable"), std::string::npos);
    // 660 seconds, a minute beyond the ten, so the result does not hang on the exact boundary.
    clock.advanceSeconds(11 * 60);
    EXPECT_NE(answer(post("UserName=bob&Password=a%2Bb%26c%25d+e")).find("SitesTable(1,"), std::string::npos);
}

TEST_F(RequestHandlerTest, AccessLogHasOneLinePerServedPageAndNoSecrets)
{
    settings.WebAccessLog = true;
    settings.WebAccessControl = true;
    (void)answer(post("UserName=bob&Password=wrong"));
    (void)answer(get("/applogo.gif"));
    const std::string token = cookieOf(answer(post("UserName=bob&Password=a%2Bb%26c%25d+e")));
    (void)answer(get("/?SITES\x1b[2J\r\n", token));
    // The login line has nothing between port and name because its query is empty. In the second
    // line the escape, CR and LF have each become a blank, so a query cannot start a log line of
    // its own; two of the three blanks before BOB come from the CR LF. The picture request leaves
    // no line.
    EXPECT_EQ(test::TempDir::read(folder / "webaccess.log"),
        "2026-12-18 10:00:30 10.0.0.5 1031  BOB\r\n"
        "2026-12-18 10:00:30 10.0.0.5 1031 SITES [2J   BOB\r\n");
}

TEST_F(RequestHandlerTest, LoginNoticeIsMailedWhenAsked)
{
    settings.WebAccessControl = true;
    settings.WebAccessEmail = true;
    settings.EmailSendTo = "ops@example.org";
    (void)answer(post("UserName=bob&Password=a%2Bb%26c%25d+e"));
    // Must stop the test on failure, because mails[0] is read next.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0], "ops@example.org|Ostrel Web Access User Login:\r\n2026-12-18 10:00:30 10.0.0.5 1031 BOB");
    // a+b is how the decoded password begins, so the notice must not carry it.
    EXPECT_EQ(mails[0].find("a+b"), std::string::npos);
}

TEST_F(RequestHandlerTest, PicturesAreServedByteExactFromImagesOnly)
{
    // Access control is on and no token is sent below: pictures are served without a login.
    settings.WebAccessControl = true;
    // The length is given because the data holds a zero byte, where a plain C string would end.
    // The 16 bytes are the 15 written ones and the literal's closing zero.
    const std::string picture("GIF89a\0\r\n\x01\xff end", 16);
    folder.write("Images/Logo Big.GIF", picture);
    folder.write("Images/sub/dot.jpg", "jpeg");
    folder.write("secret.gif", "secret");
    // The link lies inside Images but leads to a file outside it, so checking the path text alone
    // would not catch it.
    std::filesystem::create_symlink(folder / "secret.gif", folder / "Images/link.gif");
    std::filesystem::create_directories(folder / "Images/dir.gif");
    // One byte over the limit, the smallest size that must be turned down.
    folder.write("Images/huge.bmp", std::string(MAX_IMAGE_BYTES + 1, 'x'));

    const std::string ok =
        "HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\nContent-Length: 16\r\nConnection: close\r\n\r\n";
    // A picture goes out without the CR LF that ends a page, hence a length of exactly 16. Names
    // match whatever their case, with the blank escaped or not.
    EXPECT_EQ(answer(get("/Logo%20Big.GIF")), ok + picture);
    EXPECT_EQ(answer(get("/logo big.gif")), ok + picture);
    EXPECT_EQ(answer(get("/SUB/DOT.JPG")),
        "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 4\r\nConnection: close\r\n\r\njpeg");
    const std::string missing =
        "HTTP/1.0 404 File not found\r\nContent-Length: 16\r\nConnection: close\r\n\r\nFile not found\r\n";
    // Climbing paths, the link, a directory, an oversized file, an absent one and a zero byte all
    // get the same 404, so the reply does not tell whether something exists there.
    for (const char* path : {"/../secret.gif", "/%2e%2e/secret.gif", "/sub/..%2F..%2Fsecret.gif", "/link.gif",
             "/dir.gif", "/huge.bmp", "/nothing.gif", "/a%00.gif", "/..\\secret.gif"})
        EXPECT_EQ(answer(get(path)), missing) << path;
}
