// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/touch/frmTouch.h"

#include "platform/fakes/FakeClock.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::engine;

// Checks that a site whose server accepts the connection but never answers is reported as failed
// once the touch timeout has passed. The local server only holds its sockets, the tick starts the
// check, and the exception callback collects the reported value that the wait looks for.
TEST(frmTouchFault, ASilentServerFailsTheCheckAtItsTimeOut)
{
    // Accepts and reads, never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    std::vector<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection())
            held.push_back(socket);
    });

    platform::FakeClock clock;
    core::SiteTable sites;
    core::SiteRecord site;
    site.Touch = true;
    site.TouchEvery = 1;
    site.Domain = "127.0.0.1:" + std::to_string(silent.serverPort());
    sites.Sites.push_back(site);
    std::vector<std::string> values;
    test::TempDir dir;
    core::ProgramLog log(dir.path(), clock);
    frmTouch touch(sites, clock, log,
        [&](int32_t, int16_t number, values::Date, std::optional<values::Variant> value, std::string_view, int32_t) {
            EXPECT_EQ(number, TOUCH_FAILED);
            values.push_back(value ? value->toString() : "");
            return true;
        });
    // Two clocks are at work: the timeout runs in real time, while the check falls due by
    // FakeClock, which is moved 61 seconds past a one-minute interval.
    touch.setTimeout(std::chrono::milliseconds(700));
    clock.advanceSeconds(61);
    touch.TouchTimer_Timer();
    ASSERT_TRUE(test::waitUntil([&] { return !values.empty(); }));
    // Leaves out the first letter so that either case matches.
    EXPECT_NE(values[0].find("imed out"), std::string::npos) << values[0];
    EXPECT_TRUE(sites.site(1).TouchFailed);
    // Zero means no site is being checked, so the failure has freed the checker.
    EXPECT_EQ(touch.siteUnderCheck(), 0);
}
