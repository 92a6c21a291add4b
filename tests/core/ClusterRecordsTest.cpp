// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/ClusterRecords.h"

#include <gtest/gtest.h>

using namespace ostrel::core;

namespace {

// Two sites; the steps run on site 1 one after the other, as a user editing its folder list.
struct Step {
    // Paths joined by semicolons, as typed. Empty parts may occur at the start, in the middle or
    // at the end.
    std::string folder;
    // Turning this on ends the cluster: the site's records are marked Deleted and its count drops
    // to 0, while the folder text stays.
    bool ftp = false;
};

// One row of the test table. All steps of a case share one SiteTable, so a later step meets the
// records left by the earlier ones, and the expected values hold after the last step only.
struct Case {
    const char* name;
    std::vector<Step> steps;
    // In these cases it is true for two or more folders without FTP. A single folder is no
    // cluster, and folderCount is then 0, not 1.
    bool cluster;
    int32_t folderCount;
    // The text stays as typed, except that a lone folder loses its separator: "/logs/a;" becomes
    // "/logs/a".
    std::string folderAfter;
    // The records of site 1 after the last step, in table order: folder and Deleted.
    std::vector<std::pair<std::string, bool>> records;
};

// Site 2 owns the records at indexes 0 and 1, so those made for site 1 start at index 2. The
// positions 5 and 6 would show an update that strays into the wrong site.
SiteTable twoSites()
{
    SiteTable t;
    // Site numbers start at 1 and the vector at 0, so Sites[1] is site 2.
    t.Sites.resize(2);
    t.Sites[1].Folder = "/other/x;/other/y";
    t.ClusterFolders.push_back({.Site = 2, .ClusterFolder = "/other/x", .ClusterLastReadPos = 5});
    t.ClusterFolders.push_back({.Site = 2, .ClusterFolder = "/other/y", .ClusterLastReadPos = 6});
    return t;
}

}  // namespace

TEST(UpdateClusterRecords, Cases)
{
    // Records are flagged, not erased. In "dropped and added again" the second step flags /l/2 and
    // appends /l/3; the third flags /l/1 and clears the flag of /l/2 where it stands, so three
    // records remain in the order they were first made.
    const Case cases[] = {
        {"two folders", {{"/logs/a;/logs/b"}}, true, 2, "/logs/a;/logs/b", {{"/logs/a", false}, {"/logs/b", false}}},
        {"a second call adds nothing", {{"/logs/a;/logs/b"}, {"/logs/a;/logs/b"}}, true, 2, "/logs/a;/logs/b",
            {{"/logs/a", false}, {"/logs/b", false}}},
        {"FTP on", {{"/logs/a;/logs/b"}, {"/logs/a;/logs/b", true}}, false, 0, "/logs/a;/logs/b",
            {{"/logs/a", true}, {"/logs/b", true}}},
        {"one folder", {{"/logs/a;/logs/b"}, {"/logs/a;"}}, false, 0, "/logs/a",
            {{"/logs/a", true}, {"/logs/b", true}}},
        {"three to two", {{"/l/1;/l/2;/l/3"}, {"/l/1;/l/3"}}, true, 2, "/l/1;/l/3",
            {{"/l/1", false}, {"/l/2", true}, {"/l/3", false}}},
        {"dropped and added again", {{"/l/1;/l/2"}, {"/l/1;/l/3"}, {"/l/3;/l/2"}}, true, 2, "/l/3;/l/2",
            {{"/l/1", true}, {"/l/2", false}, {"/l/3", false}}},
        {"folders differing in case are two folders", {{"/logs/A;/logs/b"}, {"/logs/a;/logs/b"}}, true, 2,
            "/logs/a;/logs/b", {{"/logs/A", true}, {"/logs/b", false}, {"/logs/a", false}}},
        {"empty parts make no record", {{";/logs/a;;/logs/b;"}}, true, 2, ";/logs/a;;/logs/b;",
            {{"/logs/a", false}, {"/logs/b", false}}},
        {"no folder at all", {{""}}, false, 0, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SiteTable t = twoSites();
        for (const Step& step : c.steps) {
            t.site(1).Folder = step.folder;
            t.site(1).FTP = step.ftp;
            // A position reached between the edits, which a kept record must not lose.
            for (ClusterRecord& r : t.ClusterFolders)
                if (r.Site == 1 && !r.Deleted)
                    r.ClusterLastReadPos += 100;
            // The update compares the folder text with the records already present, so it runs
            // after each edit. One run at the end would miss folders dropped in between.
            UpdateClusterRecords(t, 1);
        }
        EXPECT_EQ(t.site(1).Cluster, c.cluster);
        EXPECT_EQ(t.site(1).FolderCount, c.folderCount);
        EXPECT_EQ(t.site(1).Folder, c.folderAfter);
        std::vector<std::pair<std::string, bool>> records;
        for (const ClusterRecord& r : t.ClusterFolders)
            if (r.Site == 1)
                records.emplace_back(r.ClusterFolder, r.Deleted);
        EXPECT_EQ(records, c.records);

        // The other site is never touched.
        EXPECT_EQ(t.ClusterFolders[0].ClusterLastReadPos, 5);
        EXPECT_EQ(t.ClusterFolders[1].ClusterLastReadPos, 6);
        EXPECT_FALSE(t.ClusterFolders[0].Deleted || t.ClusterFolders[1].Deleted);
    }
}

TEST(UpdateClusterRecords, AKeptFolderKeepsItsScanStateAndANewOneStartsAfresh)
{
    SiteTable t = twoSites();
    t.site(1).Folder = "/l/1;/l/2";
    UpdateClusterRecords(t, 1);
    t.ClusterFolders[2].ClusterLastReadPos = 4096;
    t.ClusterFolders[2].ClusterLastLogFile = "ex240305.log";
    t.ClusterFolders[3].Deleted = false;

    // The two old folders change places and a third is added. Records are matched by folder name
    // and not by position in the text, so index 2 must still belong to /l/1.
    t.site(1).Folder = "/l/2;/l/1;/l/9";
    UpdateClusterRecords(t, 1);
    // Two records of site 2, two kept ones of site 1 and one new one at the end.
    ASSERT_EQ(t.ClusterFolderCount(), 5);
    EXPECT_EQ(t.ClusterFolders[2].ClusterLastReadPos, 4096);
    EXPECT_EQ(t.ClusterFolders[2].ClusterLastLogFile, "ex240305.log");
    EXPECT_EQ(t.ClusterFolders[4].ClusterFolder, "/l/9");
    EXPECT_EQ(t.ClusterFolders[4].ClusterLastReadPos, 0);
    EXPECT_EQ(t.ClusterFolders[4].Site, 1);
}
