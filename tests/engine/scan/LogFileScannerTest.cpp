// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScannerFixture.h"

#include "engine/scan/LogFileReader.h"

#include <sys/stat.h>
#include <sys/time.h>

namespace ostrel::engine::test {
namespace {

// Runs the scanner on real files in the fixture's folder and checks which lines reach the sink and
// what the site remembers for its next scan. Most tests write or append to a log, scan, and
// compare sink, site and program log; the saved position ties one scan to the next and counts from
// 1. Groups of cases cover the choice of the newest file, rotated and overlong logs, column maps,
// yields to the event loop, and the replay of a day after a restart. The FTP tests put a recording
// source in place of a server, so there a scan ends only when the test calls EndScan.
constexpr int16_t W3C = 0;
constexpr int16_t NCSA = 2;

using Scanner = ScannerFixture;

TEST_F(Scanner, FirstScanReadsTheWholeFileWithItsNoticeAndPositionsCountFromOne)
{
    addSite(NCSA);
    write("one\ntwo\nthree\n");
    scan();
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(sink.lines[0].position, 5);  // the next byte to read, counted from 1
    // The three lines take 4 + 4 + 6 = 14 bytes, so the next byte to read is number 15.
    EXPECT_EQ(sites.site(1).LastReadPos, 15);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text.substr(0, 40), "The log file for site: site1 is about to");
    EXPECT_EQ(host.status, (std::vector<std::string>{"Scanning for the first time. Please wait.....", ""}));
    EXPECT_EQ(host.pictures, (std::vector<int>{1, 14}));
    EXPECT_FALSE(state.Busy);
    EXPECT_FALSE(sites.site(1).Scanning);
    EXPECT_EQ(sites.site(1).LastLogFile, logFile().string());
}

// Being in the tray holds back only the message box; the status text is still set.
TEST_F(Scanner, NoNoticeInTheTrayOrAsAService)
{
    addSite(NCSA);
    write("one\n");
    host.inTray = true;
    scan();
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(host.status.front(), "Scanning for the first time. Please wait.....");
}

// 2026-12-17, issue 20: every complete line is decoded once; only an unterminated tail waits.
TEST_F(Scanner, LinesAppendedByAnotherProgramAreReadOnceEach)
{
    addSite(NCSA);
    write("one\n");
    scan();
    // "thr" has no line feed yet, so the second scan gives out "two" alone and the third joins the
    // tail with "ee" to "three".
    append("two\nthr");
    scan();
    append("ee\nfour\n");
    scan();
    scan();  // nothing new: nothing decoded again
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"one", "two", "three", "four"}));
    EXPECT_EQ(sites.site(1).LastReadPos, 20);
}

TEST_F(Scanner, CrLfLogsEndLinesAtCrLfOnly)
{
    addSite(NCSA, "access.log", false);
    write("a\r\nb\nc\r\nd");
    scan();
    // The lone line feed stays inside "b\nc", and "d" waits because no CR LF has followed it.
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"a", "b\nc"}));
}

struct NewestCase {
    const char* name;
    int16_t method;
    std::string mask;
    std::vector<std::pair<std::string, int>> files;  // name, modification second
    std::string chosen;
};

// The parameter comes in through WithParamInterface because ScannerFixture already brings the
// ::testing::Test base; TestWithParam would add a second one.
class NewestFile : public ScannerFixture, public ::testing::WithParamInterface<NewestCase> {};

TEST_P(NewestFile, IsChosenByMaskAndMethod)
{
    const auto& c = GetParam();
    addSite(NCSA, c.mask);
    sites.site(1).SelectMethod = c.method;
    for (const auto& [name, second] : c.files) {
        write("x\n", name);
        // The times are set after the write, which would otherwise leave the current time on the
        // file. Whole seconds let two files tie exactly.
        const struct timeval times[2] = {{1'700'000'000 + second, 0}, {1'700'000'000 + second, 0}};
        ASSERT_EQ(::utimes(logFile(name).c_str(), times), 0);
    }
    // With no match the result is an empty string, not the bare folder.
    EXPECT_EQ(scanner.LogFileName(1), c.chosen.empty() ? "" : folder() + c.chosen);
    // The request for a lookup is cleared and the check time noted even when no file matched.
    EXPECT_FALSE(sites.site(1).LookForNewest);
    EXPECT_EQ(sites.site(1).LastFileCheck, clock.now());
}

