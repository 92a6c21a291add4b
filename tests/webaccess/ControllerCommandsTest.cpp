// SPDX-License-Identifier: GPL-3.0-or-later
// The service controller's "@" lines: replies byte for byte, actions only from this machine.
#include "webaccess/server/ControllerCommands.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::webaccess;

namespace {

// Hands single lines to ControllerCommands::onLine and compares the reply text and the stop flag.
// The two flags after the line say whether it came from this machine and whether logins are
// switched on. The fixture supplies the site table and a set of callbacks; each action callback
// adds a word to done, so a test sees which actions ran and in what order. ESC closes the head and
// each field of a status reply, and a line feed closes each row.
const std::string ESC = "\x1b";

class ControllerCommandsTest : public ::testing::Test {
protected:
    // The callbacks read the members when they are called, so a test can change paused or sites
    // after commands is built. These members are declared below it, so nothing may be called
    // during its construction.
    ControllerCommands commands{
        {sites, [this] { return paused; }, [this] { done += "show "; }, [this] { done += "hide "; },
            [this] { done += "pause "; }, [this] { done += "continue "; }, [this] { done += "stop "; }}};
    core::SiteTable sites;
    bool paused = false;
    std::string done;
};

}  // namespace

TEST_F(ControllerCommandsTest, HelloTellsRunningOrPaused)
{
    EXPECT_EQ(commands.onLine("@hello", true, false).reply, "Form1 [Running]");
    paused = true;
    // The command word is matched in any case and the text after it is ignored.
    EXPECT_EQ(commands.onLine("@HELLO xyz", false, false).reply, "Form1 [Paused]");
}

TEST_F(ControllerCommandsTest, StatusWithoutSitesIsTheHeadAlone)
{
    EXPECT_EQ(commands.onLine("@STATUS", true, true).reply, "rST" + ESC);
}

TEST_F(ControllerCommandsTest, StatusRowsCarryTheLiveCounters)
{
    core::SiteRecord shop;
    shop.Name = "Shop";
    shop.Paused = true;
    shop.CurrentVisitors = 3;
    shop.DayAlerts = 1;
    shop.DaySpiders = 0;
    shop.DayExceptions = 2;
    shop.LastReadDateTime = *values::Date::fromParts(2026, 12, 16, 9, 5, 7);
    core::SiteRecord blog;
    // ESC and line ends inside a name are removed, since they would break the reply into false
    // fields and rows: this name is sent as "BlogX".
    blog.Name = "Blog\x1b\r\nX";
    blog.CurrentVisitors = 12;
    // Counters keep a leading place for the sign: 12 is sent as " 12" and -1 as "-1".
    blog.DayAlerts = -1;
    core::SiteRecord gone;
    gone.Name = "Gone";
    // A deleted site gets no row, so three records give two.
    gone.Deleted = true;
    sites.Sites = {shop, blog, gone};
    EXPECT_EQ(commands.onLine("@STATUS extra", true, false).reply,
        "rST" + ESC + "Shop (Paused) " + ESC + " 3" + ESC + " 1" + ESC + " 0" + ESC + " 2" + ESC +
            "2026-12-16 09:05:07" + ESC + "\n" + "BlogX" + ESC + " 12" + ESC + "-1" + ESC + " 0" + ESC + " 0" + ESC +
            "1899-12-30 00:00:00" + ESC + "\n");
}

TEST_F(ControllerCommandsTest, ActionsOnlyFromThisMachine)
{
    struct Case {
        const char* line;
        bool local;
        bool loginOn;
        std::optional<std::string> reply;
        bool stop;
    };
    // From another machine, actions get no reply at all, and @STATUS and @HELLO are answered only
    // while logins are off.
    const Case cases[] = {
        {"@SHOW", true, false, "OK", false},
        {"@hide", true, true, "OK", false},
        {"@PAUSE", true, false, "OK", false},
        {"@CONTINUE now", true, false, "OK", false},
        {"@@STOP", true, false, "XXX", true},
        {"@SHOW", false, false, std::nullopt, false},
        {"@@STOP", false, false, std::nullopt, false},
        {"@STATUS", false, true, std::nullopt, false},
        {"@HELLO", false, true, std::nullopt, false},
        {"@STATUS", false, false, "rST" + ESC, false},
        {"@NOPE", true, false, std::nullopt, false},
        {"HELLO", true, false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto answer = commands.onLine(c.line, c.local, c.loginOn);
        EXPECT_EQ(answer.reply, c.reply) << c.line << " local=" << c.local;
        EXPECT_EQ(answer.stop, c.stop) << c.line;
    }
    // The cases share one fixture, so done adds up over all of them. The refused @SHOW left no
    // second "show ", and @@STOP only raised the stop flag without running its callback.
    EXPECT_EQ(done, "show hide pause continue ");
}
