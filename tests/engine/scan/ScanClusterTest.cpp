// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScannerFixture.h"

namespace ostrel::engine::test {
namespace {

class ScanClusterTest : public ScannerFixture {
protected:
    /// A W3C site over three folders a, b and c, each with its own header.
    void addThreeFolders()
    {
        addSite(0, "*.log");
        auto& site = sites.site(1);
        site.Cluster = true;
        for (const char* name : {"a", "b", "c"}) {
            core::ClusterRecord record;
            record.Site = 1;
            record.ClusterFolder = folder() + name + "/";
            sites.ClusterFolders.push_back(record);
        }
        site.Folder = folder() + "a/;" + folder() + "b/;" + folder() + "c/";
        dir.write("logs/a/ex1.log", "#Fields: date time c-ip\n1 2 a\n");
        dir.write("logs/b/ex1.log", "#Fields: c-ip date time\nb 1 2\n");
        dir.write("logs/c/ex1.log", "#Fields: time c-ip date\n2 c 1\n");
    }
};

TEST_F(ScanClusterTest, EachFolderKeepsItsOwnFileHeaderAndPosition)
{
    addThreeFolders();
    const std::string folders = sites.site(1).Folder;
    scan();
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"1 2 a", "b 1 2", "2 c 1"}));
    // Each folder's lines are read with the map of its own header.
    EXPECT_EQ(sink.lines[0].clientColumn, 2);
    EXPECT_EQ(sink.lines[1].clientColumn, 0);
    EXPECT_EQ(sink.lines[2].clientColumn, 1);
    EXPECT_EQ(prompter.shown.size(), 1u);  // one notice for the site, none per folder
    EXPECT_NE(prompter.shown[0].text.find("The log files for site: site1"), std::string::npos);
    EXPECT_EQ(sites.site(1).Folder, folders);
    EXPECT_EQ(sites.ClusterFolders[0].ClusterLastFields, "DATE TIME C-IP");
    EXPECT_EQ(sites.ClusterFolders[1].ClusterLastFields, "C-IP DATE TIME");
    EXPECT_EQ(sites.ClusterFolders[2].ClusterLastFields, "TIME C-IP DATE");
    EXPECT_EQ(sites.ClusterFolders[1].ClusterLastLogFile, folder() + "b/ex1.log");
    EXPECT_EQ(sites.ClusterFolders[1].ClusterLastReadPos, 31);
    EXPECT_EQ(sites.ClusterFolders[1].ScanCount, 1);

    dir.write("logs/b/ex1.log", "#Fields: c-ip date time\nb 1 2\nb 1 3\n");
    sink.fields.clear();
    scan();
    EXPECT_EQ(sink.texts().back(), "b 1 3");
    EXPECT_EQ(sink.lines.back().clientColumn, 0);  // b's map, restored from b's saved header
    // Each folder's saved header rebuilds its own map before its lines are read.
    EXPECT_EQ(sink.fields,
        (std::vector<std::string>{
            folder() + "a/|DATE TIME C-IP", folder() + "b/|C-IP DATE TIME", folder() + "c/|TIME C-IP DATE"}));
}

TEST_F(ScanClusterTest, SitesAddedDuringAFolderScanKeepTheFolderList)
{
    addThreeFolders();
    const std::string folders = sites.site(1).Folder;
    sink.onLine = [this] { addSite(2); };
    scan();
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"1 2 a", "b 1 2", "2 c 1"}));
    EXPECT_EQ(sites.site(1).Folder, folders);
    EXPECT_EQ(sites.ClusterFolders[2].ClusterLastReadPos, 31);
}

// 2026-12-17, issue 23: the monitor ends in the middle of the first folder's scan.
TEST_F(ScanClusterTest, AStopInOneFolderLeavesTheOthersForTheNextStart)
{
    addThreeFolders();
    std::string lines = "#Fields: date time c-ip\n";
    for (int i = 0; i < 150; ++i)
        lines += "1 2 a" + std::to_string(i) + "\n";
    dir.write("logs/a/ex1.log", lines);
    const std::string folders = sites.site(1).Folder;
    host.onYield = [this] { host.stopRequested = true; };
    scan();
    // The header is the first of the hundred lines read before the loop's turn.
    ASSERT_EQ(sink.lines.size(), 99u);
    EXPECT_EQ(sink.lines.back().text, "1 2 a98");
    EXPECT_EQ(sites.ClusterFolders[0].ClusterLastReadPos, sink.lines.back().position);
    EXPECT_EQ(sites.ClusterFolders[1].ClusterLastReadPos, 0);
    EXPECT_EQ(sites.ClusterFolders[1].ScanCount, 0);
    EXPECT_EQ(sites.site(1).Folder, folders);
}

TEST_F(ScanClusterTest, ADeletedFolderIsSkippedAndTheLatestHitTimeKept)
{
    addThreeFolders();
    sites.ClusterFolders[0].Deleted = true;
    sites.ClusterFolders[0].ClusterLastReadDateTime = clock.now().addDays(1);
    sites.ClusterFolders[2].ClusterLastReadDateTime = clock.now();
    scan();
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"b 1 2", "2 c 1"}));
    EXPECT_EQ(sites.site(1).LastReadDateTime, clock.now());
}

}  // namespace
}  // namespace ostrel::engine::test
