// SPDX-License-Identifier: GPL-3.0-or-later
// The new-site wizard's FTP test through the monitor's own FTP client against the loopback FTP
// peer: a good location, a wrong password and a missing folder, each with its trail, result line
// and messages, and the password never in the trail or the program log.
#include "dialogs/CurlFtpProbe.h"
#include "dialogs/NewSiteWizard.h"

#include "DialogsFixture.h"

#include "tests/support/PeerProcess.h"

using namespace ostrel;
using namespace ostrel::dialogs;
using namespace ostrel::dialogs::test;

namespace {

// Drives the wizard's FTP page end to end against a peer process that serves a temporary folder.
// The fixture starts the peer, types a working location into the wizard and steps to page 5. A
// test then changes a control if it wants another outcome and calls btnNext once, which runs the
// connection test. The outcome is read from the wizard's trail and result line and from the boxes
// shown. The peer has to start before the domain is typed, because its port is not known earlier.
constexpr const char* USER = "weblogs";
constexpr const char* PASSWORD = "Pw-7z!q";

class FtpLocationTest : public DialogsFixture {
protected:
    ostrel::test::TempDir served;
    // Declared after served, so it is destroyed first and the peer is gone before its folder is.
    std::unique_ptr<ostrel::test::PeerProcess> server;
    CurlFtpProbe ftp;
    NewSiteWizard wizard{parts, ftp};

    void SetUp() override
    {
        served.write("shop/access.log", "x\n");
        served.write("shop/access.log.1", "x\n");
        served.write("shop/notes.txt", "x\n");
        server = std::make_unique<ostrel::test::PeerProcess>("ftp_server.py",
            QStringList{
                "--dir", QString::fromStdString(served.path().string()), "--user", USER, "--password", PASSWORD});
        // Port 0 means the peer did not start; the fatal assert then keeps the test body from
        // running.
        ASSERT_NE(server->port(), 0) << server->error();
        wizard.Load();
        wizard.optAccessClick(1);
        // Matches access.log and access.log.1 but not notes.txt.
        wizard.controls().txtMask = "access*";
        wizard.controls().txtFTPDomain = "127.0.0.1:" + std::to_string(server->port());
        wizard.controls().txtFTPUser = USER;
        wizard.controls().txtFTPPw = PASSWORD;
        wizard.controls().txtFTPPath = "/shop/";
        // Load leaves page 1, so four steps reach page 5, and the FTP test has not run yet.
        for (int i = 0; i < 4; ++i)
            wizard.btnNext();
        ASSERT_EQ(wizard.pages().page, 5);
    }
    bool trailHas(const std::string& line) const
    {
        const auto& trail = wizard.controls().ftpList;
        return std::find(trail.begin(), trail.end(), line) != trail.end();
    }
    void expectPasswordNowhere()
    {
        for (const std::string& line : wizard.controls().ftpList)
            EXPECT_EQ(line.find(PASSWORD), std::string::npos) << line;
        EXPECT_EQ(ostrel::test::TempDir::read(data / "QVM.LOG").find(PASSWORD), std::string::npos);
    }
};

}  // namespace

TEST_F(FtpLocationTest, AGoodLocationListsTheMaskedFilesInPassiveMode)
{
    wizard.btnNext();
    EXPECT_EQ(wizard.controls().lblFTPTest, "Test Successful. Click Next to continue.");
    EXPECT_TRUE(wizard.LocationVerified());
    EXPECT_TRUE(wizard.PassiveFTPWorked());
    EXPECT_TRUE(wizard.pages().nextEnabled);
    EXPECT_EQ(wizard.controls().ftpList.front(), "Testing Passive FTP Connection");
    EXPECT_TRUE(trailHas("access.log"));
    EXPECT_TRUE(trailHas("access.log.1"));
    EXPECT_FALSE(trailHas("notes.txt"));
    EXPECT_TRUE(trailHas("> USER weblogs"));
    // Sent lines carry "> " and replies "< ", so a reply of code 214 is accepted wherever it
    // stands in the trail.
    EXPECT_TRUE(std::any_of(wizard.controls().ftpList.begin(), wizard.controls().ftpList.end(),
        [](const std::string& line) { return line.starts_with("< 214"); }));
    EXPECT_TRUE(boxes().empty());
    expectPasswordNowhere();
}

TEST_F(FtpLocationTest, AWrongPasswordFailsBothModes)
{
    wizard.controls().txtFTPPw = "wrong";
    wizard.btnNext();
    EXPECT_EQ(wizard.controls().lblFTPTest, "Test Failed. Click Back and check your connection settings.");
    EXPECT_FALSE(wizard.LocationVerified());
    EXPECT_FALSE(wizard.pages().nextEnabled);
    EXPECT_TRUE(trailHas("Trying None Passive FTP Connection"));
    const std::vector<std::string> shown = boxes();
    // One box for the passive attempt and one for the active attempt.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("530"), std::string::npos) << shown[0];
    // 67 is libcurl's code for a refused login.
    EXPECT_TRUE(std::any_of(wizard.controls().ftpList.begin(), wizard.controls().ftpList.end(),
        [](const std::string& line) { return line.starts_with("67 "); }));
    expectPasswordNowhere();
}

TEST_F(FtpLocationTest, AMissingFolderFails)
{
    // SetUp created just shop under the served folder, so the login is good and the path is not.
    wizard.controls().txtFTPPath = "/elsewhere/";
    wizard.btnNext();
    EXPECT_EQ(wizard.controls().lblFTPTest, "Test Failed. Click Back and check your connection settings.");
    EXPECT_EQ(boxes().size(), 2u);
    EXPECT_TRUE(std::any_of(wizard.controls().ftpList.begin(), wizard.controls().ftpList.end(),
        [](const std::string& line) { return line.starts_with("< 550"); }));
}

TEST_F(FtpLocationTest, AnEmptyListingWarnsAndStillPasses)
{
    // None of the three served files starts with ex, so the listing is empty although the
    // connection works.
    wizard.controls().txtMask = "ex*.log";
    wizard.btnNext();
    EXPECT_EQ(wizard.controls().lblFTPTest, "Test Successful. Click Next to continue.");
    EXPECT_EQ(boxes(),
        std::vector<std::string>{"WARNING! \r\n\r\nThere does not appear to be any files with a ex*.log "
                                 "mask in this FTP location. Use the Site Properties to edit the File "
                                 "Mask used for your log files."});
}
