// SPDX-License-Identifier: GPL-3.0-or-later
// The SQL Server availability check against the loopback TDS peer, its minutes counted by calling
// the timer's handler and its log lines stamped by a fake clock.
#include "dialogs/frmSQLServerCheck.h"

#include "core/fakes/RecordingConsole.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingPrompter.h"

#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::dialogs;
using ostrel::test::PeerProcess;
using ostrel::test::TempDir;
using ostrel::test::unusedTcpPort;
using ostrel::test::waitUntil;

namespace {

// Counts minutes by calling Timer() directly and lets real login attempts run against a TDS server
// process on the loopback address. The check reads the shared settings afresh, so a test steers
// the next attempt by changing the password, server name or interval between calls. Attempts
// finish asynchronously, so each test waits before it looks at raised, tool and SQLCHECK.LOG,
// which together show the events, the tool's visibility and the line written per attempt.
constexpr const char* PASSWORD = "pa55-Word";

class SqlServerCheck : public ::testing::Test {
protected:
    // The server name needs the port the peer chose, so it can only be filled in here. If the peer
    // did not start, the assertion ends the set-up and the test body does not run.
    void SetUp() override
    {
        ASSERT_NE(peer.port(), 0) << peer.error();
        settings.SQLServer = true;
        settings.SQLServerName = "127.0.0.1:" + std::to_string(peer.port());
        settings.SQLServerAuth = false;
        settings.SQLServerUser = "bob";
        settings.SQLServerPass = PASSWORD;
        settings.SQLServerMins = 3;
        check.setLoginTimeout(std::chrono::seconds(2));
    }

    /// Runs the timer's handler `minutes` times and waits for an attempt it started.
    void tick(int minutes)
    {
        // The calls follow each other without waiting. With SQLServerMins at 3, tick(2) starts
        // nothing and a following tick(1) starts the attempt.
        for (int i = 0; i < minutes; ++i)
            check.Timer();
        ASSERT_TRUE(waitUntil([this] { return !check.busy(); }));
    }
    std::string sqlLog() const { return TempDir::read(data / "SQLCHECK.LOG"); }

    // Members are built in this order and destroyed in reverse: peerDir must exist before the peer
    // is started with it, the clock before the log, and everything the callbacks touch before
    // check.
    TempDir peerDir, data, logs;
    PeerProcess peer{
        "tds_server.py", {"--dir", QString::fromStdString(peerDir.path()), "--user", "bob", "--password", PASSWORD}};
    platform::FakeClock clock{*values::Date::fromParts(2026, 12, 18, 10, 0, 0)};
    core::ProgramLog log{logs.path(), clock};
    platform::RecordingPrompter prompter;
    core::RecordingConsole console;
    core::ErrorReporter errors{log, prompter, console, [] { return false; }, "Ostrel"};
    core::GlobalSettings settings;
    std::vector<std::string> raised;  // "180 server", in order
    std::vector<bool> tool;           // every show (true) or hide of miSQLError
    frmSQLServerCheck check{SqlCheckParts{settings, clock, errors, [this] { return data.path(); },
        [this](int16_t number, const std::string& server) { raised.push_back(std::to_string(number) + " " + server); },
        [this](bool shown) { tool.push_back(shown); }}};
};

}  // namespace

TEST_F(SqlServerCheck, AFailureRaises180OnceAndTheRecovery181OnceWithOneLinePerAttempt)
{
    const std::string server = settings.SQLServerName;
    const std::string down = " SERVER MAY BE DOWN!\r\n";

    tick(2);
    EXPECT_EQ(sqlLog(), "") << "no attempt before SQLServerMins minutes";

    settings.SQLServerPass = "wrong";
    tick(1);
    EXPECT_EQ(raised, std::vector<std::string>{"180 " + server});
    EXPECT_EQ(tool, std::vector<bool>{true});
    EXPECT_TRUE(check.SQLLoginFailed());

    clock.advanceSeconds(180);
    // Nothing listens on this port, so this attempt fails at the connection and not at the login.
    // The wording of that failure is not fixed, which is why only the start and end of its line
    // are compared below.
    settings.SQLServerName = "127.0.0.1:" + std::to_string(unusedTcpPort());
    tick(3);
    settings.SQLServerName = server;
    EXPECT_EQ(raised.size(), 1u) << "a second failure only writes its line";

    settings.SQLServerPass = PASSWORD;
    clock.advanceSeconds(180);
    tick(3);
    EXPECT_EQ(raised, (std::vector<std::string>{"180 " + server, "181 " + server}));
    EXPECT_FALSE(check.SQLLoginFailed());
    clock.advanceSeconds(180);
    tick(3);
    EXPECT_EQ(raised.size(), 2u);
    // Four attempts give three entries: the first failure shows the tool, the second adds nothing,
    // and both successes hide it, although only the first success raises an event.
    EXPECT_EQ(tool, (std::vector<bool>{true, false, false}));

    const std::string lines = sqlLog();
    std::vector<std::string> split;
    // Each piece keeps its CRLF, so the comparisons also cover the line ending. Text after the
    // last CRLF would be left out.
    for (size_t at = 0, end; (end = lines.find("\r\n", at)) != std::string::npos; at = end + 2)
        split.push_back(lines.substr(at, end - at + 2));
    ASSERT_EQ(split.size(), 4u) << lines;
    // The clock stands still until the first attempt is over and then moves 180 seconds before
    // each later one, hence 10:00, 10:03, 10:06 and 10:09.
    EXPECT_EQ(split[0],
        "2026-12-18 10:00:00 Failed to login to SQL Server " + server + " login=Login failed for user 'bob'." + down);
    EXPECT_TRUE(split[1].starts_with("2026-12-18 10:03:00 Failed to login to SQL Server 127.0.0.1:")) << split[1];
    EXPECT_TRUE(split[1].ends_with(down)) << split[1];
    EXPECT_EQ(
        split[2], "2026-12-18 10:06:00 Successfully logged in and out of SQL Server " + server + " login=bob\r\n");
    EXPECT_EQ(
        split[3], "2026-12-18 10:09:00 Successfully logged in and out of SQL Server " + server + " login=bob\r\n");
    EXPECT_EQ(lines.find(PASSWORD), std::string::npos);
    EXPECT_EQ(lines.find("wrong"), std::string::npos);
}

TEST_F(SqlServerCheck, TheTestButtonSharesTheStateOfTheTimer)
{
    settings.SQLServerPass = "wrong";
    std::optional<std::pair<bool, std::string>> answer;
    check.SQLLogin([&](bool ok, const std::string& message) { answer = {ok, message}; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::make_pair(false, std::string("Login failed for user 'bob'.")));
    EXPECT_EQ(raised.size(), 1u);

    // A test while the timer's attempt runs waits for that attempt's outcome.
    answer.reset();
    settings.SQLServerPass = PASSWORD;
    // One minute, so that the single Timer() call below already starts an attempt.
    settings.SQLServerMins = 1;
    check.Timer();
    check.SQLLogin([&](bool ok, const std::string& message) { answer = {ok, message}; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    // On success the message is the login name; on a refusal it was the server's error text.
    EXPECT_EQ(*answer, std::make_pair(true, std::string("bob")));
    EXPECT_EQ(raised.size(), 2u);
    EXPECT_NE(sqlLog().find("login=bob\r\n"), std::string::npos);
}