// The times run against the names, so each method has its own winner: "alphabetic" takes
// ex030403.log although it is the oldest, "byDate" takes ex030401.log with second 3. On equal
// times the later name wins. A question mark stands for exactly one character, so ex0?.LOG leaves
// out ex011.log.
INSTANTIATE_TEST_SUITE_P(Masks, NewestFile,
    ::testing::Values(NewestCase{"alphabetic", 1, "ex*.log",
                          {{"ex030403.log", 1}, {"ex030401.log", 3}, {"ex030402.log", 2}}, "ex030403.log"},
        NewestCase{
            "byDate", 0, "ex*.log", {{"ex030401.log", 3}, {"ex030402.log", 2}, {"ex030403.log", 1}}, "ex030401.log"},
        NewestCase{
            "byDateLaterNameWhenEqual", 0, "ex*.log", {{"ex030401.log", 3}, {"ex030402.log", 3}}, "ex030402.log"},
        NewestCase{"maskInAnyCase", 1, "EX*.LOG", {{"ex030401.log", 1}, {"other.txt", 2}}, "ex030401.log"},
        NewestCase{"questionMark", 1, "ex0?.LOG", {{"ex01.log", 1}, {"ex011.log", 2}}, "ex01.log"},
        NewestCase{"none", 0, "*.log", {{"access.txt", 1}}, ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(Scanner, ANewerFileIsReadFromItsStartAfterTheOldFilesLastLines)
{
    addSite(NCSA, "ex*.log");
    sites.site(1).SelectMethod = 1;
    write("a1\n", "ex01.log");
    scan();
    append("a2\n", "ex01.log");
    write("b1\n", "ex02.log");
    // The flag makes the scan look for a newer file. The old one must be read to its end before
    // the switch, or "a2" would be lost.
    sites.site(1).LookForNewest = true;
    scan();
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"a1", "a2", "b1"}));
    EXPECT_EQ(sites.site(1).LastLogFile, folder() + "ex02.log");
    // The position belongs to the new file: "b1\n" has 3 bytes, so the next is number 4.
    EXPECT_EQ(sites.site(1).LastReadPos, 4);
}

// 2026-12-17, issue 20: logrotate's create mode renames the log and starts a new one.
TEST_F(Scanner, ARotatedLogIsFinishedThenTheNewOneReadFromItsStart)
{
    addSite(NCSA);
    write("one\n");
    scan();
    append("two\nlast-unterminated");
    // The rename leaves the unread lines in access.log.1, while the site still knows the log by
    // its old name.
    std::filesystem::rename(logFile(), logFile("access.log.1"));
    write("new\n");
    sites.site(1).LookForNewest = true;
    scan();
    // Once the log is replaced, its unterminated tail is given out as a line instead of waiting
    // for a line feed.
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"one", "two", "last-unterminated", "new"}));
    EXPECT_EQ(sites.site(1).LastReadPos, 5);
    EXPECT_NE(programLog().find("was replaced"), std::string::npos);
}

// 2026-12-17, issue 20: copytruncate empties the file in place, and it may grow past the old
// position before the next scan.
TEST_F(Scanner, ATruncatedLogIsReadFromItsStart)
{
    addSite(NCSA);
    write("first line of the old day\n");
    scan();
    std::filesystem::resize_file(logFile(), 0);
    // The new text has 47 bytes against the 26 read before. Judged by size alone the log would
    // merely have grown, and the scan would start in the middle of the new line.
    append("a fresh and rather longer line of the new file\n");
    scan();
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[1].text, "a fresh and rather longer line of the new file");
    EXPECT_NE(programLog().find("was truncated"), std::string::npos);
}

TEST_F(Scanner, AFileShorterThanItsSavedPositionAfterARestartIsReadFromItsStart)
{
    addSite(NCSA);
    write("short\n");
    sites.site(1).LastLogFile = logFile().string();
    // Both saved positions lie far behind the 6 bytes of the file, so neither can be used to read
    // on.
    sites.site(1).LastReadPos = 5001;
    sites.site(1).LastReadPosDay = 3000;
    scan();
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"short"}));
}

TEST_F(Scanner, AnOverlongLineIsCutAndLogged)
{
    addSite(NCSA);
    write(std::string(2 * LogFileReader::MAX_LINE, 'x') + "\nnext\n");
    scan();
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0].text.size(), LogFileReader::MAX_LINE);
    EXPECT_EQ(sink.lines[1].text, "next");
    EXPECT_NE(programLog().find("was cut"), std::string::npos);
}

