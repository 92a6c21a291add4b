// SPDX-License-Identifier: GPL-3.0-or-later
#include "DailyReportFixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::engine;
using namespace ostrel::test;

namespace {

// Runs the daily report over the grids of two sites, www and shop, and checks both results: the
// HTML file in the home folder and the mails. Tests that expect delivery read what a local SMTP
// peer received, while the others look at the sender's count of unsent mail. ReportRig hands out
// its settings and sites by reference, so changes made after it is built still count when the
// report is sent.
std::vector<std::string> recipientsOf(const ReceivedMail& mail)
{
    std::vector<std::string> out;
    for (const std::string& line : mail.envelope)
        if (line.starts_with("RCPT "))
            out.push_back(line.substr(5));
    return out;
}

}  // namespace

TEST(DailyReport, EachSiteGetsItsOwnFileMailedToItsAddresses)
{
    SmtpPeer peer;
    ASSERT_NE(peer.port(), 0) << peer.error();
    ReportRig r;
    r.settings.EmailServer = peer.server();
    r.settings.EmailSendTo = "ops@example.org";
    r.sites.site(1).EmailAddress = "www@example.org";
    // Site 1 has an address of its own and also wants the global one, so its report goes out
    // twice. Site 2 has none and falls back to the global address, which makes three mails in all.
    r.sites.site(1).EmailGlobalAlso = true;

    SendDailyReports(r.parts);

    const std::string www = r.report("www");
    EXPECT_NE(www.find("visitor.www.example"), std::string::npos);
    EXPECT_NE(www.find("crawl-1.googlebot.com"), std::string::npos);
    EXPECT_EQ(www.find("visitor.shop.example"), std::string::npos) << "only the site's own rows";
    EXPECT_NE(www.find("<b>Alerts</b><br>\r\n\r\nwww [1 Alerts] Today:"), std::string::npos) << www;
    EXPECT_NE(www.find("<b>Spiders</b>"), std::string::npos);
    EXPECT_NE(www.find("<b>Exceptions</b><br>\r\n\r\nwww [No Exceptions] Today:"), std::string::npos) << www;
    const std::string shop = r.report("shop");
    EXPECT_NE(shop.find("/&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;"), std::string::npos) << shop;
    EXPECT_EQ(shop.find("<script>"), std::string::npos);

    // Site and view as before, the grids showing all sites again.
    EXPECT_EQ(r.state.CurrentSite, 0);
    EXPECT_EQ(r.state.CurrentView, core::VIEW_VISITORS);
    EXPECT_FALSE(r.grids.logGrid.rowHidden(2));

    // Mail is sent in the background, so the test waits for three and then requires that there are
    // exactly three.
    ASSERT_TRUE(peer.waitFor(3));
    const auto mails = peer.received();
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_EQ(recipientsOf(mails[0]), std::vector<std::string>{"www@example.org"});
    EXPECT_EQ(recipientsOf(mails[1]), std::vector<std::string>{"ops@example.org"});
    EXPECT_EQ(recipientsOf(mails[2]), std::vector<std::string>{"ops@example.org"});
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(subjectOf(mails[i]), "Message From Ostrel");
        EXPECT_NE(bodyOf(mails[i]).find("<p>Daily Report For Site:www</p>"), std::string::npos);
        EXPECT_NE(bodyOf(mails[i]).find("visitor.www.example"), std::string::npos);
    }
    EXPECT_NE(bodyOf(mails[2]).find("<p>Daily Report For Site:shop</p>"), std::string::npos);
    EXPECT_NE(bodyOf(mails[2]).find("&lt;script&gt;"), std::string::npos);
}

TEST(DailyReport, WithNowhereToSendTheFileIsWrittenAndNothingMailed)
{
    ReportRig r;
    // A server is set but neither the site nor the global settings hold an address, so the missing
    // address alone keeps the mail from going out.
    r.settings.EmailServer = "127.0.0.1:25";
    r.sites.site(2).EmailDailyReport = false;
    r.sites.site(1).EmailGlobalAlso = true;
    SendDailyReport(r.parts, 1);
    EXPECT_TRUE(r.report("www").starts_with("<HTML>\r\n"));
    EXPECT_EQ(r.sender.unsentMail(), 0u);
    EXPECT_FALSE(std::filesystem::exists(dailyReportFile(r.home.path(), "shop")));
}

TEST(DailyReport, ASiteNameNeverLeadsOutOfTheProgramFolder)
{
    ReportRig r;
    // Slashes become underscores while dots inside a longer name stay, giving
    // ".._.._etc_cron.d_x". A name that is only ".." becomes "_".
    r.sites.site(1).Name = "../../etc/cron.d/x";
    r.sites.site(2).Name = "..";
    SendDailyReports(r.parts);
    EXPECT_TRUE(std::filesystem::exists(r.home / ".._.._etc_cron.d_x Daily Report.htm"));
    EXPECT_TRUE(std::filesystem::exists(r.home / "_ Daily Report.htm"));
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(r.home.path()))
        ++files;
    EXPECT_EQ(files, 2u);
}

// The folder is given an entry of its own because std::filesystem::remove would delete an empty
// one. Server and address are both set, so only the failed removal can stop the mail.
TEST(DailyReport, AnOldFileThatCannotBeRemovedIsReportedAndNothingSent)
{
    ReportRig r;
    r.settings.EmailServer = "127.0.0.1:25";
    r.settings.EmailSendTo = "ops@example.org";
    // A folder in the file's place cannot be removed as a file.
    std::filesystem::create_directories(dailyReportFile(r.home.path(), "www") / "inside");
    SendDailyReport(r.parts, 1);
    EXPECT_NE(r.qvmLog().find("frmLog.SendDailyReport"), std::string::npos) << r.qvmLog();
    EXPECT_EQ(r.sender.unsentMail(), 0u);
}
