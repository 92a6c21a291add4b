// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewerFixture.h"

#include "core/registry/RegSettings.h"
#include "core/visits/VisitTables.h"
#include "platform/FileNames.h"
#include "tablestore/TBDBF.h"
#include "viewer/program/ViewerSettings.h"

#include <fstream>
#include <map>
#include <sstream>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Starts ViewerProgram against temporary program, machine and user folders and checks what each
// start leaves behind: the result of Main, the boxes kept by the prompter, the log, the stored
// data folder and the opened database. A test lays out its files first and builds or starts the
// viewer afterwards, because the start judges what it finds on disk. The refused starts come
// first, then starts over incomplete or special installs. registryDataFolder opens a registry of
// its own over the same two folders, so it reports what was stored there and not what a running
// viewer holds; "missing" comes back when nothing was stored.
std::string registryDataFolder(const TempDir& machine, const TempDir& user)
{
    core::RegistryStore store(machine.path(), user.path());
    core::cRegistry reg(store);
    return core::GetRegSetting(reg, "Ostrel", "Settings", "DDFPath", "missing").toString();
}

TEST_F(ViewerTest, WithoutTheDatabaseTheUserIsToldToRunTheMonitorFirst)
{
    // Only the site list is written. The monitor is not run, so there are no tables and the start
    // must stop at the missing database.
    program.write("OSTREL.INI", SITES_INI);
    viewer::ViewerProgram viewer(paths(), clock, prompter, opener);
    EXPECT_FALSE(viewer.Main(""));
    // An ASSERT, because the lines below index shown[0], which must not be reached with an empty
    // list.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Ostrel");
    EXPECT_EQ(prompter.shown[0].text,
        "The Ostrel Database has not yet been created. Please run Ostrel for at least 1 day or use Database Create "
        "Wizard before running the viewer.");
    EXPECT_EQ(prompter.shown[0].icon, platform::PromptIcon::Information);
    // The default data folder is stored even so; no table was made.
    EXPECT_EQ(registryDataFolder(machine, user), program.folder() + "Data/");
    EXPECT_FALSE(std::filesystem::exists(dataFolder()));
}

TEST_F(ViewerTest, WithoutSitesTheUserIsToldToSetSomeUp)
{
    // The reverse of the test above: the monitor has run, but this test writes no OSTREL.INI, so
    // the start gets past the database check and stops for want of sites.
    monitor();
    viewer::ViewerProgram viewer(paths(), clock, prompter, opener);
    EXPECT_FALSE(viewer.Main(""));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
        "No Sites have been setup for monitoring. Use Ostrel to setup some sites for monitoring before using the "
        "viewer.");
    // A refused start leaves no database object behind.
    EXPECT_FALSE(viewer.database());
}

TEST_F(ViewerTest, AMissingCountryTableStopsTheStartWithLogLinesOnly)
{
    program.write("OSTREL.INI", SITES_INI);
    // Sites and tables are both there and only the country table is left out, so the start passes
    // the two earlier checks and fails when it opens that table.
    monitor();
    viewer::ViewerProgram viewer(paths(), clock, prompter, opener);
    EXPECT_FALSE(viewer.Main(""));
    EXPECT_TRUE(prompter.shown.empty());
    const std::string text = log();
    const size_t failed = text.find("OstelViewer: Failed to open IPCC 12");
    const size_t aborting = text.find("OstelViewer: Could not open database in " + program.folder() + "Data/ Aborting");
    // Both positions are checked against npos before they are compared. npos is the largest
    // size_t, so the order check alone would still pass if the aborting line were absent.
    EXPECT_NE(failed, std::string::npos) << text;
    EXPECT_NE(aborting, std::string::npos) << text;
    EXPECT_LT(failed, aborting);
}