// The first scan gives out the cut line. The second must still know that it is inside that line:
// it drops the 10 leftover bytes and the 100 appended ones up to the line feed, and only "after"
// is added.
TEST_F(Scanner, AnUnterminatedOverlongLineIsSkippedAcrossScans)
{
    addSite(NCSA);
    write(std::string(LogFileReader::MAX_LINE + 10, 'x'));
    scan();
    append(std::string(100, 'y') + "\nafter\n");
    scan();
    EXPECT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines.back().text, "after");
}

// Empty lines do not reach the sink, but a long run of them ends the scan before "b". The position
// still moves past those already read, so the second scan meets a shorter run and neither repeats
// "a" nor stops again.
TEST_F(Scanner, FiftyEmptyLinesInARowEndTheScan)
{
    addSite(NCSA);
    write("a\n" + std::string(60, '\n') + "b\n");
    scan();
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"a"}));
    scan();
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(Scanner, TheEventLoopRunsEveryHundredLinesWhileBusyAndProgressIsShown)
{
    addSite(NCSA);
    std::string day;
    for (int i = 0; i < 1000; ++i)
        day += "line " + std::to_string(i) + "\n";
    write(day);
    // With an interval of zero, progress is reported at each yield, which makes the count exact:
    // 1000 lines give 10 yields.
    scanner.setProgressInterval(std::chrono::milliseconds(0));
    scan();
    EXPECT_EQ(host.yieldsBusy, std::vector<bool>(10, true));
    ASSERT_EQ(host.progress.size(), 10u);
    // The first 100 lines hold 790 of the 8890 bytes, about 9 percent.
    EXPECT_LT(host.progress.front(), 15);
    EXPECT_EQ(host.progress.back(), 100);
}

// 2026-12-17, issue 20: the user may add sites while a long scan lets the window work.
TEST_F(Scanner, SitesAddedWhileTheScanYieldsDoNotLoseItsPositions)
{
    addSite(NCSA);
    std::string day;
    for (int i = 0; i < 300; ++i)
        day += "line " + std::to_string(i) + "\n";
    write(day);
    // The 300 lines give three yields, so 150 sites join during the scan. The final position must
    // land in the entry of site 1 even if the growing table has moved its entries.
    host.onYield = [this] {
        for (int i = 0; i < 50; ++i)
            addSite(NCSA);
    };
    scan();
    EXPECT_EQ(sink.lines.size(), 300u);
    EXPECT_EQ(sites.site(1).LastReadPos, int32_t(day.size()) + 1);
    EXPECT_FALSE(sites.site(1).Scanning);
}

// 2026-12-17, issue 23: a monitor asked to end in the middle of a long scan.
TEST_F(Scanner, AStopDuringAYieldEndsTheScanAfterItsLineAndTheNextScanReadsOn)
{
    addSite(NCSA);
    std::string day;
    for (int i = 0; i < 250; ++i)
        day += "line " + std::to_string(i) + "\n";
    write(day);
    host.onYield = [this] { host.stopRequested = true; };
    scan();
    EXPECT_TRUE(scanner.stopped());
    ASSERT_EQ(sink.lines.size(), 100u);
    // The saved position is that of the last line handed over, so the next scan neither repeats
    // nor skips a line.
    EXPECT_EQ(sites.site(1).LastReadPos, sink.lines.back().position);
    EXPECT_FALSE(sites.site(1).Scanning);
    EXPECT_FALSE(state.Busy);

    // Both must be reset, or the second scan would be stopped at its own first yield.
    host.onYield = nullptr;
    host.stopRequested = false;
    scan();
    ASSERT_EQ(sink.lines.size(), 250u);
    for (int i = 0; i < 250; ++i)
        EXPECT_EQ(sink.lines[size_t(i)].text, "line " + std::to_string(i));
    EXPECT_EQ(sites.site(1).LastReadPos, int32_t(day.size()) + 1);
}

TEST_F(Scanner, W3cLogWithoutHeaderPausesTheSiteAndStartsOverOnResume)
{
    addSite(W3C);
    write("2026-01-01 10:00:00 1.2.3.4 /\n");
    scan();
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_TRUE(sites.site(1).Paused);
    // Position 0 makes the site start over on resume, so a header added later at the top would be
    // seen.
    EXPECT_EQ(sites.site(1).LastReadPos, 0);
    EXPECT_EQ(sites.site(1).StatusText, "No #Field definition lines in log file");
    // The first box is the notice of a first scan, the second asks about the format.
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_NE(prompter.shown[1].text.find("Are you sure this is a W3C Extended log file?"), std::string::npos);
}

