// SPDX-License-Identifier: GPL-3.0-or-later
// Read positions saved with the table commits: what a start after a crash, after a clean stop and
// after a checkpoint cut short in its middle takes from READPOS.DAT and READPOS.CMT.
#include "VisitDatabaseFixture.h"

#include "core/visits/ScanCheckpoint.h"
#include "tests/support/FileSizeLimit.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace ostrel;
using namespace ostrel::test;

namespace {

class ScanCheckpointTest : public VisitDatabaseTest {
protected:
    ScanCheckpointTest()
    {
        addSite("Shop").LastReadPos = 100;  // as the sites file of the last clean stop has it
        db = makeDatabase();
        EXPECT_TRUE(db->InitDatabase());
    }

    /// A start of the program: the sites file's position, then the saved ones.
    bool start()
    {
        sites.site(1).LastReadPos = 100;
        sites.site(1).RecoverDay = false;
        sites.site(1).UncertainTo = 0;
        checkpoint = std::make_unique<core::ScanCheckpoint>(sites, *db, programLog, data.path());
        return checkpoint->load();
    }
    /// Killed in the middle of a checkpoint's flush: the settled file is cut short (inside its body,
    /// so its hash no longer matches) and the positions being committed count.
    void killInTheFlush()
    {
        std::fstream settled(data / "READPOS.DAT", std::ios::in | std::ios::out | std::ios::binary);
        settled.seekp(60);
        settled.put('#');
    }
    /// The address's HackCount in the Visitor table, -1 without its record.
    int64_t storedHackCount(const std::string& address)
    {
        if (db->TBVIS.GetEqual(core::VisitTables::visitorRecordKey(address, "Shop")) != 0)
            return -1;
        return db->TBVIS.FieldValue("HackCount").toLong().valueOr(-1);
    }
    /// A scan that reads up to `pos` and ends.
    bool scanTo(int64_t pos)
    {
        checkpoint->beginScan();
        sites.site(1).LastReadPos = pos;
        return checkpoint->endScan();
    }