// 2026-12-18, issue 35: tables of the earlier layout (15-character addresses, 5-digit visit
// numbers) gave lists that were silently wrong.
TEST_F(ViewerTest, TablesOfTheOlderLayoutAreRefusedWithAClearMessage)
{
    std::filesystem::create_directories(dataFolder());
    {
        tablestore::TBDBF older;
        ASSERT_NE(older.Init(), 0);
        older.setDDFPath(dataFolder().string() + "/");
        older.setTableName("Visits");
        // Each entry reads name|type|width. IP is 15 wide here, the number the message below must
        // quote against the 45 now needed.
        std::vector<std::string> fields{"RecordNo|C|9", "IP|C|15", "Site|C|20", "Active|C|1", "Alert|C|1",
            "AlertNo|N|3", "VisitNo|C|5", "VisitDate|D|8", "VisitTime|C|8", "FirstPage|C|20", "LastPage|C|20",
            "PagesSeen|N|5", "MinsOn|C|6", "Browser|C|5", "Spider|C|1", "SpiderT|C|15", "Referrer|C|50",
            "HackRaised|C|1", "Flags|C|10"};
        // The keys are today's, so the table differs from the current layout in its fields and not
        // in its indexes.
        std::vector<std::string> keys = core::VisitTables::Visits.KeyList();
        ASSERT_EQ(older.Create(fields, keys), 0);
        // The table is closed and shut down before the viewer opens the same file.
        older.CloseRecordSet();
        older.Shutdown();
    }
    // Called after the old Visits table is in place. The message expected below quotes the width
    // of 15, so this call must leave that table as it is.
    prepareInstall();
    viewer::ViewerProgram viewer(paths(), clock, prompter, opener);
    EXPECT_FALSE(viewer.Main(""));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_NE(prompter.shown[0].text.find("are of an older layout: Visits.IP holds 15 characters where this version "
                                          "needs 45"),
        std::string::npos)
        << prompter.shown[0].text;
    EXPECT_NE(log().find("are of an older layout"), std::string::npos);
}

TEST_F(ViewerTest, AMissingTableIsCreatedEmptyAndTheProgramFolderComesFromTheCommandLine)
{
    TempDir other;
    // OSTREL.INI is written to this folder alone, so the three sites counted below show that the
    // folder on the command line was the one used.
    other.write("OSTREL.INI", SITES_INI);
    monitor();
    // One country row is enough. Without the table the start would abort, as
    // AMissingCountryTableStopsTheStartWithLogLinesOnly shows.
    writeIpcc(dataFolder(), {{"010000000000", "GB"}});
    // The lookup ignores case, so the removal does not depend on how the table files are
    // capitalised on disk.
    std::filesystem::remove(platform::findFileNoCase(dataFolder(), "DaySum.DBF"));
    std::filesystem::remove(platform::findFileNoCase(dataFolder(), "Referrers.DBF"));
    {
        core::RegistryStore store(machine.path(), user.path());
        core::cRegistry reg(store);
        core::SaveRegSetting(reg, "Ostrel", "Settings", "DDFPath", dataFolder().string());  // no final slash
    }

    viewer::ViewerProgram viewer(paths(), clock, prompter, opener);
    // The blanks around the path must be dropped, or ProgramFolder would not equal other.folder().
    ASSERT_TRUE(viewer.Main("  " + other.path().string() + "  ")) << log();
    EXPECT_EQ(viewer.state().ProgramFolder, other.folder());
    // The folder was stored without its final slash; the start adds it, so file names can be
    // appended directly.
    EXPECT_EQ(viewer.state().DDFPath, dataFolder().string() + "/");
    EXPECT_EQ(viewer.state().Sites.SiteCount(), 3);
    EXPECT_TRUE(std::filesystem::is_directory(dataFolder() / "Temp"));
    ASSERT_TRUE(viewer.database()->DatabaseOpen());
    EXPECT_TRUE(viewer.database()->DatabaseReady());
    EXPECT_EQ(viewer.database()->TBDAY.TotalRecords(), 0);
    // The viewer's own Referrers orders its second tag by the count at the default width.
    tablestore::TBDBF& referrers = viewer.database()->TBREF;
    ASSERT_TRUE(referrers.SetCurrentIndex("key1"));
    // STR right-aligns the number, so the text order of the key is also the number order within a
    // site: " 9" sorts before "10", while unpadded "9" would sort after it.
    EXPECT_EQ(referrers.IndexExpression(), "SITE + STR(VISITS)");
    EXPECT_EQ(viewer.database()->TBDL.IndexName(), "key1");
}

