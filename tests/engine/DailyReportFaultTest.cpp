// SPDX-License-Identifier: GPL-3.0-or-later
#include "DailyReportFixture.h"

#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;

// Caps the file size while a report is written, then checks that the failed write is logged with
// the file's path and that the mail still goes out with its heading line but without any table.
TEST(DailyReportFault, AFullDiskIsLoggedAndTheMessageStillGoes)
{
    SmtpPeer peer;
    ASSERT_NE(peer.port(), 0) << peer.error();
    ReportRig r;
    r.settings.EmailServer = peer.server();
    r.settings.EmailSendTo = "ops@example.org";
    {
        // The block confines the limit to the report, so the checks below run without it.
        FileSizeLimit full(1500);  // the head and the first rows fit, the rest does not
        engine::SendDailyReport(r.parts, 1);
    }
    EXPECT_NE(r.qvmLog().find("Daily report of www could not be written to " +
                  engine::dailyReportFile(r.home.path(), "www").string()),
        std::string::npos)
        << r.qvmLog();
    ASSERT_TRUE(peer.waitFor(1));
    const std::string body = bodyOf(peer.received().at(0));
    EXPECT_NE(body.find("Daily Report For Site:www"), std::string::npos) << body;
    EXPECT_EQ(body.find("<TABLE"), std::string::npos) << "no half report: " << body;
}
