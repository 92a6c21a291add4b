// SPDX-License-Identifier: GPL-3.0-or-later
// A chart mailed from the chart window reaches a real SMTP peer on loopback through the
// monitor's mail path, with the server and sender of the monitor's SETTINGS.INI.
#include "SmtpPeer.h"
#include "ViewerFixture.h"

#include "viewer/charts/ChartMail.h"

#include <algorithm>

using namespace ostrel;
using namespace ostrel::test;

namespace {

class ChartMailTest : public ViewerTest {
protected:
    void SetUp() override { prepareInstall(); }
};

TEST_F(ChartMailTest, TheChartPictureReachesTheRecipient)
{
    SmtpPeer peer;
    ASSERT_TRUE(peer.error().empty()) << peer.error();
    program.write("SETTINGS.INI",
        "[Ostrel Settings]\r\nEmailServer=" + peer.server() +
            "\r\nEmailFrom=viewer@example.org\r\nEmailSubject=Charts\r\n");
    program.write("Data/Temp/Total Visitors.png", std::string("\x89PNG\r\n\x1a\n", 8) + "picture");
    auto viewer = startViewer();
    viewer::ChartMail mail(*viewer);

    EXPECT_EQ(mail.send("ops@example.org", "alpha - Total Visitors", dataFolder() / "Temp" / "Total Visitors.png"), "");
    ASSERT_TRUE(peer.waitFor(1));
    const ReceivedMail received = peer.received().front();
    EXPECT_NE(
        std::find(received.envelope.begin(), received.envelope.end(), "RCPT ops@example.org"), received.envelope.end());
    EXPECT_NE(received.raw.find("Subject: Charts"), std::string::npos);
    EXPECT_NE(received.raw.find("Total Visitors.png"), std::string::npos);
    EXPECT_NE(received.raw.find("iVBORw0KGgpwaWN0dXJl"), std::string::npos) << received.raw;  // the file, in base64
}

TEST_F(ChartMailTest, WithoutAMailServerTheUserIsToldWhy)
{
    auto viewer = startViewer();
    viewer::ChartMail mail(*viewer);
    EXPECT_EQ(mail.send("ops@example.org", "text", dataFolder() / "none.png"), viewer::ChartMail::NO_SERVER);
}

}  // namespace
