// SPDX-License-Identifier: GPL-3.0-or-later
// A view that cannot be written to the program folder is reported and not mailed.
#include "EmailViewFixture.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(EmailViewFault, AViewThatCannotBeWrittenIsReportedAndNotSent)
{
    test::EmailViewFixture f;
    f.settings.EmailServer = "127.0.0.1:1";
    // A file where the view's name should be a file in a folder: nothing can be created there.
    f.home.write("blocked", "x");
    webaccess::EmailViewParts parts = f.parts();
    parts.programFolder = f.home / "blocked";
    webaccess::EmailViewModel model(parts, *webaccess::mainWindowView(3, f.grids, ""));
    model.load();
    EXPECT_EQ(model.send("ops@example.org"), webaccess::EmailViewModel::Outcome::NotWritten);
    EXPECT_EQ(f.sender.unsentMail(), 0u);
    const std::string log = f.n.qvmLog();
    EXPECT_NE(log.find("frmEmailView.btnSend_Click"), std::string::npos) << log;
    EXPECT_NE(log.find("Spiders.htm"), std::string::npos) << log;
}
