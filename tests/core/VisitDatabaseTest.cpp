// SPDX-License-Identifier: GPL-3.0-or-later
// Opening, flushing and closing the visit database on a real data folder.
#include "VisitDatabaseFixture.h"

#include "tests/support/FileSizeLimit.h"
#include "values/FixedText.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Follows the database through its life on disk: the tables and registry version the first open
// makes, what a second open leaves alone, how an open ends on a damaged or locked table, and what
// flush and unload store. The expected layout is plain data that the first test compares through
// controlOf and describeFields. A child process supplies a lock from outside, and a file size
// limit imitates a full disk. Where a test reads rows through readTable, it flushes or unloads the
// layer first.
struct ExpectedTag {
    const char* name;
    const char* expression;  // as the table store keeps it: upper-cased
    bool unique;
};
// Tags are listed in key order from key0, because the first test derives the name of the next,
// absent tag from the length of the list.
struct ExpectedTable {
    const char* name;
    const char* fields;  // name type length, in order
    std::vector<ExpectedTag> tags;
};

// The file format every program of the system shares.
const ExpectedTable EXPECTED[] = {
    {"Visits",
        "RecordNo C 9, IP C 45, Site C 20, Active C 1, Alert C 1, AlertNo N 3, VisitNo C 9, VisitDate D 8, "
        "VisitTime C 8, FirstPage C 20, LastPage C 20, PagesSeen N 9, MinsOn C 6, Browser C 5, Spider C 1, "
        "SpiderT C 15, Referrer C 50, HackRaised C 1, Flags C 10",
        {{"key0", "IP + SITE + DTOS(VISITDATE) + VISITNO", true}, {"key1", "SITE + DTOS(VISITDATE) + VISITNO", false}}},
    {"Visitor",
        "RecordNo C 9, IP C 45, Site C 20, DNS C 50, Name C 25, Visits N 9, Country C 2, FirstVDate D 8, "
        "FirstVTime C 8, LastVDate D 8, LastVTime C 8, Browser C 5, Spider C 1, SpiderT C 15, HackCount N 3, "
        "Flags C 10",
        {{"key0", "IP + SITE", true}}},
    {"Referrers",
        "RecordNo C 9, Name C 50, Site C 20, FirstVDate D 8, FirstVTime C 8, LastVDate D 8, LastVTime C 8, "
        "Visits N 5",
        {{"key0", "NAME + SITE", true}, {"key1", "SITE + STR(VISITS,5)", false}}},
    {"Exceptions", "RecordNo C 9, Site C 20, ExDate D 8, ExTime C 8, Number N 3, Value C 20, IP C 45, VisitNo C 9",
        {{"key0", "SITE + RECORDNO", true}, {"key1", "SITE + DTOS(EXDATE)", false},
            {"key2", "SITE + STR(NUMBER,3)", false}}},
    {"Pages",
        "RecordNo C 9, IP C 45, Site C 20, VisitNo C 9, Page C 40, PageDate D 8, PageTime C 8, PageNo C 9, Status N 3",
        {{"key0", "IP + SITE + VISITNO + PAGENO", true}}},
    {"Downloads",
        "RecordNo C 9, IP C 45, Site C 20, VisitNo C 9, VisitDate D 8, VisitTime C 8, Download C 30, Status N 3",
        {{"key0", "IP + RECORDNO", true}, {"key1", "IP + SITE + VISITNO", false}, {"key2", "SITE + DOWNLOAD", false}}},
    {"DaySum",
        "RecordNo C 9, Site C 20, Dated D 8, Visitors N 9, Alerts N 9, Spiders N 9, Exceptions N 9, Downloads N 9",
        {{"key0", "SITE + DTOS(DATED)", true}}},
};

// Builds the text that ExpectedTable keeps in its fields member, so a whole layout is compared as
// one string. Field numbers run from 1, and the type is a character code: a C field of size 9
// gives "RecordNo C 9".
std::string describeFields(TBDBF& table)
{
    std::string out;
    for (int16_t i = 1; i <= table.TotalFields(); ++i) {
        const std::string name = table.FieldName(i);
        // A type that does not convert becomes 0, and the NUL character this puts in the text
        // makes the comparison fail.
        const int type = table.FieldType(name).toInteger().valueOr(0);
        out += (i > 1 ? ", " : "") + name + " " + char(type) + " " + std::to_string(table.FieldSize(name));
    }
    return out;
}

