// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScannerFixture.h"

namespace ostrel::engine::test {
namespace {

using ScannerFault = ScannerFixture;

TEST_F(ScannerFault, AVanishedFolderFailsEachScanAndTheFourthPausesTheSite)
{
    addSite(2);
    write("one\n");
    scan();
    std::filesystem::remove_all(logs);
    for (int i = 0; i < 4; ++i) {
        sites.site(1).LookForNewest = true;
        scan();
        EXPECT_EQ(sites.site(1).Paused, i == 3);
        EXPECT_FALSE(state.Busy);
        EXPECT_FALSE(sites.site(1).Scanning);
    }
    EXPECT_EQ(sites.site(1).StatusText, "No log files found in folder");
    EXPECT_EQ(sites.site(1).RetryCount, 4);
    EXPECT_EQ(console.traces.back().text, "ERROR:0  " + logFile().string());
    EXPECT_NE(prompter.shown.back().text.find("No log file was found in the folder:" + folder()), std::string::npos);
    EXPECT_NE(programLog().find("No log file was found in the folder: " + folder() + " using mask: access.log"),
        std::string::npos);
}

TEST_F(ScannerFault, AsAServiceAMissingFileGoesToTheEventLogWithoutABox)
{
    addSite(2);
    state.ServiceMode = true;
    scan();
    EXPECT_TRUE(prompter.shown.empty());
    ASSERT_FALSE(console.logEvents.empty());
    EXPECT_EQ(console.logEvents[0].text, "No log file was found in the folder:" + folder() + " Using mask:access.log");
    EXPECT_EQ(console.traces.back().text, "Check the Service has access to: " + folder());
}

// A file that cannot be read (here a folder under the log's name, which even root cannot read as
// a file) takes the failure path with the system's error text.
TEST_F(ScannerFault, AnUnreadableFileReportsItsError)
{
    addSite(2);
    std::filesystem::create_directories(logFile());
    auto& site = sites.site(1);
    site.LastLogFile = logFile().string();
    site.LookForNewest = false;
    site.ScanCount = 1;
    scan();
    EXPECT_EQ(site.RetryCount, 1);
    EXPECT_EQ(site.StatusText.rfind("Error: Is a directory - ", 0), 0u) << site.StatusText;
    EXPECT_FALSE(state.Busy);
    std::filesystem::remove(logFile());
    write("back\n");
    scan();
    EXPECT_EQ(site.RetryCount, 0);
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"back"}));
}

}  // namespace
}  // namespace ostrel::engine::test
