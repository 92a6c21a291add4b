// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"

#include "utilities/archive/ArchiveSettings.h"

using namespace ostrel;
using namespace ostrel::archive;
using test::ArchiveRun;
using test::unzipTestPasses;
namespace fs = std::filesystem;

// Runs the archiving wizard over real files in temporary folders and checks what is left on disk,
// in each folder's ARCHIVE.ZIP and in ARCHIVE.LOG; the last tests cover a zip session on its own,
// the text formats and the settings. A wizard test adds its sites and logs first, because wizard()
// already loads them into the results. The run is then started by ArchiveNow, by the Next button
// or by Activate. The fixture's clock stands still, so the days given to writeLog are the exact
// ages the wizard sees.
TEST_F(ArchiveRun, OldLogsGoIntoEachFolderArchiveByteForByteAndTheRestStays)
{
    // These 65 bytes, line end included, are the size expected in the "Log File" line further
    // down, so the two must change together.
    const std::string a = "10.0.0.1 - - [30/May/2024:10:00:00 +0000] \"GET / HTTP/1.1\" 200 5\n";
    // CR LF, a NUL and a byte above 127 would not survive text conversion or C string handling.
    constexpr char BINARY[] = "binary\r\n\0\xff line\r\n";
    std::string d(BINARY, sizeof BINARY - 1);  // the NUL inside counts, the closing one does not
    d += std::string(200000, 'x');
    // The minimum age is 30 days and must be exceeded: 31 days is archived, 30 days stays. c.txt
    // is old enough but fails the mask, while d.LOG passes it because case does not count.
    writeLog(logs1, "a.log", a, 31);
    writeLog(logs1, "b.log", "today", 30);
    writeLog(logs1, "c.txt", "not a log", 40);
    writeLog(logs2, "d.LOG", d, 100);
    // The folder list is split at semicolons; the spaces around the names and the empty entry
    // between the two semicolons must do no harm.
    addSite("Shop", " " + logs1.path().string() + " ;; " + logs2.path().string() + " ", "*.log");
    // Archiving is switched on for this site, so it is the FTP flag alone that keeps it out.
    addSite("Ftp", logs1.folder(), "*.log", true, true);
    addSite("Off", logs1.folder(), "*.log", false);
    const auto kept = fs::last_write_time(logs1 / "b.log");

    auto w = wizard();
    ASSERT_EQ(w->GridResults[1].status, "Not processed");
    EXPECT_EQ(w->GridResults[1].folder, "Cannot be used with FTP accessed log files");
    w->ArchiveNow();

    EXPECT_FALSE(fs::exists(logs1 / "a.log"));
    EXPECT_FALSE(fs::exists(logs2 / "d.LOG"));
    EXPECT_EQ(test::TempDir::read(logs1 / "b.log"), "today");
    EXPECT_EQ(fs::last_write_time(logs1 / "b.log"), kept);
    EXPECT_TRUE(fs::exists(logs1 / "c.txt"));
    for (const auto& [dir, name, bytes] : {std::tuple{&logs1, "a.log", a}, std::tuple{&logs2, "d.LOG", d}}) {
        const fs::path zip = *dir / "ARCHIVE.ZIP";
        EXPECT_TRUE(unzipTestPasses(zip)) << zip;
        // The entry is the bare file name in its own case, without the folder.
        EXPECT_EQ(entryNames(zip), std::vector<std::string>{name});
        auto stored = readEntry(zip, name);
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored, bytes);
    }

    EXPECT_EQ(w->archivedCount(), 2);
    EXPECT_EQ(w->page(), 3);
    EXPECT_EQ(w->GridResults[0].status, "Complete");
    EXPECT_EQ(w->GridResults[1].status, "Not processed");
    // Finding the text at position 0 makes this a test of the beginning only, so the amount saved
    // is left open.
    EXPECT_EQ(w->lblResults.rfind("Archived 2 log files saving ", 0), 0u) << w->lblResults;
    const std::string text = log();
    // Each line is looked up on its own, so this checks that it is there and not the order. The
    // last one has no line end because the time follows it.
    for (const std::string& line : std::vector<std::string>{
             " Ostrel Archiving Started\n",
             " Site: Shop - " + logs1.folder() + "\n",
             " Log File: " + (logs1 / "b.log").string() + " ( 5 Bytes) Age= 30 Days -- NOT ready for archiving.\n",
             " Log File: " + (logs1 / "a.log").string() + " ( 65 Bytes) Age= 31 Days -- ready for archiving.\n",
             " Zipping: " + (logs1 / "a.log").string() + "\n",
             " Deleted: " + (logs1 / "a.log").string() + "\n",
             " Site: Shop - " + logs2.folder() + "\n",
             " Deleted: " + (logs2 / "d.LOG").string() + "\n",
             " Site: Ftp ARCHIVING NOT ENABLED - ignored.\n",
             " Site: Off ARCHIVING NOT ENABLED - ignored.\n",
             " Archiving Finished\n",
             " Finished. Time taken=",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
    // A file that fails the mask is not even mentioned in the log.
    EXPECT_EQ(text.find("c.txt"), std::string::npos);
    EXPECT_GT(pumps, 0);
}

// 2026-12-18, issue 36: logs were unlinked before the archive reached the disk, and ARCHIVE.LOG
// listed every "Zipping:" line before the first "Deleted:".
TEST_F(ArchiveRun, EachLogIsDeletedOnlyAfterItsArchiveAndFolderAreOnDisk)
{
    addSite("Shop", logs1.folder(), "*.log");
    for (const char* name : {"a.log", "b.log", "c.log"})
        writeLog(logs1, name, std::string(5000, name[0]), 60);
    std::vector<std::pair<ZipStep, fs::path>> steps;
    auto w = wizard();
    // The fixture's wizard() passes no step callback, so the wizard is built again with one that
    // records each step. It has to be loaded again too.
    w = std::make_unique<ArchiveWizard>(ArchiveWizard::Parts{core::Branding{}, sites, 30, false, archiveLog, errors,
        prompter, clock, nullptr, [&](ZipStep step, const fs::path& path) { steps.emplace_back(step, path); }});
    w->Load();
    w->ArchiveNow();
    ASSERT_EQ(w->archivedCount(), 3);
    const fs::path zip = logs1 / "ARCHIVE.ZIP";
    EXPECT_EQ(entryNames(zip), (std::vector<std::string>{"a.log", "b.log", "c.log"}));
    EXPECT_FALSE(fs::exists(undoFileOf(zip)));
    // Per log: the archive's bytes, then its folder, then the log's removal.
    size_t deleted = 0;
    // Both flags describe the log now in work. The folder's sync counts only if the archive's came
    // before it, and a deletion needs both.
    bool archiveSynced = false, folderSynced = false;
    for (const auto& [step, path] : steps) {
        if (step == ZipStep::ArchiveSynced)
            archiveSynced = path == zip;
        if (step == ZipStep::FolderSynced)
            folderSynced = archiveSynced && path == logs1.path();
        if (step == ZipStep::LogDeleted) {
            EXPECT_TRUE(archiveSynced && folderSynced) << path;
            // The next log needs its own two syncs; without this reset those of the first log
            // would vouch for all three.
            archiveSynced = folderSynced = false;
            ++deleted;
        }
    }
    EXPECT_EQ(deleted, 3u);
    // The second and third sessions wrote in place: their old directory was saved first.
    EXPECT_EQ(std::count_if(steps.begin(), steps.end(), [](auto& s) { return s.first == ZipStep::UndoSaved; }), 2);
    const std::string text = log();
    size_t at = 0;
    for (const char* name : {"a.log", "b.log", "c.log"})
        for (const char* what : {" Zipping: ", " Deleted: "}) {
            // Each search starts where the last one ended, so the six lines must come in the order
            // Zipping a, Deleted a, Zipping b and so on.
            const size_t found = text.find(what + (logs1 / name).string() + "\n", at);
            ASSERT_NE(found, std::string::npos) << what << name << "\nin\n" << text;
            at = found;
        }
    EXPECT_TRUE(unzipTestPasses(zip));
}

// An empty ARCHIVE.ZIP (a crash before any byte of it was written) is started again, not refused.
TEST_F(ArchiveRun, AnEmptyArchiveFileIsStartedAfresh)
{
    addSite("Shop", logs1.folder(), "*.log");
    writeLog(logs1, "old.log", "old", 60);
    logs1.write("ARCHIVE.ZIP", "");
    auto w = wizard();
    w->ArchiveNow();
    EXPECT_EQ(w->archivedCount(), 1);
    EXPECT_EQ(entryNames(logs1 / "ARCHIVE.ZIP"), std::vector<std::string>{"old.log"});
}

TEST_F(ArchiveRun, ALaterFileOfTheSameNameIsAddedBesideTheArchivedOne)
{
    // An empty mask matches every name, which lets access.log.1 in although it does not end in
    // .log.
    addSite("Shop", logs1.folder(), "");
    writeLog(logs1, "access.log.1", "first", 60);
    wizard()->ArchiveNow();
    writeLog(logs1, "access.log.1", "second", 40);
    auto w = wizard();
    w->ArchiveNow();
    EXPECT_EQ(w->archivedCount(), 1);
    const fs::path zip = logs1 / "ARCHIVE.ZIP";
    // The second entry gets ~1 before its last extension: access.log.1 becomes access.log~1.1, and
    // the first entry keeps its name and content.
    EXPECT_EQ(entryNames(zip), (std::vector<std::string>{"access.log.1", "access.log~1.1"}));
    EXPECT_EQ(*readEntry(zip, "access.log.1"), "first");
    EXPECT_EQ(*readEntry(zip, "access.log~1.1"), "second");
    EXPECT_TRUE(unzipTestPasses(zip));
    EXPECT_EQ(fs::directory_iterator(logs1.path())->path().filename(), "ARCHIVE.ZIP") << "an empty mask takes every "
                                                                                         "file but the archive";
}

TEST_F(ArchiveRun, NothingToArchiveSaysSoAndAFolderWithoutLogsEndsTheSite)
{
    // The first folder is left empty on purpose. It ends the work on this site, so the log in the
    // second folder stays although it is 90 days old.
    addSite("Empty", logs1.folder() + ";" + logs2.folder(), "*.log");
    writeLog(logs2, "x.log", "x", 90);
    auto w = wizard();
    w->ArchiveNow();
    EXPECT_EQ(w->lblResults, "No new log files were added to the archives.");
    EXPECT_TRUE(fs::exists(logs2 / "x.log")) << "the second folder is not reached";
    const std::string text = log();
    EXPECT_NE(text.find(" No new log files were added to the archives.\n"), std::string::npos);
    EXPECT_EQ(text.find("Site: Empty - " + logs2.folder()), std::string::npos);
}

TEST_F(ArchiveRun, InteractivePagesAskFirstAndAutomaticRunsOnceAndCloses)
{
    addSite("Shop", logs1.folder(), "*.log");
    writeLog(logs1, "old.log", "old", 45);
    auto w = wizard();
    // Answering No must leave the wizard on page 1 with nothing touched.
    prompter.answers = {platform::PromptAnswer::No};
    w->btnNext_Click();
    EXPECT_EQ(w->page(), 1);
    EXPECT_EQ(prompter.shown.back().text, "Are you sure?");
    EXPECT_TRUE(fs::exists(logs1 / "old.log"));
    // The wizard was made with 30 days, which the 45 day old log exceeds. With 60 set here the run
    // goes through to page 3 but leaves the log alone.
    w->txtArchiveDays = 60;  // the age shown is the age used
    prompter.answers = {platform::PromptAnswer::Yes};
    w->btnNext_Click();
    EXPECT_EQ(w->page(), 3);
    EXPECT_TRUE(fs::exists(logs1 / "old.log"));
    EXPECT_EQ(w->nextCaption(), "Finish");
    EXPECT_FALSE(w->backEnabled());
    w->btnNext_Click();
    EXPECT_TRUE(w->closed());

    // A new wizard starts from the fixture's 30 days again, so this time the 45 day old log is
    // archived, with Activate alone and no button pressed.
    auto automatic = wizard(true);
    automatic->Activate();
    EXPECT_TRUE(automatic->closed());
    EXPECT_FALSE(fs::exists(logs1 / "old.log"));
    // A second Activate must not start another run; the count of the first one stands.
    automatic->Activate();
    EXPECT_EQ(automatic->archivedCount(), 1) << "one run only";
}

TEST_F(ArchiveRun, CancelBeforeTheZipKeepsEveryFileAndEndsTheRun)
{
    addSite("Shop", logs1.folder(), "*.log");
    addSite("Later", logs2.folder(), "*.log");
    writeLog(logs1, "old.log", "old", 45);
    writeLog(logs2, "old.log", "later", 45);
    auto w = wizard();
    // One Yes starts the run and the other confirms the cancel.
    prompter.answers = {platform::PromptAnswer::Yes, platform::PromptAnswer::Yes};
    // Cancels from inside the run, at the point where the window would let events in. The label's
    // beginning picks the moment when a log has been chosen but not yet zipped. The test for
    // closed() keeps later pumps from asking again.
    onPump = [&] {
        if (w->busy() && w->lblProc.rfind("Archiving: ", 0) == 0 && !w->closed())
            w->btnCancel_Click();
    };
    w->btnNext_Click();
    EXPECT_TRUE(w->closed());
    EXPECT_EQ(prompter.shown.back().text, "the Wizard is currently processing. Are you sure you want to cancel?");
    EXPECT_TRUE(fs::exists(logs1 / "old.log"));
    EXPECT_TRUE(fs::exists(logs2 / "old.log"));
    EXPECT_FALSE(fs::exists(logs1 / "ARCHIVE.ZIP"));
    EXPECT_NE(log().find(" Archiving cancelled by the user.\n"), std::string::npos);
    // The cancel ends the whole run and not just the current site, so the second site is never
    // begun.
    EXPECT_EQ(log().find("Site: Later - "), std::string::npos);
    // 2026-12-18, issue 36: the user's own cancel was reported as an error.
    EXPECT_FALSE(fs::exists(data / "errors.log"));
    EXPECT_EQ(prompter.shown.size(), 2u) << "the two questions, and no error box";
    EXPECT_EQ(w->errorCount(), 0);
}

TEST_F(ArchiveRun, AnAbortedZipSessionLeavesTheArchiveAsItWas)
{
    const fs::path zip = logs1 / "ARCHIVE.ZIP";
    std::vector<ZipMember> first{{logs1.write("a.log", "first"), {}}};
    ASSERT_TRUE(addToArchive(zip, first));
    std::string big(2000000, '\0');
    // Fills the log with changing bytes instead of one repeated value. The size matters too, as
    // the session must report at least twice for the abort below to happen.
    for (size_t n = 0; n < big.size(); ++n)
        big[n] = char((n * 2654435761u) >> 13);
    std::vector<ZipMember> second{{logs1.write("b.log", big), {}}};
    int reports = 0;
    // The first report returns 1 < 2 and lets the session go on; the second returns 2 < 2, which
    // is false and aborts it.
    auto aborted = addToArchive(zip, second, [&](int) { return ++reports < 2; });
    ASSERT_FALSE(aborted);
    EXPECT_EQ(aborted.error().code, ERR_ZIP_ABORTED);
    // The earlier entry must still be readable and nothing of b.log may remain.
    EXPECT_EQ(entryNames(zip), std::vector<std::string>{"a.log"});
    EXPECT_TRUE(unzipTestPasses(zip));
}

TEST(ArchiveText, FileSizesAndTimesTaken)
{
    struct Size {
        double bytes;
        const char* text;
    };
    // Up to 10000 the size is given in bytes with a space in front, the same space as in "( 65
    // Bytes)" in the log. Above that it is divided by 1000, so 10001 gives "10 K", and 1000000
    // still counts as K. Megabytes have two decimals, and a negative size is unknown.
    for (const Size& c : {Size{10000, " 10000 Bytes"}, Size{10001, "10 K"}, Size{250000, "250 K"},
             Size{1000000, "1000 K"}, Size{1500000, "1.50 Mb"}, Size{-1, "Unknown"}, Size{512, " 512 Bytes"}})
        EXPECT_EQ(ArchiveWizard::FormatFileSize(c.bytes), c.text) << c.bytes;
    // From 75.5 seconds the text changes to minutes with six decimals, 75.5 / 60 = 1.258333, while
    // 12.25 stays in seconds.
    EXPECT_EQ(ArchiveWizard::timeTakenText(75.5), "Finished. Time taken=1.258333 Minutes");
    EXPECT_EQ(ArchiveWizard::timeTakenText(12.25), "Finished. Time taken=12.25 Seconds");
    EXPECT_EQ(ArchiveWizard::rule().size(), 87u);
}

TEST(ArchiveSettings, CommandLineAndSettingsFile)
{
    // The word counts in either case, with a slash or dash in front, written out as "Automatic",
    // and between other arguments.
    for (const auto& [args, automatic] : {std::pair{std::vector<std::string>{"AUTO"}, true}, {{"/auto"}, true},
             {{"-Automatic"}, true}, {{"x", "auto", "y"}, true}, {{}, false}, {{"ARCH"}, false}})
        EXPECT_EQ(isAutomatic(args), automatic);

    // The folders are declared before the objects that take their paths, so they are destroyed
    // after them.
    test::TempDir program, data, machine;
    platform::FakeClock clock;
    core::ProgramLog log{data.path(), clock};
    platform::PasswordProtection passwords{machine.path()};
    core::SettingsFiles files{program.path(), "Ostrel", passwords, log};
    ArchiveSettings settings{data.path(), 0};
    // There is no SETTINGS.INI yet, so the reader must leave the given 0 as it is.
    // effectiveMinimumAge then turns 0, like the negative value at the end, into 30 days.
    ReadSettingsINI(files, settings);
    EXPECT_EQ(settings.minimumAge, 0);
    EXPECT_EQ(effectiveMinimumAge(settings.minimumAge), 30);
    // Written after the settings files object was made and read once, so the second read has to
    // look at the disk again.
    program.write("SETTINGS.INI", "[Ostrel Settings]\r\nDDFPath=/srv/logdata/\r\nAutoArchiveDays=45\r\n");
    ReadSettingsINI(files, settings);
    EXPECT_EQ(settings.dataFolder, "/srv/logdata/");
    EXPECT_EQ(settings.minimumAge, 45);
    EXPECT_EQ(effectiveMinimumAge(-3), 30);
}