TEST_F(ViewerTest, TheViewerNeverChangesATableFile)
{
    prepareInstall();
    {
        // The writer lives in this block only, so it is gone before the first snapshot and cannot
        // alter a file between the two.
        auto m = monitor();
        m->visit({.site = "alpha", .ip = "10.0.0.1", .start = at(11, 0)});
        m->commit();
    }
    // Maps each .DBF file name to its full bytes. The map sorts by name, so the order in which the
    // directory is listed does not affect the comparison. Files with other extensions are not
    // compared.
    auto contents = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dataFolder())) {
            if (entry.path().extension() == ".DBF")
                files[entry.path().filename().string()] = TempDir::read(entry.path());
        }
        return files;
    };
    const auto before = contents();
    // Guards the comparison at the end: two empty snapshots would be equal as well.
    ASSERT_EQ(before.size(), 8u);
    {
        auto viewer = startViewer();
        auto lists = dayLists(*viewer);
        lists->Form_Load();
        lists->ToolClick("miVisitors");
        lists->ToolClick("miExceptions");
        lists->ToolClick("miCurrent");
        // Shows that the lists really read the visit written above, so the files are not unchanged
        // merely because nothing was opened.
        EXPECT_EQ(lists->LiveVisitors, 1);
    }
    // Taken after the viewer and its lists are destroyed, so a write made while closing would be
    // caught too.
    EXPECT_EQ(contents(), before);
}

TEST_F(ViewerTest, BuiltInExceptionTypesAreTheViewersOwn)
{
    prepareInstall();
    auto viewer = startViewer();
    const std::vector<core::ExType>& types = viewer->state().ExTypes;
    ASSERT_EQ(types.size(), 47u);
    // FindExceptionType gives a position counted from 1 and 0 for an unknown number, hence the - 1
    // before indexing. Number 402 at the end of this test is the unknown case.
    const core::ExType& returning = types[size_t(core::FindExceptionType(types, 132) - 1)];
    EXPECT_EQ(returning.Value.toString(), "5");
    const core::ExType& often = types[size_t(core::FindExceptionType(types, 133) - 1)];
    EXPECT_TRUE(often.Raise);
    EXPECT_FALSE(often.Email);
    EXPECT_EQ(often.Value.toString(), "25");
    EXPECT_EQ(
        types[size_t(core::FindExceptionType(types, 404) - 1)].Description, "HTTP Page [lastpage] not found 404 error");
    EXPECT_EQ(core::FindExceptionType(types, 402), 0);
}

TEST_F(ViewerTest, AnExceptionTypesFileReplacesTheBuiltInListAndCountriesAreRead)
{
    prepareInstall();
    program.write("EXTYPES.INI",
        "[Exception Types]\r\n[404]\r\nNumber=404\r\nDescription=Lost page, really\r\nValue=abc\r\nRaise=True\r\n");
    program.write("Data/Countries.txt", "GB,United Kingdom\r\nx,Short\r\n");
    auto viewer = startViewer();
    const std::vector<core::ExType>& types = viewer->state().ExTypes;
    // One entry, not 48: the file takes the place of the built-in list and is not merged into it.
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0].Description, "Lost page, really");  // the core reads a value whole
    EXPECT_EQ(types[0].Value.toString(), "abc");
    ASSERT_EQ(viewer->state().Countries.size(), 2u);
    // A one-letter code is kept and padded to two characters, so "x" is found as "x ".
    EXPECT_EQ(viewer->state().Countries[1].code, "x ");
}

TEST_F(ViewerTest, ErrorsGoToABoxAndTheLogAndOnlyWebAddressesAreOpened)
{
    prepareInstall();
    auto viewer = startViewer();
    viewer->reporter().ReportError("frmViewer.LoadData", values::Error{5, "Invalid procedure call"});
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, platform::PromptIcon::Critical);
    EXPECT_NE(prompter.shown[0].text.find("Invalid procedure call From frmViewer.LoadData"), std::string::npos);
    EXPECT_NE(log().find("OstelViewer: Invalid procedure call From frmViewer.LoadData"), std::string::npos);

    viewer->reporter().OpenURL("");
    viewer->reporter().OpenURL("javascript:alert(1)");
    viewer->reporter().OpenURL("http://example.org/x");
    // Three calls leave two addresses, in call order: the first call ends at DEFAULT_APP_DOMAIN,
    // the javascript: address opens nothing and the web address passes unchanged.
    EXPECT_EQ(
        opener.openedAddresses, (std::vector<std::string>{core::Branding::DEFAULT_APP_DOMAIN, "http://example.org/x"}));
}

}  // namespace
