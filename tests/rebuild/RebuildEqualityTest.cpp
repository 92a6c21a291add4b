// SPDX-License-Identifier: GPL-3.0-or-later
// The rebuild's tables against the monitor's own: the same generated days read by otDBCreate's
// run and by the monitor's first scan leave the same records.
#include "RebuildFixture.h"

#include "tablestore/TBDBF.h"
#include "utilities/archive/ZipArchive.h"

namespace ostrel::test {
namespace {

// One generated log goes through both readers, and their tables are compared record by record. The
// loop number serves twice, as index into FORMATS and as the site's log type, so both orders must
// agree: 2 generates "ncsa" and adds a site of type 2.
TEST(RebuildEquality, EachFormatLeavesTheMonitorsTables)
{
    for (int16_t type = 0; type < 6; ++type) {
        SCOPED_TRACE(FORMATS[type]);
        // A fresh setup for each format keeps the tables of one type out of the comparison of the
        // next.
        RebuildSetup setup;
        const auto day = setup.dir / "logs" / "day.log";
        generateDay(FORMATS[type], day);
        setup.addSite(type, (setup.dir / "logs").string() + "/");
        ASSERT_EQ(setup.run(), rebuild::RebuildRun::Outcome::Finished);

        TempDir monitor;
        // The scan day is left at ScanDay's default, 2024-03-09, which is also generateDay's
        // default date; the two must stay equal. Passing exTypes gives the monitor the same
        // exception thresholds as the rebuild.
        Dump expected = monitorFirstScan(monitor, type, {{day}}, setup.exTypes);
        Dump got = dumpFolder(setup.data);
        // monitorFirstScan dumps no DaySum, so that table is copied out before the erase and
        // checked by itself below.
        const std::vector<std::string> days = got["DaySum"];
        got.erase("DaySum");
        EXPECT_EQ(firstDifference(got, expected), "");
        // Two empty dumps would also count as equal, so a minimum number of visits shows that the
        // log was really read.
        EXPECT_GT(got["Visits"].size(), 10u);
        EXPECT_EQ(int64_t(got["Visits"].size()), setup.statistics.VisitsAdded);
        EXPECT_EQ(int64_t(got["Pages"].size()), setup.statistics.PagesAdded);
        EXPECT_EQ(setup.statistics.RefusedInserts, 0);
        ASSERT_EQ(days.size(), 1u);
        // The day's summary has to agree with the detail table: its Visitors field carries the
        // number of Visits records.
        EXPECT_NE(days[0].find("Visitors=" + std::to_string(got["Visits"].size())), std::string::npos) << days[0];
        EXPECT_FALSE(std::filesystem::exists(setup.data / "Rebuild"));
        if (getenv("REBUILD_SHOW"))
            std::cerr << got["Visits"].size() << " visits " << got["Pages"].size() << " pages "
                      << got["Exceptions"].size() << " exceptions; " << days[0] << "\n"
                      << got["Visits"][0] << "\n";
    }
}

// A site may name several folders separated by ";", which also makes addSite set Cluster. The
// monitor gets the two files in the same order as the folders, because firstDifference compares
// records by position and not as a set.
TEST(RebuildEquality, SiteWithTwoLogFoldersReadsBoth)
{
    RebuildSetup setup;
    const auto first = setup.dir / "web1" / "access.log";
    const auto second = setup.dir / "web2" / "access.log";
    // Different seeds, 3 and 4, give the two folders different traffic for the same day.
    generateDay("w3c", first, 30, 3);
    generateDay("w3c", second, 30, 4);
    setup.addSite(0, (setup.dir / "web1").string() + "/;" + (setup.dir / "web2").string() + "/");
    ASSERT_EQ(setup.run(), rebuild::RebuildRun::Outcome::Finished);

    TempDir monitor;
    const Dump expected = monitorFirstScan(monitor, 0, {{first}, {second}}, setup.exTypes);
    Dump got = dumpFolder(setup.data);
    got.erase("DaySum");
    EXPECT_EQ(firstDifference(got, expected), "");
    // The floor of 40 lies above the 30 visitors generated for each file.
    EXPECT_GT(got["Visits"].size(), 40u);
}

// The older day exists for the rebuild just as an entry of ARCHIVE.ZIP, the newer one as a plain
// log. Equal tables therefore show both that the archive was read and that its day came before the
// newer one.
TEST(RebuildEquality, OlderDaysInTheArchiveAreReadFirstAndRemovedAgain)
{
    RebuildSetup setup;
    const auto logs = setup.dir / "logs";
    // Kept outside the log folder, so that the run cannot find the older day as a plain file
    // there.
    const auto older = setup.dir / "old" / "ex240308.log";
    const auto newer = logs / "ex240309.log";
    generateDay("ncsa", older, 40, 5, "2024-03-08");
    generateDay("ncsa", newer, 40, 6, "2024-03-09");
    std::vector<archive::ZipMember> members{{older, {}}};
    ASSERT_TRUE(archive::addToArchive(logs / "ARCHIVE.ZIP", members));
    setup.addSite(2, logs.string() + "/");
    ASSERT_EQ(setup.run(), rebuild::RebuildRun::Outcome::Finished);

    TempDir monitor;
    // The older file carries its own date, while the newer one takes the default 2024-03-09. The
    // change of date makes monitorFirstScan roll the day over between the files, as two separate
    // log days require.
    const Dump expected =
        monitorFirstScan(monitor, 2, {{older, values::Date::fromParts(2024, 3, 8).value()}, {newer}}, setup.exTypes);
    Dump got = dumpFolder(setup.data);
    const std::vector<std::string> days = got["DaySum"];
    got.erase("DaySum");
    EXPECT_EQ(firstDifference(got, expected), "");
    // One DaySum record for each day, the older first; the size is asserted before days[0] is
    // read.
    ASSERT_EQ(days.size(), 2u);
    EXPECT_NE(days[0].find("Dated=2024-03-08"), std::string::npos) << days[0];
    // The extracted day is gone again; the archive and the log folder are as they were.
    EXPECT_TRUE(std::filesystem::is_empty(setup.data / "Temp"));
    EXPECT_EQ(archive::entryNames(logs / "ARCHIVE.ZIP"), std::vector<std::string>{"ex240308.log"});
    // The two entries are ARCHIVE.ZIP and ex240309.log. A third would mean that the run had left
    // an extracted file among the logs.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(logs), {}), 2);
    // 2026-12-18, issue 47: the bar stood still while the archive was extracted.
    ASSERT_GE(setup.archivePercents.size(), 2u);
    // With at least two reports, the first and the last are separate ones. Repeated percentages
    // are allowed, since is_sorted refuses just a step backwards.
    EXPECT_EQ(setup.archivePercents.front(), 0);
    EXPECT_EQ(setup.archivePercents.back(), 100);
    EXPECT_TRUE(std::is_sorted(setup.archivePercents.begin(), setup.archivePercents.end()));
}

// 2026-12-18, issue 47: the run wrote the tables' version into the registry when it had none.
TEST(RebuildRun, WritesNothingToTheRegistry)
{
    RebuildSetup setup;
    setup.dir.write("logs/day.log",
        "10.0.0.1 - - [09/Mar/2024:10:00:00 +0000] \"GET /a.htm HTTP/1.1\" 200 5 \"-\" \"Mozilla/4.0\"\n");
    setup.addSite(2, (setup.dir / "logs").string() + "/");
    ASSERT_EQ(setup.run(), rebuild::RebuildRun::Outcome::Finished);
    // One log line gives one visit. This shows that the run did its work, so the absent registry
    // files below are not merely the result of a run that read nothing.
    EXPECT_EQ(setup.statistics.VisitsAdded, 1);
    // The store keeps a file for each root inside the test's program folder; a value saved under
    // either root would have created it.
    for (const auto root : {core::RegistryStore::Root::Machine, core::RegistryStore::Root::User})
        EXPECT_FALSE(std::filesystem::exists(setup.store.fileOf(root)));
    EXPECT_FALSE(std::filesystem::exists(setup.data / "Rebuild"));
}

// 2026-12-18, issue 47: a W3C or ISA log without a "#Fields:" line was passed over without a word.
TEST(RebuildRun, ALogWithoutTheFieldsLineItsFormatNeedsIsNamedInABox)
{
    // The site name in the text is addSite's default, "Replay". The same wording is expected for
    // type 0 and for type 5.
    const std::string box =
        "The log file for site Replay was scanned but no #Field definition lines were found so "
        "Ostrel cannot interpret the log file. \r\n\r\nAre you sure this is a W3C Extended log file?";
    struct Case {
        int16_t type;
        std::string line;
        size_t boxes;
    };
    // Types 0 and 5 take their columns from a "#Fields:" line, so a.log without one brings one
    // box. Type 2 has a fixed layout and brings none, even though b.log beside it is not in that
    // layout.
    for (const Case& c : {Case{0, "2024-03-09 10:00:00 10.0.0.1 GET /a.htm - 200", 1},
             Case{5, "10.0.0.1\t-\t2024-03-09\t10:00:00\tGET\t/a.htm\t200", 1},
             Case{2, "10.0.0.1 - - [09/Mar/2024:10:00:00 +0000] \"GET /a.htm HTTP/1.1\" 200 5 \"-\" \"Mozilla/4.0\"",
                 0}}) {
        SCOPED_TRACE(c.type);
        RebuildSetup setup;
        // The second file names its columns: only the first is reported.
        setup.dir.write("logs/a.log", c.line + "\n");
        setup.dir.write("logs/b.log",
            "#Fields: date time c-ip cs-method cs-uri-stem cs-uri-query sc-status\n"
            "2024-03-09 10:00:01 10.0.0.2 GET /a.htm - 200\n");
        setup.addSite(c.type, (setup.dir / "logs").string() + "/");
        ASSERT_EQ(setup.run(), rebuild::RebuildRun::Outcome::Finished);
        // Asserted rather than expected, because shown[0] is read next and an empty list would be
        // indexed out of range.
        ASSERT_EQ(setup.prompter.shown.size(), c.boxes);
        if (c.boxes > 0) {
            EXPECT_EQ(setup.prompter.shown[0].text, box);
            EXPECT_EQ(setup.prompter.shown[0].icon, platform::PromptIcon::Exclamation);
        }
    }
}

}  // namespace
}  // namespace ostrel::test

