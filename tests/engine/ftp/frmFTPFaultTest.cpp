// SPDX-License-Identifier: GPL-3.0-or-later
// FTP transfers that break: a server cutting the connection in the middle of a download, and a
// server that is gone between scans. What was read stays read, nothing is decoded twice, and the
// next scans resume where the last complete line ended.
#include "FtpFixture.h"

namespace ostrel::engine::test {

namespace {

std::string logLines(int first, int count)
{
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += "2026-12-17 10:00:" + std::to_string(10 + i % 50) + " 10.0.0." + std::to_string(i % 250 + 1) +
            " GET /page" + std::to_string(i) + ".htm 200\r\n";
    return text;
}

const std::string HEADER = "#Fields: date time c-ip cs-method cs-uri-stem sc-status\r\n";

}  // namespace

using FtpFault = FtpFixture;

TEST_F(FtpFault, ADroppedTransferResumesAtTheNextScanWithoutALineTwice)
{
    const std::string text = HEADER + logLines(0, 200);
    const size_t drop = text.find("/page77.htm") + 3;  // inside a line
    ASSERT_TRUE(startServer({"--drop-at", QString::number(drop)}));
    write(text, "access.log");
    const int32_t remote = addFtpSite(0, "access.log");
    const int32_t local = addSite(0, "access.log", false);

    scan(remote);
    const auto first = linesOf(remote);
    ASSERT_EQ(first.size(), 77u) << "the lines before the cut are decoded";
    EXPECT_EQ(sites.site(remote).LastReadPos, int64_t(text.find("2026-12-17", text.find("/page76.htm"))) + 1)
        << "the position stays in front of the cut line";
    EXPECT_FALSE(sites.site(remote).Scanning);
    EXPECT_FALSE(sites.site(remote).FTPTransferRunning);

    scan(remote);
    scan(local);
    EXPECT_EQ(linesOf(remote).size(), 200u);
    EXPECT_EQ(linesOf(remote), linesOf(local)) << "every line once, at the position the local scan gives it";
    EXPECT_EQ(programLog().find(PASSWORD), std::string::npos);
}

TEST_F(FtpFault, AServerGoneBetweenScansFailsTheScanThenResumes)
{
    ASSERT_TRUE(startServer());
    const uint16_t port = server->port();
    write(HEADER + logLines(0, 10), "access.log");
    const int32_t remote = addFtpSite(0, "access.log");
    scan(remote);
    ASSERT_EQ(linesOf(remote).size(), 10u);

    server.reset();
    append(logLines(10, 5), "access.log");
    sites.site(remote).LookForNewest = false;  // the logged-on connection is taken as it is
    scan(remote);
    EXPECT_EQ(linesOf(remote).size(), 10u);
    EXPECT_FALSE(sites.site(remote).Scanning);
    EXPECT_FALSE(state.Busy);

    ASSERT_TRUE(startServer({"--port", QString::number(port)}));
    scan(remote);
    scan(remote);
    const auto lines = linesOf(remote);
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_NE(lines[10].first.find("/page10.htm"), std::string::npos);
}

// 2026-12-18, issue 34: a server sending a byte now and then kept its transfer, every other site
// and the shut-down waiting for minutes.
TEST_F(FtpFault, ATricklingTransferEndsAtItsTimeLimitWhileOtherSitesAreScanned)
{
    const std::string text = HEADER + logLines(0, 20);
    const size_t slowFrom = text.find("/page12.htm");  // inside a line
    ASSERT_TRUE(startServer({"--trickle-from", QString::number(slowFrom), "--trickle-every", "0.2"}));
    write(text, "access.log");
    write(HEADER + logLines(0, 3), "local.log");
    const int32_t remote = addFtpSite(0, "access.log");
    const int32_t local = addSite(0, "local.log", false);
    scanner.setFtpTimeout(std::chrono::seconds(2));

    sites.site(remote).ScanCount = 1;  // a later scan: its transfer has the time limit
    const auto started = std::chrono::steady_clock::now();
    ScannerFixture::scan(remote);
    EXPECT_TRUE(sites.site(remote).Scanning) << "the download goes on after the scan's call";
    EXPECT_FALSE(state.Busy);
    scan(local);
    EXPECT_EQ(linesOf(local).size(), 3u);

    waitForScanEnd(remote);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::milliseconds(1500));
    EXPECT_LT(took, std::chrono::seconds(15));
    EXPECT_EQ(linesOf(remote).size(), 12u);
    EXPECT_EQ(sites.site(remote).LastReadPos, int64_t(text.find("2026-12-17", text.find("/page11.htm"))) + 1)
        << "in front of the line that was still arriving";
    EXPECT_NE(programLog().find("took longer than 2 s"), std::string::npos) << programLog();
    EXPECT_FALSE(sites.site(remote).FTPTransferRunning);
}

// 2026-12-18, issue 34: a stop waited for the slow transfer.
TEST_F(FtpFault, AStopEndsATricklingTransferAtOnceAtTheLastWholeLine)
{
    const std::string text = HEADER + logLines(0, 20);
    ASSERT_TRUE(startServer({"--trickle-from", QString::number(text.find("/page5.htm")), "--trickle-every", "0.5"}));
    write(text, "access.log");
    const int32_t remote = addFtpSite(0, "access.log");
    ScannerFixture::scan(remote);  // the first scan: no time limit
    ASSERT_TRUE(ostrel::test::waitUntil([&] { return linesOf(remote).size() == 5u; }));
    const auto stopped = std::chrono::steady_clock::now();
    ftp->closeAll();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(1));
    EXPECT_FALSE(sites.site(remote).Scanning);
    EXPECT_FALSE(sites.site(remote).FTPTransferRunning);
    EXPECT_EQ(sites.site(remote).LastReadPos, int64_t(text.find("2026-12-17", text.find("/page4.htm"))) + 1);
    EXPECT_EQ(linesOf(remote).size(), 5u);
}

}  // namespace ostrel::engine::test
