// SPDX-License-Identifier: GPL-3.0-or-later
// A rebuild broken off (cancelled, killed, out of disk) leaves the old tables byte for byte, and
// a damaged or hostile archive is reported and passed over without writing outside Temp/.
#include "RebuildFixture.h"

#include "rebuild/ArchiveExtract.h"
#include "rebuild/RebuildFolder.h"
#include "tests/support/FileSizeLimit.h"

#include <csignal>
#include <fstream>

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

/// Every file of the seven tables, with the size and a hash of its bytes.
std::map<std::string, std::string> tableBytes(const fs::path& data)
{
    std::map<std::string, std::string> bytes;
    for (const std::string& name : rebuild::RebuildFolder::tableFiles())
        for (const char* suffix : {"", "-wal"})
            // A reader's empty journal holds nothing of the table.
            if (fs::exists(data / (name + suffix)) && fs::file_size(data / (name + suffix)) > 0) {
                const std::string content = TempDir::read(data / (name + suffix));
                bytes[name + suffix] = std::to_string(content.size()) + " bytes, hash " +
                    std::to_string(std::hash<std::string>{}(content));
            }
    return bytes;
}

/// A data folder whose tables a first rebuild of a small day has filled, and a larger day in the
/// log folder for the rebuild under test.
struct OldTables : RebuildSetup {
    fs::path logs = dir / "logs";
    std::map<std::string, std::string> before;

    explicit OldTables(int visitors = 2000)
    {
        generateDay("ncsa", logs / "a.log", 20, 1);
        addSite(2, logs.string() + "/");
        EXPECT_EQ(run(), rebuild::RebuildRun::Outcome::Finished);
        generateDay("ncsa", logs / "b.log", visitors, 2);
        before = tableBytes(data);
        EXPECT_EQ(before.size(), 7u);
    }
};

TEST(RebuildFault, CancelMidwayLeavesTheOldTables)
{
    OldTables setup;
    int turns = 0;
    setup.yield = [&] { return ++turns < 50; };
    EXPECT_EQ(setup.run(), rebuild::RebuildRun::Outcome::Cancelled);
    EXPECT_GE(turns, 50) << "the run was cut short midway";
    EXPECT_EQ(tableBytes(setup.data), setup.before);
    EXPECT_FALSE(fs::exists(setup.data / "Rebuild"));
}

TEST(RebuildFault, KillMidwayLeavesTheOldTablesAndTheNextStartClean)
{
    OldTables setup(4000);
    QProcess runner;
    runner.start(OSTREL_REBUILD_RUNNER,
        {QString::fromStdString(setup.dir.path().string()), QString::fromStdString(setup.logs.string()), "2"});
    ASSERT_TRUE(runner.waitForStarted());
    // Killed while it reads the larger day, its new tables half written.
    ASSERT_TRUE(runner.waitForReadyRead(60000));
    runner.waitForFinished(700);
    ASSERT_EQ(runner.state(), QProcess::Running) << runner.readAllStandardOutput().toStdString();
    ::kill(pid_t(runner.processId()), SIGKILL);
    runner.waitForFinished();
    EXPECT_TRUE(fs::exists(setup.data / "Rebuild"));
    EXPECT_EQ(tableBytes(setup.data), setup.before);

    // The next start removes the partial tables and rebuilds.
    EXPECT_EQ(setup.run(), rebuild::RebuildRun::Outcome::Finished);
    EXPECT_FALSE(fs::exists(setup.data / "Rebuild"));
    EXPECT_NE(tableBytes(setup.data), setup.before);
}

TEST(RebuildFault, SwapBrokenOffIsFinishedAtTheNextStart)
{
    // 2026-12-18, issue 47: the tables of a finished rebuild are never half swapped.
    TempDir dir;
    const fs::path data = dir / "Data";
    for (const std::string& name : rebuild::RebuildFolder::tableFiles()) {
        dir.write("Data/" + name, "old");
        dir.write("Data/" + name + "-wal", "old journal");
        dir.write("Data/Rebuild/" + name, "new");
    }
    dir.write("Data/Rebuild/READY", "swap\n");
    // Killed after the first table was put in place.
    fs::rename(data / "Rebuild" / "Visits.DBF", data / "Visits.DBF");
    fs::remove(data / "Visits.DBF-wal");

    rebuild::RebuildFolder folder(data);
    const auto recovered = folder.recover();
    ASSERT_TRUE(recovered);
    EXPECT_NE(recovered->find("put in place"), std::string::npos);
    for (const std::string& name : rebuild::RebuildFolder::tableFiles()) {
        EXPECT_EQ(TempDir::read(data / name), "new") << name;
        EXPECT_FALSE(fs::exists(data / (name + "-wal"))) << name;
    }
    EXPECT_FALSE(fs::exists(data / "Rebuild"));
}