    std::unique_ptr<VisitDatabase> db;
    std::unique_ptr<core::ScanCheckpoint> checkpoint;
};

TEST_F(ScanCheckpointTest, AStartAfterACrashTakesTheStoredPositionsAndAfterACleanStopTheSitesFiles)
{
    EXPECT_FALSE(start()) << "no saved positions yet";
    ASSERT_TRUE(scanTo(500));

    // Killed: the next start goes on from the last checkpoint and reads its day again.
    EXPECT_TRUE(start());
    EXPECT_EQ(sites.site(1).LastReadPos, 500);
    EXPECT_TRUE(sites.site(1).RecoverDay);
    EXPECT_EQ(sites.site(1).UncertainTo, 0);

    ASSERT_TRUE(scanTo(700));
    ASSERT_TRUE(checkpoint->close());
    EXPECT_FALSE(start()) << "a clean stop leaves the positions to the sites file";
    EXPECT_EQ(sites.site(1).LastReadPos, 100);
    EXPECT_FALSE(sites.site(1).RecoverDay);
}

// A crash in the middle of a checkpoint: its settled file cut short, the positions being
// committed are taken, with the lines that may be stored in part.
TEST_F(ScanCheckpointTest, ACheckpointCutShortLeavesTheCommittedPositionsAndTheLinesInDoubt)
{
    start();
    ASSERT_TRUE(scanTo(500));
    ASSERT_TRUE(scanTo(900));
    killInTheFlush();
    EXPECT_TRUE(start());
    EXPECT_EQ(sites.site(1).LastReadPos, 500);
    EXPECT_EQ(sites.site(1).UncertainTo, 900);
    EXPECT_TRUE(sites.site(1).RecoverDay);
}

// 2026-12-18, issue 33: a kill between the tables' commits left the Visitor table holding a raise
// whose lines were read again, and the count rose twice. Visitor either holds the cut-short
// flush's raise (it committed) or not: the lines read again raise it only in the second case.
TEST_F(ScanCheckpointTest, ALineReadAgainAfterACrashRaisesAHackCountOnce)
{
    for (const bool visitorCommitted : {true, false}) {
        SCOPED_TRACE(visitorCommitted ? "Visitor committed" : "Visitor not committed");
        start();
        const int32_t i = openVisit(1, "10.0.0." + std::to_string(visitorCommitted ? 5 : 6), at(10, 0, 0));
        db->UpdateVisitor(i, true);
        ASSERT_TRUE(scanTo(500));

        checkpoint->beginScan();
        sites.site(1).LastReadPos = 900;
        db->UpdateHackCount(i);
        db->UpdateHackCount(i);  // another visit of the address in the same lines
        ASSERT_TRUE(checkpoint->endScan());
        ASSERT_EQ(storedHackCount(seams.visitors[i].IPAddress), 2);
        if (!visitorCommitted) {
            db->TBVIS.setFieldValue("HackCount", 0);
            ASSERT_EQ(db->TBVIS.Update(), 0);
            commitAll(*db);
        }
        killInTheFlush();
        ASSERT_TRUE(start());
        ASSERT_EQ(sites.site(1).UncertainTo, 900);

        sites.site(1).LastReadPos = 700;  // the day read again, inside the lines in doubt
        db->UpdateHackCount(i);
        db->UpdateHackCount(i);
        sites.site(1).LastReadPos = 1000;  // past them: a new raise
        sites.site(1).UncertainTo = 0;
        db->UpdateHackCount(i);
        commitAll(*db);
        EXPECT_EQ(storedHackCount(seams.visitors[i].IPAddress), 3);
        EXPECT_EQ(seams.visitors[i].HackCount, 3);
        std::filesystem::remove(data / "READPOS.DAT");
        std::filesystem::remove(data / "READPOS.CMT");
    }
}

// 2026-12-18, issue 33: a second kill before the day was read again lost the raises in doubt (the
// start after the first kill saved its positions without them), and a third start raised every
// count of the cut-short flush again; so did the last line in doubt itself.
TEST_F(ScanCheckpointTest, RaisesInDoubtOutliveAnotherCrashAndEachFlushKeepsItsOwnLines)
{
    start();
    const int32_t i = openVisit(1, "10.0.0.7", at(10, 0, 0));
    db->UpdateVisitor(i, true);
    ASSERT_TRUE(scanTo(500));
    const auto stored = [&] { return storedHackCount("10.0.0.7"); };
    const auto setStored = [&](int32_t count) {
        ASSERT_EQ(stored(), 2);
        db->TBVIS.setFieldValue("HackCount", count);
        ASSERT_EQ(db->TBVIS.Update(), 0);
        commitAll(*db);
    };

    // A flush of the lines up to 900 raises the count to 1, and is cut short.
    checkpoint->beginScan();
    sites.site(1).LastReadPos = 900;
    db->UpdateHackCount(i);
    ASSERT_TRUE(checkpoint->endScan());
    killInTheFlush();
    ASSERT_TRUE(start());
    ASSERT_TRUE(start()) << "killed again before the day was read again";
    ASSERT_EQ(sites.site(1).UncertainTo, 900);
    sites.site(1).LastReadPos = 900;  // the raise's own line, the last one in doubt
    db->UpdateHackCount(i);
    EXPECT_EQ(stored(), 1);

    // The day read again is stored up to 700; a flush of the lines up to 1200 raises the count
    // again and is cut short before Visitor committed.
    sites.site(1).LastReadPos = 700;
    ASSERT_TRUE(scanTo(700));
    checkpoint->beginScan();
    sites.site(1).LastReadPos = 1200;
    sites.site(1).UncertainTo = 0;
    db->UpdateHackCount(i);
    ASSERT_TRUE(checkpoint->endScan());
    ASSERT_EQ(stored(), 2);
    setStored(1);
    killInTheFlush();
    ASSERT_TRUE(start());
    ASSERT_EQ(sites.site(1).LastReadPos, 700);
    ASSERT_EQ(sites.site(1).UncertainTo, 1200);
    sites.site(1).LastReadPos = 900;  // the first flush's raise: stored
    db->UpdateHackCount(i);
    EXPECT_EQ(stored(), 1);
    sites.site(1).LastReadPos = 1100;  // the second one's: lost with its flush
    db->UpdateHackCount(i);
    commitAll(*db);
    EXPECT_EQ(stored(), 2);
}

// 2026-12-18, issue 33: a full disk refused the first file of positions being committed while the
// tables still took records, and the start after the crash read those lines again as new.
TEST_F(ScanCheckpointTest, PositionsBeingCommittedThatCannotBeSavedStopTheReadingAtTheLastStoredLine)
{
    start();
    EXPECT_TRUE(std::filesystem::exists(data / "READPOS.CMT")) << "its room is taken at the start";
    ASSERT_TRUE(scanTo(500));
    std::filesystem::remove(data / "READPOS.CMT");
    std::filesystem::create_directory(data / "READPOS.CMT");  // no file can be written there
    EXPECT_FALSE(scanTo(900));
    EXPECT_TRUE(checkpoint->refusing());
    EXPECT_EQ(sites.site(1).LastReadPos, 500);
    EXPECT_TRUE(start()) << "the run did not end with everything stored";
    EXPECT_EQ(sites.site(1).LastReadPos, 500);
}

// 2026-12-18, issue 33: once the tables had refused a checkpoint's records, reading went on only
// at the next start of the program, though the disk had room again long before.
TEST_F(ScanCheckpointTest, ACheckpointTheTablesRefuseWaitsForRoomThenReadsOnFromTheStoredLines)
{
    start();
    const int32_t i = openVisit(1, "10.0.0.7", at(10, 0, 0));
    db->UpdateVisitor(i, true);
    ASSERT_TRUE(scanTo(500));
    const auto hackCount = [&] { return storedHackCount("10.0.0.7"); };
    {
        FileSizeLimit full(std::filesystem::file_size(data / "Visitor.DBF-wal"));
        checkpoint->beginScan();
        sites.site(1).LastReadPos = 900;
        db->UpdateHackCount(i);
        EXPECT_FALSE(checkpoint->endScan());
        EXPECT_TRUE(checkpoint->refusing());
        EXPECT_EQ(sites.site(1).LastReadPos, 500);
        EXPECT_EQ(sites.site(1).UncertainTo, 900) << "the refused commit may have stored some of them";
        EXPECT_FALSE(checkpoint->roomAgain());
        EXPECT_FALSE(scanTo(700)) << "nothing read while refusing is taken as stored";
        EXPECT_EQ(sites.site(1).LastReadPos, 500);
    }
    EXPECT_EQ(hackCount(), 0) << "the raise was refused";
    ASSERT_TRUE(checkpoint->roomAgain());
    sites.site(1).RecoverDay = false;
    checkpoint->readOn();
    EXPECT_FALSE(checkpoint->refusing());
    EXPECT_TRUE(sites.site(1).RecoverDay) << "the day is read again up to the stored lines";

    // The refused lines read again: their raise is stored once, and the reading goes on.
    checkpoint->beginScan();
    sites.site(1).LastReadPos = 800;
    db->UpdateHackCount(i);
    sites.site(1).LastReadPos = 1200;
    sites.site(1).UncertainTo = 0;  // as the scan does past them
    EXPECT_TRUE(checkpoint->endScan());
    EXPECT_EQ(hackCount(), 1);
    ASSERT_TRUE(checkpoint->close());
    EXPECT_FALSE(start()) << "everything stored";
    EXPECT_EQ(sites.site(1).LastReadPos, 100) << "the sites file's, which the stop writes";

    const std::string log = TempDir::read(programLog.filePath());
    for (const std::string line : {"The tables refuse writes", "The data folder takes writes again"}) {
        size_t times = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++times;
        EXPECT_EQ(times, 1u) << line << "\n" << log;
    }
}

// 2026-12-18, issue 33: an exception's mail went out before the commit that stored its line, so a
// kill made the next start read the line again and mail it a second time.
TEST_F(ScanCheckpointTest, AnExceptionsActionsWaitForTheCheckpointThatStoresItsLine)
{
    core::ExType type;
    type.Number = 150;
    type.Description = "The EXE file [filename] was requested";
    type.Raise = true;
    type.Email = true;
    type.EmailAddress = "admin@example.com";
    type.NetMsg = true;
    type.NetDNS = "ops";
    seams.exTypes.push_back(type);
    sites.site(1).LiveHits = true;
    const auto kinds = [&] {
        std::vector<std::string> out;
        for (const auto& call : seams.notifications.calls)
            out.push_back(call.kind);
        return out;
    };
    start();

    checkpoint->beginScan();
    sites.site(1).LastReadPos = 300;
    ASSERT_TRUE(db->AddException(1, 150, at(10, 0, 0), values::Variant("/a.exe"), "10.0.0.1", 1));
    EXPECT_EQ(kinds(), std::vector<std::string>{}) << "its line is not stored yet";
    ASSERT_TRUE(checkpoint->endScan());
    EXPECT_EQ(kinds(), (std::vector<std::string>{"email", "net"}));

    // Out of a scan the tables commit on their own: at once.
    ASSERT_TRUE(db->AddException(1, 150, at(10, 0, 1), values::Variant("/b.exe"), "10.0.0.1", 1));
    EXPECT_EQ(kinds().size(), 4u);

    // A checkpoint that cannot save its positions: the lines are read again later and raise
    // their actions then.
    seams.notifications.calls.clear();
    std::filesystem::remove(data / "READPOS.CMT");
    std::filesystem::create_directory(data / "READPOS.CMT");
    checkpoint->beginScan();
    sites.site(1).LastReadPos = 600;
    ASSERT_TRUE(db->AddException(1, 150, at(10, 0, 2), values::Variant("/c.exe"), "10.0.0.1", 1));
    EXPECT_FALSE(checkpoint->endScan());
    EXPECT_EQ(kinds(), std::vector<std::string>{});
    EXPECT_NE(
        TempDir::read(programLog.filePath()).find("1 exception actions are not carried out now"), std::string::npos);
}

}  // namespace

// 2026-12-18, issue 46: a scan far behind its log commits in larger batches; once caught up, a
// line's position is stored within the live interval again.
TEST_F(ScanCheckpointTest, ACatchUpStoresItsPositionsLessOftenThanALiveScan)
{
    start();
    const auto saved = [this] {
        std::ifstream in(data / "READPOS.DAT", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    checkpoint->beginScan();
    sites.site(1).LastReadPos = 500;
    std::this_thread::sleep_for(core::ScanCheckpoint::INTERVAL + std::chrono::milliseconds(50));
    ASSERT_TRUE(checkpoint->lineHandled(true));
    EXPECT_EQ(saved().find("\t500\t"), std::string::npos) << "a kill now reads the catch-up's lines again";
    ASSERT_TRUE(checkpoint->lineHandled(false));
    EXPECT_NE(saved().find("\t500\t"), std::string::npos);
    EXPECT_TRUE(checkpoint->endScan());
}