// A header at the very end still counts as found, so the site is not paused. The line before it
// had no map and is dropped for good: the second scan gives out only the appended line.
TEST_F(Scanner, AHeaderArrivingLastMapsTheLinesAfterIt)
{
    addSite(W3C);
    write("2026-01-01 10:00:00 1.2.3.4 /\n#Fields: date time c-ip cs-uri-stem\n");
    scan();
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_FALSE(sites.site(1).Paused);
    EXPECT_EQ(sites.site(1).LastFields, "DATE TIME C-IP CS-URI-STEM");
    append("2026-01-01 10:00:01 1.2.3.4 /a\n");
    scan();
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"2026-01-01 10:00:01 1.2.3.4 /a"}));
    // The saved header rebuilds the map at the start of the second scan.
    EXPECT_EQ(sink.fields,
        (std::vector<std::string>{folder() + "|DATE TIME C-IP CS-URI-STEM", folder() + "|DATE TIME C-IP CS-URI-STEM"}));
}

TEST_F(Scanner, TheMapComesFromThePresetOrTheHeaderWithoutTheQueryColumnUnlessWanted)
{
    addSite(NCSA);
    addSite(W3C, "w3c.log");
    write("#Fields: c-ip date\n1.2.3.4 - - [01/Jan/2026:10:00:00 +0000] \"GET / HTTP/1.1\" 200 5\n");
    write("#Fields: date cs-uri-query c-ip\n2026-01-01 q=1 1.2.3.4\n", "w3c.log");
    scan(1);
    EXPECT_EQ(scanner.scanState(1).columns.ColClientIP, 0);  // the NCSA preset stays
    // The header of this log names no stem, so 6 can only come from the preset. Split at spaces,
    // the request line puts "/" at index 6, counted from 0.
    EXPECT_EQ(scanner.scanState(1).columns.ColUriStem, 6);
    scan(2);
    EXPECT_EQ(scanner.scanState(2).columns.ColClientIP, 2);
    // Leaving out the query does not renumber the rest: c-ip keeps index 2, since the query still
    // takes its place in each line.
    EXPECT_EQ(scanner.scanState(2).columns.ColUriQuery, -1);
    sites.site(2).IncludeQuery = true;
    scan(2);  // the saved header rebuilds the map, now with the query column
    EXPECT_EQ(scanner.scanState(2).columns.ColUriQuery, 1);
}

// If the three mark bytes stayed in front, the line would not begin with "#Fields:" and the W3C
// site would be left without a map.
TEST_F(Scanner, AByteOrderMarkBeforeTheHeaderIsIgnored)
{
    addSite(W3C);
    write("\xEF\xBB\xBF#Fields: date time c-ip\n2026-01-01 10:00:00 1.2.3.4\n");
    scan();
    EXPECT_EQ(sites.site(1).LastFields, "DATE TIME C-IP");
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"2026-01-01 10:00:00 1.2.3.4"}));
}

struct RereadCase {
    const char* name;
    // Both positions count from 1 and fall on line starts: 2,000,001 is the byte after 20,000
    // lines of 100 bytes.
    int32_t positionDay;
    int32_t position;
    int64_t fileSize;
    bool sameDay;
    bool rereads;
    bool liveAtOnce;
};

class DayReread : public ScannerFixture, public ::testing::WithParamInterface<RereadCase> {};

// 2026-12-17, issue 20: a restart rebuilds the day from the log, within the limits.
TEST_P(DayReread, AfterARestartFollowsTheLimits)
{
    const auto& c = GetParam();
    addSite(NCSA);
    // A day of fixed 100-byte lines, written in one go.
    std::string line(99, 'h');
    line += '\n';
    std::string day;
    day.reserve(size_t(c.fileSize));
    while (int64_t(day.size()) < c.fileSize)
        day += line;
    write(day);
    auto& site = sites.site(1);
    // These fields stand for what a site brings back from its last run: the file, where the day
    // began in it, how far it was read and when.
    site.LastLogFile = logFile().string();
    site.LookForNewest = false;
    site.LastReadPos = c.position;
    site.LastReadPosDay = c.positionDay;
    site.LastReadDateTime = c.sameDay ? state.Today.addSeconds(3600) : state.Today.addDays(-1);
    site.LogFileSize = int32_t(day.size());
    ++site.ScanCount;
    scanner.ScanLogFile(1);

    // A line's position is the byte after it. A replay of "smallDay" therefore starts with
    // 2,000,101, while "yesterday" reads on and starts with 4,000,101.
    const int64_t firstPosition = (c.rereads ? c.positionDay : c.position) + 100;
    ASSERT_FALSE(sink.lines.empty());
    EXPECT_EQ(sink.lines.front().position, firstPosition);
    // Replayed lines carry the old position, which lets the sink tell them from new ones; new
    // lines carry 0.
    EXPECT_EQ(sink.lines.front().resumePos, c.rereads ? c.position : 0);
    EXPECT_EQ(sink.lines.back().resumePos, 0);  // the replay ended at the old position
    EXPECT_EQ(site.LiveHits, c.liveAtOnce);
    // The replay must leave no marks behind, or a later scan could take the day for unfinished.
    EXPECT_EQ(site.LastReadPosDay, 0);
    EXPECT_EQ(site.ResumePos, 0);
    EXPECT_FALSE(site.Rereading);
    EXPECT_EQ(console.traces.front().text, "Started First Scan Of The Day");
}