TEST(RebuildFault, FullDiskLeavesTheOldTablesAndSaysSo)
{
    // 2026-12-18, issue 47: a refusal that a later flush no longer reports still fails the run.
    OldTables setup;
    {
        // No file may grow past 256 KiB: the new tables cannot hold the larger day.
        FileSizeLimit full(256 * 1024);
        EXPECT_EQ(setup.run(), rebuild::RebuildRun::Outcome::Failed);
    }
    EXPECT_EQ(tableBytes(setup.data), setup.before);
    EXPECT_FALSE(fs::exists(setup.data / "Rebuild"));
    const std::string errors = TempDir::read(setup.data / "errors.log");
    EXPECT_NE(errors.find("refuse writes"), std::string::npos) << errors;
}

/// Writes a zip archive with the given entries through Python's zipfile, which stores any name.
void writeZip(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string script = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n";
    for (const auto& [name, text] : entries)
        script += "z.writestr(" + std::string("'") + name + "','" + text + "')\n";
    script += "z.close()\n";
    QProcess python;
    python.start("/usr/bin/python3", {"-c", QString::fromStdString(script), QString::fromStdString(archive.string())});
    ASSERT_TRUE(python.waitForFinished(30000) && python.exitCode() == 0);
}

TEST(RebuildFault, HostileOrDamagedArchivesArePassedOver)
{
    const std::string line = "10.0.0.1 - - [09/Mar/2024:10:00:00 +0000] \"GET /a.htm HTTP/1.1\" 200 5 \"-\" \"x\"\\n";
    struct Case {
        const char* name;
        std::function<void(const fs::path& archive)> write;
        const char* reported;
        int visits;  ///< the archive's entry "ok.log" read too, or not
    };
    const Case cases[] = {
        {"climbing entry",
            [&](const fs::path& a) {
                writeZip(a, {{"../x.log", line}, {"ok.log", line}});
            },
            "points outside", 2},
        {"absolute entry",
            [&](const fs::path& a) {
                writeZip(a, {{"/x-rebuild-test.log", line}, {"ok.log", line}});
            },
            "points outside", 2},
        {"damaged archive", [](const fs::path& a) { std::ofstream(a) << "PK\x03\x04 not really a zip"; },
            "cannot be read", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RebuildSetup setup;
        const fs::path logs = setup.dir / "logs";
        setup.dir.write(
            "logs/day.log", "10.0.0.2 - - [09/Mar/2024:11:00:00 +0000] \"GET /b.htm HTTP/1.1\" 200 5 \"-\" \"y\"\n");
        c.write(logs / "ARCHIVE.ZIP");
        setup.addSite(2, logs.string() + "/");
        EXPECT_EQ(setup.run(), rebuild::RebuildRun::Outcome::Finished);
        EXPECT_NE(TempDir::read(setup.data / "errors.log").find(c.reported), std::string::npos)
            << TempDir::read(setup.data / "errors.log");
        EXPECT_EQ(setup.statistics.VisitsAdded, c.visits);
        EXPECT_FALSE(fs::exists(setup.data / "x.log"));
        EXPECT_FALSE(fs::exists(setup.dir / "x.log"));
        EXPECT_FALSE(fs::exists("/x-rebuild-test.log"));
        EXPECT_TRUE(fs::is_empty(setup.data / "Temp"));
    }
}

TEST(RebuildFault, AnExtractedFileNeverReplacesOne)
{
    TempDir dir;
    dir.write("Temp/day.log", "mine");
    writeZip(dir / "ARCHIVE.ZIP", {{"day.log", "archived"}, {"other.log", "archived"}});
    const rebuild::ExtractResult result = rebuild::extractArchive(dir / "ARCHIVE.ZIP", dir / "Temp");
    EXPECT_EQ(TempDir::read(dir / "Temp" / "day.log"), "mine");
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files[0].filename(), "other.log");
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems[0].find("exists"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::test