namespace ostrel::test {
namespace {

// The same log is rebuilt twice, with the Visitor table edited in between. The log holds no names
// and reverse look-ups are off, so the names found after the second run can have come just from
// the table it replaced.
TEST(RebuildEquality, HostAndFriendlyNamesComeFromTheOldVisitorTable)
{
    RebuildSetup setup;
    setup.dir.write("logs/day.log",
        "10.0.0.1 - - [09/Mar/2024:10:00:00 +0000] \"GET /a.htm HTTP/1.1\" 200 5 \"-\" \"Mozilla/4.0\"\n"
        "10.0.0.2 - - [09/Mar/2024:10:00:01 +0000] \"GET /a.htm HTTP/1.1\" 200 5 \"-\" \"Mozilla/4.0\"\n");
    setup.addSite(2, (setup.dir / "logs").string() + "/");
    ASSERT_EQ(setup.run(), rebuild::RebuildRun::Outcome::Finished);
    {
        // What the monitor learnt later: a host name and a friendly name for 10.0.0.1.
        tablestore::TBDBF visitor;
        // The folder and the table name have to be set before OpenRecordSet. These calls report
        // success as 0.
        visitor.Init();
        visitor.setDDFPath(setup.data.string());
        visitor.setTableName("Visitor");
        ASSERT_EQ(visitor.OpenRecordSet(), 0);
        ASSERT_EQ(visitor.GetGreaterThanOrEqual(core::VisitTables::ipKey("10.0.0.1")), 0);
        visitor.setFieldValue("DNS", std::string("host.example"));
        visitor.setFieldValue("Name", std::string("Alice"));
        ASSERT_EQ(visitor.Update(), 0);
        // Closed before the second run, which puts new table files in the place of the old ones.
        visitor.CloseRecordSet();
        visitor.Shutdown();
    }
    ASSERT_EQ(setup.run(), rebuild::RebuildRun::Outcome::Finished);
    const auto visitors = tools::readTableRecords(setup.data, core::VisitTables::Visitor);
    ASSERT_EQ(visitors.size(), 2u);
    EXPECT_NE(visitors[0].find("DNS=host.example Name=Alice"), std::string::npos) << visitors[0];
    // A visitor without a learnt name keeps its address in DNS and an empty Name, so the first
    // visitor's names have not spread to the second.
    EXPECT_NE(visitors[1].find("DNS=10.0.0.2 Name= "), std::string::npos) << visitors[1];
}

}  // namespace
}  // namespace ostrel::test
