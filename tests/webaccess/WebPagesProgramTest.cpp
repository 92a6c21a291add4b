// SPDX-License-Identifier: GPL-3.0-or-later
// The pages as a browser meets them: the monitor started as a program with its web access on a
// loopback port, and headless Chromium (tests/servers/browser.py) logging on, off, and crawling
// pages built from hostile log lines.
#include "SmtpPeer.h"
#include "WebAccessProgram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

namespace ostrel::test {

namespace {

const std::string PASSWORD = "a+b&c%d \xC3\xA9";

bool haveChromium() { return std::filesystem::exists("/usr/lib/chromium/chromium"); }

/// browser.py's answer as JSON; an empty object when it failed (the reason is a test failure).
QJsonObject browser(const std::vector<std::string>& arguments)
{
    QProcess process;
    QStringList list{QStringLiteral(OSTREL_SERVERS "/browser.py")};
    for (const std::string& a : arguments)
        list << QString::fromStdString(a);
    process.start(QStringLiteral("/usr/bin/python3"), list);
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(120));
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    const QByteArray out = process.readAllStandardOutput();
    if (process.exitCode() != 0)
        ADD_FAILURE() << "browser.py: " << process.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(out).object();
}

/// An NCSA time stamp of now in the local zone, as the web server writes it; month names are
/// English whatever the locale.
std::string ncsaNow()
{
    static const char* const MONTHS[] = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const long zone = local.tm_gmtoff / 60;
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%02d/%s/%04d:%02d:%02d:%02d %c%02ld%02ld]", local.tm_mday,
        MONTHS[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, zone < 0 ? '-' : '+',
        std::labs(zone) / 60, std::labs(zone) % 60);
    return stamp;
}

std::string sitesFile(const MonitorFolders& folders, const std::string& extra)
{
    return "[Shop]\r\nType=2\r\nUnix=True\r\nFolder=" + (folders.root / "logs").string() +
        "/\r\nMask=access.log\r\nDomain=www.shop.example\r\nWebAccess=True\r\nWebReferrers=True\r\nFrequency=1\r\n" +
        extra;
}

/// Every file below the folder whose bytes hold the text.
std::vector<std::string> filesHolding(const std::filesystem::path& folder, const std::string& text)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && TempDir::read(entry.path()).find(text) != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

std::string json(const QJsonObject& object) { return QJsonDocument(object).toJson().toStdString(); }

}  // namespace