// The part already handled decides between the first three rows: 2,000,000 bytes are replayed with
// live hits at once, 6,000,000 are replayed without them, and 10,000,000 are not replayed. The
// last row has the sizes of the first but was read the day before, so it just reads on.
INSTANTIATE_TEST_SUITE_P(Limits, DayReread,
    ::testing::Values(RereadCase{"smallDay", 2'000'001, 4'000'001, 4'500'000, true, true, true},
        RereadCase{"largeHandledPart", 2'000'001, 8'000'001, 8'500'000, true, true, false},
        RereadCase{"dayOverTenMegabytes", 1'000'001, 11'000'001, 11'500'000, true, false, false},
        RereadCase{"yesterday", 2'000'001, 4'000'001, 4'500'000, false, false, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace ostrel::engine::test

namespace ostrel::engine::test {
namespace {

// Notes each call and transfers nothing, so a started download stays open until the test ends it.
struct RecordingFtp final : LogFtpSource {
    bool FTPConnect(int32_t) override
    {
        ++connects;
        return connectAnswer;
    }
    std::string FTPGetFileName(int32_t) override { return remoteName; }
    void FTPClose(int32_t) override { ++closes; }
    void startDownload(int32_t, int64_t startByte, int timeoutSeconds) override
    {
        downloads.emplace_back(startByte, timeoutSeconds);
    }

    bool connectAnswer = true;
    std::string remoteName = "ex0101.log";
    int connects = 0;
    int closes = 0;
    std::vector<std::pair<int64_t, int>> downloads;  ///< start byte, time-out
};

class FtpScan : public ScannerFixture {
protected:
    FtpScan()
    {
        addSite(2);
        sites.site(1).FTP = true;
        sites.site(1).FTPDomain = "ftp.example.net";
    }
    RecordingFtp ftp;
    // Declared after ftp because it keeps its address: members are built in this order and
    // destroyed in reverse. It shares sites, state and sink with the fixture's own scanner.
    LogFileScanner ftpScanner{{sites, state, settings, log, console, prompter, clock, host, sink, &ftp, "Ostrel", 0}};
};

TEST_F(FtpScan, OnlyStartsTheDownloadFromTheSavedPosition)
{
    ++sites.site(1).ScanCount;
    ftpScanner.ScanLogFile(1);
    EXPECT_EQ(sites.site(1).LastLogFile, "ex0101.log");
    ASSERT_EQ(ftp.downloads.size(), 1u);
    EXPECT_EQ(ftp.downloads[0], (std::pair<int64_t, int>{0, 0}));  // the first scan does not wait
    EXPECT_TRUE(sites.site(1).Scanning);                           // until the transfer's end calls EndScan
    // The transfer goes on after ScanLogFile returns, so Busy is already down while Scanning stays
    // up.
    EXPECT_FALSE(state.Busy);
    ftpScanner.EndScan(1);
    EXPECT_FALSE(sites.site(1).Scanning);

    sites.site(1).LastReadPos = 501;
    ++sites.site(1).ScanCount;
    ftpScanner.ScanLogFile(1);
    // The second scan goes straight to the download without connecting again.
    EXPECT_EQ(ftp.connects, 1);
    EXPECT_EQ(ftp.downloads.back(), (std::pair<int64_t, int>{501, 120}));
}

TEST_F(FtpScan, AConnectionThatFailsTakesTheFailurePath)
{
    sites.site(1).LookForNewest = false;
    sites.site(1).ScanCount = 1;
    ftp.connectAnswer = false;
    ++sites.site(1).ScanCount;
    ftpScanner.ScanLogFile(1);
    EXPECT_TRUE(ftp.downloads.empty());
    EXPECT_EQ(sites.site(1).RetryCount, 1);
    // A failed connection is still closed, once, and counts as one failed scan.
    EXPECT_EQ(ftp.closes, 1);
    EXPECT_NE(programLog().find("Error connecting to FTP site: ftp.example.net"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::engine::test