// Goes by the name each control reports, so the order of the list here does not matter. The
// reference belongs to db and ends with it; an unknown name throws instead of giving a wrong
// control.
TBDBF& controlOf(VisitDatabase& db, std::string_view table)
{
    TBDBF* controls[] = {&db.TBVISITS, &db.TBVIS, &db.TBREF, &db.TBEXP, &db.TBPG, &db.TBDL, &db.TBDAY};
    for (TBDBF* control : controls) {
        if (control->TableName() == table)
            return *control;
    }
    throw std::logic_error("no control for " + std::string(table));
}

// Gives 0 when the file cannot be examined, so check for 0 before comparing two results; two
// missing files would otherwise look like the same one.
ino_t inodeOf(const std::filesystem::path& file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

/// The table holder program, running: it holds one table until it is stopped.
class Holder {
public:
    // Joins two pipes to the child's standard input and output and passes the mode as decimal
    // text. The child may not have opened its table yet when this returns; firstLine is what waits
    // for that.
    Holder(const std::string& folder, const std::string& table, int mode)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // Without this the child would inherit the writing end of its own input and would not see
        // end of file when stop closes ours.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string modeText = std::to_string(mode);
        char* argv[] = {const_cast<char*>(TABLE_HOLDER), const_cast<char*>(folder.c_str()),
            const_cast<char*>(table.c_str()), const_cast<char*>(modeText.c_str()), nullptr};
        // posix_spawn returns its error number directly, so rc can be tested after the descriptors
        // have been dealt with.
        const int rc = posix_spawn(&m_pid, TABLE_HOLDER, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up the child's ends. If it kept out[1], firstLine would block for good
        // on a child that ended without writing, since the pipe would still have a writer.
        close(in[0]);
        close(out[1]);
        m_toChild = in[1];
        m_fromChild = out[0];
        if (rc != 0)
            throw std::runtime_error("cannot start the table holder");
    }
    ~Holder() { stop(); }

    /// The holder's first line: "held" or "failed <status>".
    std::string firstLine()
    {
        std::string line;
        char c;
        // Blocks until the child has written. End of file or an error also ends the loop, so a
        // child that dies early gives a short or empty line, which does not equal "held".
        while (read(m_fromChild, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    /// Lets the holder close its table and end; returns its exit status.
    int stop()
    {
        // Makes a second call harmless, as when the destructor runs after an explicit stop: the
        // descriptors are not closed twice, and the result is -1.
        if (m_pid <= 0)
            return -1;
        // The end of its input is what tells the holder to finish, so the pipes must be closed
        // before waitpid; the other way round, both processes would wait for each other.
        close(m_toChild);
        close(m_fromChild);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
        // A child ended by a signal has no exit status and counts as -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // Zero means there is no child to wait for; stop depends on this.
    pid_t m_pid = 0;
    int m_toChild = -1;
    int m_fromChild = -1;
};

}  // namespace

TEST_F(VisitDatabaseTest, FirstOpenCreatesTheSevenTablesExactlyAndMovesTheVersionToOne)
{
    ASSERT_EQ(registryVersion(), "missing");
    auto db = makeDatabase();
    EXPECT_EQ(db->DatabaseVersion(), 0);
    ASSERT_TRUE(db->InitDatabase()) << errorLog();

    EXPECT_NE(db->EngineHandle(), 0);
    EXPECT_TRUE(db->DatabaseOpen());
    EXPECT_FALSE(db->IPCCOpen());  // not supplied here
    EXPECT_EQ(db->DatabaseVersion(), 1);
    EXPECT_EQ(registryVersion(), "1");

    // Downloads is searched by address, site and visit; every other table by its first tag.
    for (const ExpectedTable& table : EXPECTED) {
        TBDBF& control = controlOf(*db, table.name);
        EXPECT_EQ(control.IndexName(), std::string_view(table.name) == "Downloads" ? "key1" : "key0") << table.name;
        EXPECT_TRUE(std::filesystem::exists(data / (std::string(table.name) + ".DBF"))) << table.name;
        EXPECT_EQ(control.TotalRecords(), 0) << table.name;
        EXPECT_TRUE(control.ContainsRecordNoField) << table.name;
    }
    EXPECT_EQ(errorLog(), "");

    // The error log was checked before this loop because the loop also asks for tags that do not
    // exist. What the open left in the log is thus judged apart from those refused requests.
    for (const ExpectedTable& table : EXPECTED) {
        TBDBF& control = controlOf(*db, table.name);
        EXPECT_EQ(describeFields(control), table.fields) << table.name;
        for (const ExpectedTag& tag : table.tags) {
            // The checks below read the current tag, so a failed switch has to end the test
            // instead of comparing some other tag.
            ASSERT_TRUE(control.SetCurrentIndex(tag.name)) << table.name << " " << tag.name;
            EXPECT_EQ(control.IndexName(), tag.name) << table.name;
            EXPECT_EQ(control.IndexExpression(), tag.expression) << table.name << " " << tag.name;
            EXPECT_EQ(control.IndexFilter(), ".NOT. DELETED()") << table.name << " " << tag.name;
            EXPECT_EQ(control.IndexUnique(), tag.unique) << table.name << " " << tag.name;
        }
        // Tags count from key0, so a table with two of them must refuse "key2".
        const std::string oneMore = "key" + std::to_string(table.tags.size());
        EXPECT_FALSE(control.SetCurrentIndex(oneMore)) << table.name;
    }
}

TEST_F(VisitDatabaseTest, ReferrersSecondTagListsASitesReferrersFromTheMostVisitsDown)
{
    auto db = makeDatabase();
    ASSERT_TRUE(db->InitDatabase());
    // The counts go in unsorted, and 12 tells number order from text order: as unpadded text, from
    // the top down, they would come out as 7, 3, 12.
    for (auto [name, visits] : {std::pair{"http://a.example", 3}, {"http://b.example", 12}, {"http://c.example", 7}}) {
        db->TBREF.Clear();
        db->TBREF.setFieldValue("Name", name);
        db->TBREF.setFieldValue("Site", "Shop");
        db->TBREF.setFieldValue("Visits", int32_t(visits));
        ASSERT_EQ(db->TBREF.Insert(), 0);
    }
    db->FlushDatabase();

    std::vector<std::string> order;
    for (const Record& r : readTable("Referrers", "key1"))
        order.push_back(r.at("Visits"));
    EXPECT_EQ(order, (std::vector<std::string>{"12", "7", "3"}));
}

TEST_F(VisitDatabaseTest, SecondOpenCreatesNothingAndLeavesTheVersionAlone)
{
    {
        // The first database is closed and destroyed before the file is examined, so the second
        // one depends on what is on disk.
        auto first = makeDatabase();
        ASSERT_TRUE(first->InitDatabase());
        first->TBVIS.Clear();
        first->TBVIS.setFieldValue("IP", "10.0.0.1");
        first->TBVIS.setFieldValue("Site", "Shop");
        ASSERT_EQ(first->TBVIS.Insert(), 0);
        first->CloseDatabase();
    }
    const ino_t visitorFile = inodeOf(data / "Visitor.DBF");
    ASSERT_NE(visitorFile, 0u);

    auto second = makeDatabase();
    EXPECT_EQ(second->DatabaseVersion(), 1);
    setRegistryVersion("untouched");  // a write of the version would replace this
    ASSERT_TRUE(second->InitDatabase());
    EXPECT_EQ(second->DatabaseVersion(), 1);
    EXPECT_EQ(registryVersion(), "untouched");
    // The same inode shows that the file was not replaced. It would not show a file emptied in
    // place, which is why the record count is checked as well.
    EXPECT_EQ(inodeOf(data / "Visitor.DBF"), visitorFile);
    EXPECT_EQ(second->TBVIS.TotalRecords(), 1);
    EXPECT_EQ(errorLog(), "");
}

TEST_F(VisitDatabaseTest, ATableThatCannotBeOpenedStopsTheChainButCountriesStillOpen)
{
    makeDatabase()->InitDatabase();  // all seven made; the layer's end closes them
    std::filesystem::remove(data / "Pages.DBF");
    data.write("Pages.DBF", "this is not a table\n");
    writeIpcc({{"001000000000", "AU"}});

    // Creating the tables had moved the version to 1. Set back to 0, it would show a version step
    // taken in spite of the failed open.
    setRegistryVersion("0");
    auto db = makeDatabase();
    EXPECT_FALSE(db->InitDatabase());
    EXPECT_FALSE(db->DatabaseOpen());
    EXPECT_TRUE(db->IPCCOpen());
    EXPECT_EQ(db->DatabaseVersion(), 0);
    EXPECT_EQ(registryVersion(), "0");

    // Open tables answer SetCurrentIndex; the chain stopped at Pages.
    EXPECT_TRUE(db->TBVIS.SetCurrentIndex("key0"));
    EXPECT_TRUE(db->TBREF.SetCurrentIndex("key0"));
    EXPECT_TRUE(db->TBVISITS.SetCurrentIndex("key0"));
    EXPECT_TRUE(db->TBEXP.SetCurrentIndex("key0"));
    // Only Pages was damaged. Downloads and DaySum are still the tables made above, so their
    // refusal shows that the chain did not go on past the failure.
    EXPECT_FALSE(db->TBPG.SetCurrentIndex("key0"));
    EXPECT_FALSE(db->TBDL.SetCurrentIndex("key0"));
    EXPECT_FALSE(db->TBDAY.SetCurrentIndex("key0"));

    std::istringstream lines(errorLog());
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << "no line in DBERROR.LOG";
    EXPECT_NE(line.find(" Pages"), std::string::npos) << line;
    EXPECT_NE(line.find("-"), std::string::npos) << line;  // a negative engine status

    // Nothing is written or flushed while the database is not open.
    db->FlushDatabase();
    db->CloseDatabase();
    // CloseDatabase leaves the tables alone when the database as a whole never opened, so one
    // opened before the failure still answers.
    EXPECT_TRUE(db->TBVIS.SetCurrentIndex("key0"));
}

TEST_F(VisitDatabaseTest, ATableHeldExclusivelyByAnotherProgramFailsTheOpenCleanly)
{
    makeDatabase()->InitDatabase();
    writeIpcc({{"001000000000", "AU"}});
    {
        Holder holder(data.folder(), "Visits", int(tablestore::TBOpenMode::Exclusive));
        // This wait settles the order: without it the layer could reach Visits before the holder
        // has it, and the open would succeed.
        ASSERT_EQ(holder.firstLine(), "held");

        auto db = makeDatabase();
        EXPECT_FALSE(db->InitDatabase());
        EXPECT_FALSE(db->DatabaseOpen());
        EXPECT_TRUE(db->IPCCOpen());
        // Referrers comes before Visits in the chain and is therefore open, while Visits is
        // refused.
        EXPECT_TRUE(db->TBREF.SetCurrentIndex("key0"));
        EXPECT_FALSE(db->TBVISITS.SetCurrentIndex("key0"));
        EXPECT_NE(errorLog().find(" Visits"), std::string::npos) << errorLog();
        // The layer is destroyed while the table is still held, so the clean-up after a failed
        // open is exercised too.
        db.reset();
        EXPECT_EQ(holder.stop(), 0);
    }
    // Once the other program lets go, the database opens as usual.
    auto db = makeDatabase();
    EXPECT_TRUE(db->InitDatabase()) << errorLog();
}

TEST_F(VisitDatabaseTest, FlushCommitsWritesForOtherReadersAndDoesNothingWhenClosed)
{
    auto db = makeDatabase();
    db->FlushDatabase();  // before the open: nothing to do, nothing breaks
    ASSERT_TRUE(db->InitDatabase());
    db->TBEXP.Clear();
    db->TBEXP.setFieldValue("Site", "Shop");
    db->TBEXP.setFieldValue("Number", int16_t(160));
    ASSERT_EQ(db->TBEXP.Insert(), 0);
    db->FlushDatabase();

    // The layer still has its tables open here, so a row seen by this separate control must have
    // been committed by the flush, not by a close.
    const std::vector<Record> rows = readTable("Exceptions");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("Number"), "160");
    // The test set no RecordNo; the insert numbered the record, padded to nine digits.
    EXPECT_EQ(rows[0].at("RecordNo"), "000000001");

    db->CloseDatabase();
    db->FlushDatabase();  // after the close: nothing to do
    EXPECT_FALSE(db->DatabaseOpen());
}

TEST_F(VisitDatabaseTest, UnloadInServiceModeKeepsTheDatabaseOpen)
{
    addSite("Shop").DayVisitors = 4;
    auto db = makeDatabase();
    ASSERT_TRUE(db->InitDatabase());

    state.ServiceMode = true;
    // False means that the unload was refused. The tag switch below checks that the table itself
    // is still open, not just the flag.
    EXPECT_FALSE(db->unload());
    EXPECT_TRUE(db->DatabaseOpen());
    EXPECT_TRUE(db->TBDAY.SetCurrentIndex("key0"));

    state.ServiceMode = false;
    EXPECT_TRUE(db->unload());
    EXPECT_FALSE(db->DatabaseOpen());
    EXPECT_FALSE(db->TBDAY.SetCurrentIndex("key0"));
    // The day's totals were written before the tables closed.
    const std::vector<Record> rows = readTable("DaySum");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("Visitors"), "4");
}

// 2026-12-17, issue 14: a full disk lost every record without a word to the program log.
TEST_F(VisitDatabaseTest, RecordsLostOnAFullDiskAreReportedOncePerSpell)
{
    addSite("Shop");
    auto db = makeDatabase();
    ASSERT_TRUE(db->InitDatabase());
    // Saving the pending visits at once makes LastTableResult the status of this visit's own
    // write.
    const auto addVisit = [&](const std::string& ip) {
        db->AddVisitToDatabase(openVisit(1, ip, at(10, 0, 0)));
        db->savePendingVisits();
        return db->LastTableResult;
    };
    ASSERT_EQ(addVisit("10.0.0.1"), 0);
    ASSERT_EQ(db->FlushDatabase(), 0);
    {
        // The journal cannot grow: no commit reaches the disk.
        FileSizeLimit full(std::filesystem::file_size(data / "Visits.DBF-wal"));
        // The insert only joins the open batch, so it reports success, and the loss first shows at
        // the flush. From then on a write reports its own failure.
        EXPECT_EQ(addVisit("10.0.0.2"), 0) << "batched";
        EXPECT_LT(db->FlushDatabase(), 0);
        EXPECT_LT(addVisit("10.0.0.3"), 0) << "written at once while commits fail";
        // 2026-12-18, issue 33: a flush says whether everything written since the last one is
        // stored, so a read position is never saved past a refused record.
        EXPECT_LT(db->FlushDatabase(), 0) << "a write since the last flush was refused";
        EXPECT_LT(addVisit("10.0.0.4"), 0);
    }
    EXPECT_LT(db->FlushDatabase(), 0) << "a write since the last flush was refused";
    EXPECT_EQ(addVisit("10.0.0.5"), 0);
    EXPECT_EQ(db->FlushDatabase(), 0);

    const std::string log = TempDir::read(programLog.filePath());
    const auto count = [&log](const std::string& text) {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    // Three visits are lost, but they belong to one spell: one line for the loss and one for the
    // recovery.
    EXPECT_EQ(count("Records of Visits could not be saved (-150 Writing to File)"), 1u) << log;
    EXPECT_EQ(count("The visit database saves records again."), 1u) << log;
    std::vector<std::string> kept;
    for (const Record& r : readTable("Visits"))
        kept.push_back(std::string(values::trim(r.at("IP"))));
    EXPECT_EQ(kept, (std::vector<std::string>{"10.0.0.1", "10.0.0.5"}));
}
