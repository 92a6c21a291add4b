// SPDX-License-Identifier: GPL-3.0-or-later
// The options dialog's connection tests against loopback peers: the SMTP peer, the SMS gateway
// peer and the TDS login peer, each answering, refusing and staying silent.
#include "dialogs/EmailTest.h"
#include "dialogs/SmsGatewayTest.h"
#include "dialogs/SqlLogin.h"

#include "engine/notify/MailMessage.h"
#include "platform/fakes/FakeClock.h"

#include "../engine/SmtpPeer.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>

#include <gtest/gtest.h>

#include <optional>

using namespace ostrel;
using namespace ostrel::dialogs;
using ostrel::test::PeerProcess;
using ostrel::test::SmtpPeer;
using ostrel::test::TempDir;
using ostrel::test::unusedTcpPort;
using ostrel::test::waitUntil;

namespace {

// Runs each connection test against a peer process and compares what the user is told with what
// the peer recorded. The mail and SMS tests report through a callback, so EmailRun and SmsRun keep
// a copy of the outcome and wait until it is there; loginAndOut returns its outcome directly.
// Failure cases set short time-outs, and those that measure time allow a far longer limit, so a
// hang fails while a slow machine passes. The mail and SQL tests share this password, which must
// not turn up in a trace, the program log or a message.
constexpr const char* PASSWORD = "s3cr3t-Pw!";

/// Every form the password could take in a trace: plain, and base64 as AUTH PLAIN and LOGIN send it.
void expectNoPassword(const std::string& text, const std::string& user)
{
    EXPECT_EQ(text.find(PASSWORD), std::string::npos) << text;
    EXPECT_EQ(text.find(engine::encodeBase64(PASSWORD)), std::string::npos) << text;
    // AUTH PLAIN encodes a NUL, the user, a NUL and the password as one text. The first NUL is
    // built as a string of length 1 because a "\0" literal would convert to an empty string.
    EXPECT_EQ(text.find(engine::encodeBase64(std::string(1, '\0') + user + '\0' + PASSWORD)), std::string::npos)
        << text;
}

// The member order matters: log is built from data and clock, and test from log, so each must be
// declared after what it uses.
struct EmailRun {
    TempDir data;
    platform::FakeClock clock;
    core::ProgramLog log{data.path(), clock};
    EmailTest test{log, "Ostrel"};
    std::optional<ConnectionTestOutcome> outcome;

    void run(const EmailTestValues& values)
    {
        test.run(values, [this](const ConnectionTestOutcome& o) { outcome = o; });
        // The outcome arrives through the callback, so the wait has to succeed before a caller may
        // dereference outcome.
        ASSERT_TRUE(waitUntil([this] { return outcome.has_value(); }));
    }
    std::string programLog() const { return TempDir::read(log.filePath()); }
};

}  // namespace

TEST(EmailTest, SendsTheTestMailToEveryRecipientAndTracesTheDialogueWithoutThePassword)
{
    SmtpPeer peer({"--auth", QStringLiteral("mailer:") + PASSWORD});
    // Port 0 means the peer did not start; its own error text then explains the failure.
    ASSERT_NE(peer.port(), 0) << peer.error();
    EmailRun r;
    r.run({peer.server(), "mailer", PASSWORD, "monitor@example.org", "ops@example.org;boss@example.org"});

    ASSERT_TRUE(r.outcome->ok);
    EXPECT_FALSE(r.outcome->box.has_value()) << "the trace says it all";
    // The outcome comes from the client's side, so wait for the peer to have the message as well
    // before reading received().
    ASSERT_TRUE(peer.waitFor(1));
    const auto mail = peer.received().at(0);
    // The semicolon list becomes two RCPT entries in one message; the peer lists the login last.
    EXPECT_EQ(mail.envelope,
        (std::vector<std::string>{
            "FROM monitor@example.org", "RCPT ops@example.org", "RCPT boss@example.org", "AUTH mailer"}));
    EXPECT_EQ(mail.parsed["subject"].toString(), "Ostrel Test Email");
    EXPECT_EQ(
        mail.parsed["parts"].toArray().at(0).toObject()["content"].toString(), "This is a test email from Ostrel\n");

    const auto& trace = r.test.trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front(), "Sending A Test Email To ops@example.org;boss@example.org");
    // Lines sent start with ">" and lines received with "<". Asking for an AUTH line too makes
    // sure that the login was traced at all; otherwise the password check could pass on a trace
    // that leaves it out.
    bool sent = false, received = false, auth = false;
    for (const std::string& line : trace) {
        sent = sent || line.starts_with(">MAIL FROM:");
        received = received || line.starts_with("<250");
        auth = auth || line.starts_with(">AUTH");
        expectNoPassword(line, "mailer");
    }
    EXPECT_TRUE(sent && received && auth);
    const std::string log = r.programLog();
    EXPECT_NE(log.find(" Sending a test email to: ops@example.org;boss@example.org\n"), std::string::npos);
    EXPECT_NE(log.find(" >MAIL FROM:"), std::string::npos);
    expectNoPassword(log, "mailer");
}