// 2026-12-18, issue 38: a password of "+", "&", "%", a blank and a non-ASCII letter logs on from
// a real browser, and no file, log or mail of the run holds it.
TEST(WebPagesProgram, ABrowserLogsOnWithAPasswordOfSpecialCharactersAndOff)
{
    if (!haveChromium())
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps installs it)";
    SmtpPeer mail;
    ASSERT_NE(mail.port(), 0) << mail.error();
    WebAccessProgram web;
    web.folders.root.write("logs/access.log", "");
    ASSERT_TRUE(web.start("WebAccess=True\r\nWebAccessControl=True\r\nWebAccessLog=True\r\nWebAccessEmail=True\r\n"
                          "EmailServer=" +
            mail.server() + "\r\nEmailSendTo=ops@example.org\r\n",
        sitesFile(web.folders, "WebUserName=shopper\r\nWebPassword=" + PASSWORD + "\r\n")));

    const QJsonObject good = browser({"login", web.url("/"), "Shopper", PASSWORD});
    EXPECT_TRUE(good["after"].toString().contains("Your Monitored Sites")) << json(good);
    EXPECT_TRUE(good["after"].toString().contains("www.shop.example")) << json(good);
    EXPECT_TRUE(good["reloaded"].toString().contains("Your Monitored Sites")) << "the login is kept: " << json(good);
    EXPECT_TRUE(good["dialogs"].toArray().isEmpty());

    for (const char* wrong : {"a+b&c%d", "a b&c%d \xC3\xA9", "A+B&C%D \xC3\xA9"}) {
        const QJsonObject bad = browser({"login", web.url("/"), "Shopper", wrong});
        EXPECT_TRUE(bad["after"].toString().contains("Invalid user name or password.")) << wrong << json(bad);
    }

    const QJsonObject off = browser({"logoff", web.url("/"), "Shopper", PASSWORD});
    EXPECT_TRUE(off["after"].toString().contains("You are now logged off.")) << json(off);
    EXPECT_TRUE(off["reloaded"].toString().contains("Please Enter Your User Name and Password")) << json(off);

    web.monitor.terminate();
    ASSERT_TRUE(web.monitor.waitForFinished(30'000));
    // The log-on notices went out at the end of the run: each names the user, never the password.
    ASSERT_TRUE(mail.waitFor(1));
    for (const ReceivedMail& message : mail.received()) {
        EXPECT_NE(message.raw.find("Web Access User Login"), std::string::npos) << message.raw;
        EXPECT_EQ(message.raw.find("a+b&c"), std::string::npos) << message.raw;
        EXPECT_EQ(message.raw.find("a+b&amp;c"), std::string::npos) << message.raw;
    }
    for (const std::string& form : {PASSWORD, std::string("a%2Bb%26c%25d"), std::string("a+b&c%d")})
        EXPECT_EQ(filesHolding(web.folders.root.path(), form), std::vector<std::string>{}) << form;
}

// 2026-12-18, issue 38: script carried by log lines never runs and never reaches out.
TEST(WebPagesProgram, ScriptInLogLinesNeverRunsInTheBrowser)
{
    if (!haveChromium())
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps installs it)";
    // Anything the pages would make the browser fetch from here is a script that got through.
    QTcpServer canary;
    ASSERT_TRUE(canary.listen(QHostAddress::LocalHost));
    int canaryHits = 0;
    QObject::connect(&canary, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = canary.nextPendingConnection()) {
            ++canaryHits;
            socket->close();
        }
    });
    const std::string host = "127.0.0.1:" + std::to_string(canary.serverPort());
    const std::string when = ncsaNow();
    const std::string lines[] = {
        "10.0.0.5 - - " + when + " \"GET /<script>alert(1)</script>.htm HTTP/1.1\" 404 10 \"javascript:alert(2)\" " +
            "\"<script>alert(3)</script>\"",
        "10.0.0.6 - - " + when + " \"GET /x.htm'-alert(4)-'.htm HTTP/1.1\" 200 10 \"http://" + host + "/'><img/src=//" +
            host + "/i/onerror=alert(5)>\" \"Mozilla'\\\"><img/src=//" + host + "/a>\"",
        "2001:db8::7 - - " + when + " \"GET /index.htm?x=</td><img/src=//" + host +
            "/q> HTTP/1.1\" 200 10 \"-\" \"Googlebot/2.1 (+http://www.google.com/bot.html)\"",
        "10.0.0.8 - - " + when + " \"GET /../<img/src=//" + host + "/e>/$(x).exe HTTP/1.1\" 200 10 \"http://" + host +
            "/'onmouseover='alert(6)\" \"-\"",
    };
    std::string log;
    for (const std::string& line : lines)
        log += line + "\n";
    WebAccessProgram web;
    web.folders.root.write("logs/access.log", log);
    web.folders.root.write("home/EXTYPES.INI", TempDir::read(OSTREL_FIXTURES "/settings/EXTYPES.INI"));
    ASSERT_TRUE(web.start("", sitesFile(web.folders, "")));
    std::string list;
    ASSERT_TRUE(waitUntil(
        [&] {
            list = run("curl -s '" + web.url("/?LIST&domain=www.shop.example") + "'");
            return list.find("2001:db8::7") != std::string::npos && list.find("10.0.0.8") != std::string::npos;
        },
        std::chrono::seconds(30)))
        << list << TempDir::read(web.folders.log);

    // The hostile texts are on the pages, as text.
    for (const char* target : {"/?EXCEPT&site=www.shop.example", "/?SITETABLE&site=www.shop.example"}) {
        const std::string page = run("curl -s '" + web.url(target) + "'");
        EXPECT_NE(page.find("alert(1)"), std::string::npos) << target << page;
        EXPECT_EQ(page.find("<script>alert"), std::string::npos) << target << page;
    }
    const QJsonObject crawl = browser({"crawl", web.url("/?SITES")});
    const std::string seen = json(crawl);
    const QJsonArray pages = crawl["pages"].toArray();
    // The sites page, the visitor table, alerts, exceptions, spiders, referrers, a visit's
    // details and previous visits: the pop-ups of every visitor included.
    EXPECT_GE(pages.size(), 12) << seen;
    for (const char* kind : {"?SITETABLE", "?EXCEPT", "?SPIDERS", "?ALERTS", "?REFER", "?VISITOR", "?PREVIOUS"})
        EXPECT_NE(seen.find(kind), std::string::npos) << kind << seen;
    EXPECT_NE(seen.find("?VISITOR&domain=www.shop.example:2001:db8::7!1"), std::string::npos)
        << "the IPv6 visitor's pop-ups: " << seen;
    EXPECT_TRUE(crawl["dialogs"].toArray().isEmpty()) << seen;
    for (const QJsonValue scheme : crawl["schemes"].toArray())
        EXPECT_TRUE(scheme.toString() == "http:" || scheme.toString() == "https:" || scheme.toString() == "javascript:")
            << seen;
    for (const QJsonValue handler : crawl["handlers"].toArray()) {
        // Only the frame's own: the hover colours of cells and buttons and the pop-up script.
        const QString h = handler.toString();
        EXPECT_TRUE(h.contains(QRegularExpression(
                        "^[A-Z]+ on(mouseover|mouseout)=this\\.bgColor=\"(#[0-9A-Fa-f]{6}|Red)\"$")) ||
            h.contains(QRegularExpression("^SCRIPT \\s*<!--\\s*function openUIWindow\\(NewPage\\)")))
            << h.toStdString();
    }
    runLoopFor(std::chrono::milliseconds(300));
    EXPECT_EQ(canaryHits, 0);
}

}  // namespace ostrel::test