TEST(EmailTest, FailuresEndInTheFailedBoxAndAProgramLogLine)
{
    // The peer knows the password "right", so logging in with PASSWORD is refused.
    SmtpPeer peer({"--auth", "mailer:right"});
    ASSERT_NE(peer.port(), 0) << peer.error();
    TempDir silentDir;
    // The SMS gateway script in silent mode serves as a mail server that takes the connection and
    // never greets.
    PeerProcess silent("sms_gateway.py", {"--dir", QString::fromStdString(silentDir.path()), "--mode", "silent"});
    ASSERT_NE(silent.port(), 0) << silent.error();

    struct Case {
        const char* what;
        std::string server;
        std::string password;
    };
    const Case cases[] = {
        {"login refused", peer.server(), PASSWORD},
        {"connection refused", "127.0.0.1:" + std::to_string(unusedTcpPort()), PASSWORD},
        {"silent server", "127.0.0.1:" + std::to_string(silent.port()), PASSWORD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmailRun r;
        // The silent server would otherwise hold the test for the default time-out; 1 second stays
        // well below the 10 seconds allowed further down.
        r.test.setTimeout(std::chrono::seconds(1));
        QElapsedTimer clock;
        clock.start();
        r.run({c.server, "mailer", c.password, "monitor@example.org", "ops@example.org"});
        EXPECT_LT(clock.elapsed(), 10000);
        ASSERT_FALSE(r.outcome->ok);
        ASSERT_TRUE(r.outcome->box.has_value());
        EXPECT_EQ(r.outcome->box->icon, platform::PromptIcon::None);
        EXPECT_TRUE(r.outcome->box->text.starts_with("Email Failed: ")) << r.outcome->box->text;
        // "Email Failed: " is 14 characters long, so the rest is the bare reason, which the
        // program log must repeat word for word.
        const std::string reason = r.outcome->box->text.substr(14);
        EXPECT_FALSE(reason.empty());
        EXPECT_NE(r.programLog().find(" Test email failed: " + reason + "\n"), std::string::npos);
        for (const std::string& line : r.test.trace())
            expectNoPassword(line, "mailer");
        expectNoPassword(r.programLog(), "mailer");
    }
}

TEST(EmailTest, WithoutAUserNoLoginIsTried)
{
    SmtpPeer peer;
    ASSERT_NE(peer.port(), 0) << peer.error();
    EmailRun r;
    // A password is given without a user, which shows that the user name alone decides whether a
    // login is tried.
    r.run({peer.server(), "", PASSWORD, "monitor@example.org", "ops@example.org"});
    ASSERT_TRUE(r.outcome->ok);
    for (const std::string& line : r.test.trace())
        EXPECT_FALSE(line.starts_with(">AUTH")) << line;
}

namespace {

struct SmsRun {
    // The name becomes the box title, and the version goes into the greeting sent to the gateway.
    SmsGatewayTest test{"Ostrel", "2.2.229"};
    std::optional<ConnectionTestOutcome> outcome;
    int calls = 0;

    void run(const std::string& host, const std::string& port)
    {
        // Forget an earlier outcome, or the wait below would end at once on the old one.
        outcome.reset();
        test.run(host, port, [this](const ConnectionTestOutcome& o) {
            outcome = o;
            ++calls;
        });
        ASSERT_TRUE(waitUntil([this] { return outcome.has_value(); }));
    }
};

// Closes the boxes with the Critical icon, after a failed connection as well as after a refusal or
// a missing answer.
const char* HINT = "\r\n\r\nIs Textolan running on the machine specified?";

}  // namespace

TEST(SmsGatewayTest, TheFirstLineOfTheGatewayDecides)
{
    struct Case {
        const char* mode;
        bool ok;
        platform::PromptIcon icon;
        std::string text;
    };
    // On a refusal the gateway's own line, here DENIED, is quoted in the box.
    const Case cases[] = {
        {"ok", true, platform::PromptIcon::Information,
            "Test successfull!\r\n\r\nOstrel can communicate with Textolan using the Host & Port specified."},
        {"deny", false, platform::PromptIcon::Critical, std::string("Test failed: DENIED") + HINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        PeerProcess gateway("sms_gateway.py", {"--dir", QString::fromStdString(dir.path()), "--mode", c.mode});
        ASSERT_NE(gateway.port(), 0) << gateway.error();
        SmsRun r;
        r.run("127.0.0.1", std::to_string(gateway.port()));
        EXPECT_EQ(r.outcome->ok, c.ok);
        ASSERT_TRUE(r.outcome->box.has_value());
        EXPECT_EQ(r.outcome->box->icon, c.icon);
        EXPECT_EQ(r.outcome->box->title, "Ostrel");
        EXPECT_EQ(r.outcome->box->text, c.text);
        // The test must already count as finished once its outcome has been delivered.
        EXPECT_FALSE(r.test.running());
        // The peer keeps the bytes of its first connection in conn-1.bin: the greeting with the
        // version, closed by the byte 1.
        EXPECT_EQ(TempDir::read(dir / "conn-1.bin"), "IDRCU.2.2.229\x01");
    }
}

TEST(SmsGatewayTest, NoConnectionOrNoAnswerFailsWithinTheTimeOut)
{
    TempDir dir;
    PeerProcess silent("sms_gateway.py", {"--dir", QString::fromStdString(dir.path()), "--mode", "silent"});
    ASSERT_NE(silent.port(), 0) << silent.error();
    struct Case {
        const char* what;
        std::string host;
        std::string port;
        platform::PromptIcon icon;
        std::string start;
    };
    // Names under .invalid are reserved and never resolve, so that case fails at the lookup. Port
    // 70000 is above the highest TCP port, 65535, and gets a box of its own wording without an
    // icon.
    const Case cases[] = {
        {"refused", "127.0.0.1", std::to_string(unusedTcpPort()), platform::PromptIcon::Critical,
            "Connection to Textolan failed: "},
        {"no such host", "no-such-host.invalid", "3339", platform::PromptIcon::Critical,
            "Connection to Textolan failed: "},
        {"silent", "127.0.0.1", std::to_string(silent.port()), platform::PromptIcon::Critical,
            "Test failed: no answer within 1 second"},
        {"bad port", "127.0.0.1", "70000", platform::PromptIcon::None, "Error testing the connection to Textolan: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmsRun r;
        // 800 ms is told to the user as "1 second", so the text gives whole seconds and not 0.
        r.test.setTimeout(std::chrono::milliseconds(800));
        r.run(c.host, c.port);
        EXPECT_FALSE(r.outcome->ok);
        ASSERT_TRUE(r.outcome->box.has_value());
        EXPECT_EQ(r.outcome->box->icon, c.icon);
        EXPECT_TRUE(r.outcome->box->text.starts_with(c.start)) << r.outcome->box->text;
        // The bad port case has no icon and is left out here, since its error does not lie with
        // the gateway's machine.
        if (c.icon == platform::PromptIcon::Critical) {
            EXPECT_TRUE(r.outcome->box->text.ends_with(HINT)) << r.outcome->box->text;
        }
    }
}

TEST(SmsGatewayTest, ASecondTestClosesTheFirstConnection)
{
    TempDir dir;
    PeerProcess silent("sms_gateway.py", {"--dir", QString::fromStdString(dir.path()), "--mode", "silent"});
    ASSERT_NE(silent.port(), 0) << silent.error();
    SmsRun r;
    int firstCalls = 0;
    r.test.run("127.0.0.1", std::to_string(silent.port()), [&](const ConnectionTestOutcome&) { ++firstCalls; });
    // Wait until the first greeting has reached the peer, so that the second test replaces a
    // connection that is really open.
    ASSERT_TRUE(waitUntil([&] { return !TempDir::read(dir / "conn-1.bin").empty(); }));
    // The peer stays silent for the second test too, so a short time-out brings its outcome soon.
    r.test.setTimeout(std::chrono::milliseconds(300));
    r.run("127.0.0.1", std::to_string(silent.port()));
    EXPECT_EQ(firstCalls, 0) << "a replaced test reports nothing";
    // The second test opens a connection of its own and sends the whole greeting again.
    EXPECT_EQ(TempDir::read(dir / "conn-2.bin"), "IDRCU.2.2.229\x01");
}

namespace {

/// The TDS login peer; `mode` ok, refuse or silent.
struct TdsPeer {
    explicit TdsPeer(const char* mode)
        : process("tds_server.py",
              {"--dir", QString::fromStdString(dir.path()), "--mode", mode, "--user", "bob", "--password", PASSWORD})
    {}
    std::string server() const { return "127.0.0.1:" + std::to_string(process.port()); }
    std::string logins() const { return TempDir::read(dir / "logins.txt"); }
    // Declared before process because the process arguments use its path; it is also destroyed
    // after process, so the folder outlives the peer.
    TempDir dir;
    PeerProcess process;
};

}  // namespace

TEST(SqlLogin, LogsInAndOutOrSaysWhyNot)
{
    TdsPeer ok("ok");
    TdsPeer refusing("refuse");
    TdsPeer silent("silent");
    ASSERT_NE(ok.process.port(), 0) << ok.process.error();
    ASSERT_NE(refusing.process.port(), 0) << refusing.process.error();
    ASSERT_NE(silent.process.port(), 0) << silent.process.error();
    struct Case {
        const char* what;
        std::string server;
        std::string password;
        bool ok;
        std::string message;  // "" for any reason
    };
    // The order of the first two cases matters: both go to the peer ok, whose record of logins is
    // compared as a whole at the end. On success the message is the name of the user logged in.
    const Case cases[] = {
        {"accepted", ok.server(), PASSWORD, true, "bob"},
        {"wrong password", ok.server(), "wrong", false, "Login failed for user 'bob'."},
        {"refused", refusing.server(), PASSWORD, false, "Login failed for user 'bob'."},
        {"nothing listening", "127.0.0.1:" + std::to_string(unusedTcpPort()), PASSWORD, false, ""},
        {"silent", silent.server(), PASSWORD, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer clock;
        clock.start();
        // The call blocks until it has an outcome; the 2 seconds bound the silent case, and the
        // check below allows 8 in all.
        const SqlLoginOutcome outcome = loginAndOut({c.server, false, "bob", c.password, std::chrono::seconds(2)});
        EXPECT_LT(clock.elapsed(), 8000);
        EXPECT_EQ(outcome.ok, c.ok) << outcome.message;
        if (!c.message.empty()) {
            EXPECT_EQ(outcome.message, c.message);
        }
        // Cases that leave the reason open must still give one.
        EXPECT_FALSE(outcome.message.empty());
        EXPECT_EQ(outcome.message.find(PASSWORD), std::string::npos);
    }
    // One accepted and one refused login, and nothing from the other three cases, which went to
    // other ports.
    EXPECT_EQ(ok.logins(), "LOGIN bob accepted\nLOGIN bob refused\n");
}

TEST(SqlLogin, FreeTdsOwnClientLogsInToThePeer)
{
    TdsPeer peer("ok");
    ASSERT_NE(peer.process.port(), 0) << peer.process.error();
    QProcess tsql;
    // An independent client checks the peer itself, so the tests above do not rest on a peer that
    // just suits our own login code.
    tsql.start("tsql", {"-H", "127.0.0.1", "-p", QString::number(peer.process.port()), "-U", "bob", "-P", PASSWORD});
    ASSERT_TRUE(tsql.waitForStarted()) << "tsql of freetds-bin";
    tsql.write("quit\n");
    // After quit the input is closed as well, so tsql cannot sit waiting for more commands until
    // the time-out.
    tsql.closeWriteChannel();
    ASSERT_TRUE(tsql.waitForFinished(10000));
    EXPECT_EQ(tsql.exitCode(), 0) << tsql.readAllStandardError().toStdString();
    EXPECT_EQ(peer.logins(), "LOGIN bob accepted\n");
}

TEST(SqlLogin, ServerNamesAsSqlServerClientsWriteThem)
{
    // "(local)" in either case, "." and an empty name mean this machine. Surrounding blanks go,
    // and a comma before the port becomes a colon. An instance name after the backslash is kept
    // while the part before it is translated, so ".\SQLEXPRESS" becomes "localhost\SQLEXPRESS".
    const std::pair<const char*, const char*> cases[] = {
        {"(local)", "localhost"},
        {"(LOCAL)", "localhost"},
        {".", "localhost"},
        {"", "localhost"},
        {" db1 ", "db1"},
        {"db1,1444", "db1:1444"},
        {"db1:1444", "db1:1444"},
        {"db1\\SQLEXPRESS", "db1\\SQLEXPRESS"},
        {".\\SQLEXPRESS", "localhost\\SQLEXPRESS"},
        {"(local)\\SQLEXPRESS", "localhost\\SQLEXPRESS"},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(tdsServerName(given), expected) << given;
}
