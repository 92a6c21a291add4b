// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScannerFixture.h"

#include "engine/scan/LogFileReader.h"

#include <cerrno>
#include <cstring>

namespace ostrel::engine::test {
namespace {

using ScannerFault = ScannerFixture;

TEST_F(ScannerFault, AVanishedFolderFailsEachScanAndTheFourthPausesTheSite)
{
    addSite(2);
    write("one\n");
    scan();
    std::filesystem::remove_all(logs);
    for (int i = 0; i < 4; ++i) {
        sites.site(1).LookForNewest = true;
        scan();
        EXPECT_EQ(sites.site(1).Paused, i == 3);
        EXPECT_FALSE(state.Busy);
        EXPECT_FALSE(sites.site(1).Scanning);
    }
    EXPECT_EQ(sites.site(1).StatusText, "No log files found in folder");
    EXPECT_EQ(sites.site(1).RetryCount, 4);
    EXPECT_EQ(console.traces.back().text, "ERROR:0  " + logFile().string());
    EXPECT_NE(prompter.shown.back().text.find("No log file was found in the folder:" + folder()), std::string::npos);
    EXPECT_NE(programLog().find("No log file was found in the folder: " + folder() + " using mask: access.log"),
        std::string::npos);
}

TEST_F(ScannerFault, AsAServiceAMissingFileGoesToTheEventLogWithoutABox)
{
    addSite(2);
    state.ServiceMode = true;
    scan();
    EXPECT_TRUE(prompter.shown.empty());
    ASSERT_FALSE(console.logEvents.empty());
    EXPECT_EQ(console.logEvents[0].text, "No log file was found in the folder:" + folder() + " Using mask:access.log");
    EXPECT_EQ(console.traces.back().text, "Check the Service has access to: " + folder());
}

// A file that cannot be read (here a folder under the log's name, which even root cannot read as
// a file) takes the failure path with the system's error text.
TEST_F(ScannerFault, AnUnreadableFileReportsItsError)
{
    addSite(2);
    std::filesystem::create_directories(logFile());
    auto& site = sites.site(1);
    site.LastLogFile = logFile().string();
    site.LookForNewest = false;
    site.ScanCount = 1;
    scan();
    EXPECT_EQ(site.RetryCount, 1);
    EXPECT_EQ(site.StatusText.rfind("Error: Is a directory - ", 0), 0u) << site.StatusText;
    EXPECT_FALSE(state.Busy);
    std::filesystem::remove(logFile());
    write("back\n");
    scan();
    EXPECT_EQ(site.RetryCount, 0);
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"back"}));
}

std::string numberedLines(int first, int count)
{
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += "10.0.0." + std::to_string(i % 250 + 1) + " line " + std::to_string(i) + "\n";
    return text;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t end = std::min(text.find('\n', begin), text.size());
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// 2026-12-18, issue 34: a live log cut to its first half was read again from its start, and its
// early lines stored twice. A file that still begins as before is followed from the cut.
TEST_F(ScannerFault, ALogCutToItsFirstHalfIsFollowedFromTheCut)
{
    struct Case {
        const char* name;
        bool atLineEnd;  ///< the cut falls at a line end, not inside a line
        bool grownPast;  ///< it grows past the old position before the next scan
    };
    const Case cases[] = {{"atLineEnd", true, false}, {"insideALine", false, false}, {"grownPast", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".log";
        const int32_t site = addSite(2, name);
        sink.lines.clear();
        const std::string day = numberedLines(0, 40);
        write(day, name);
        scan(site);
        ASSERT_EQ(sink.lines.size(), 40u);
        size_t cut = day.size() / 2;
        if (c.atLineEnd)
            cut = day.find('\n', cut) + 1;
        else if (day[cut - 1] == '\n')
            ++cut;
        std::filesystem::resize_file(logFile(name), cut);
        if (c.grownPast) {
            append(numberedLines(100, 40), name);
        } else {
            scan(site);  // followed from its end
            append(numberedLines(100, 5), name);
        }
        scan(site);
        // Read on from the cut (or the old position), at the next line start.
        const std::string content = ostrel::test::TempDir::read(logFile(name));
        const size_t from = c.grownPast ? day.size() : cut;
        const size_t lineStart = content[from - 1] == '\n' ? from : content.find('\n', from) + 1;
        const std::vector<std::string> all = sink.texts();
        EXPECT_EQ(std::vector<std::string>(all.begin() + 40, all.end()), splitLines(content.substr(lineStart)));
    }
    EXPECT_NE(programLog().find("was cut to"), std::string::npos);
    EXPECT_NE(programLog().find("was rewritten in place after its start"), std::string::npos);
}

// 2026-12-18, issue 34: logrotate's copytruncate copies the log and empties it while the server
// writes on; the lines written since the last scan are only in the copy. They are read from it,
// then the emptied log from its start: every line of the two files once, in order.
TEST_F(ScannerFault, CopyTruncateUnderAWriterLosesNoLineOfTheCopy)
{
    addSite(2, "access.log");
    write(numberedLines(0, 10));
    scan();
    const pid_t writer = ::fork();
    if (writer == 0) {
        const int fd = ::open(logFile().c_str(), O_WRONLY | O_APPEND);
        for (int i = 10; i < 400 && fd >= 0; ++i) {
            const std::string line = numberedLines(i, 1);
            if (::write(fd, line.data(), line.size()) != ssize_t(line.size()))
                ::_exit(1);
            ::usleep(1000);
        }
        ::_exit(0);
    }
    // Scans while the server writes; the copy and the truncation at about the middle.
    bool rotated = false;
    int status = 0;
    while (::waitpid(writer, &status, WNOHANG) == 0) {
        scan();
        if (!rotated && std::filesystem::file_size(logFile()) > 200 * 20) {
            scan();
            ::usleep(5000);  // lines written since that scan: only the copy will hold them
            std::filesystem::copy_file(logFile(), logFile("access.log.1"));
            std::filesystem::resize_file(logFile(), 0);
            rotated = true;
        }
        ::usleep(3000);
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(rotated);
    scan();
    std::vector<std::string> expected = splitLines(ostrel::test::TempDir::read(logFile("access.log.1")));
    for (const std::string& line : splitLines(ostrel::test::TempDir::read(logFile())))
        expected.push_back(line);
    EXPECT_EQ(sink.texts(), expected);
    EXPECT_NE(programLog().find("was truncated"), std::string::npos);
    EXPECT_EQ(programLog().find("may be lost"), std::string::npos);
}

// 2026-12-18, issue 34: without the copy the loss went unsaid.
TEST_F(ScannerFault, CopyTruncateWithoutTheCopySaysWhatMayBeLost)
{
    addSite(2);
    write(numberedLines(0, 10));
    scan();
    append(numberedLines(10, 5));
    std::filesystem::resize_file(logFile(), 0);
    append(numberedLines(20, 1));
    scan();
    EXPECT_EQ(sink.texts().back(), "10.0.0.21 line 20");
    EXPECT_NE(programLog().find("no copy of it was found beside it; lines written after position " +
                  std::to_string(numberedLines(0, 10).size() + 1) + " may be lost"),
        std::string::npos)
        << programLog();
}

// 2026-12-18, issue 34: a service never shows the trace, and the program log said nothing.
TEST_F(ScannerFault, AVanishedLogIsLoggedOnceAndAgainWhenItIsReadAgain)
{
    addSite(2);
    state.ServiceMode = true;
    write("one\n");
    scan();
    std::filesystem::remove(logFile());
    for (int i = 0; i < 5; ++i)
        scan();
    EXPECT_TRUE(sites.site(1).Paused);
    const std::string failed =
        "The log file " + logFile().string() + " of site site1 cannot be read: " + std::strerror(ENOENT);
    std::string log = programLog();
    EXPECT_NE(log.find(failed), std::string::npos) << log;
    EXPECT_EQ(log.find(failed), log.rfind(failed)) << "once, not at every scan";
    EXPECT_NE(log.find("Site site1 is paused after 4 failed scans in a row"), std::string::npos);
    sites.site(1).Paused = false;  // resumed by the user
    write("two\n");
    scan();
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"one", "two"}));
    EXPECT_NE(
        programLog().find("The log file " + logFile().string() + " of site site1 is read again"), std::string::npos);
}

// 2026-12-18, issue 34: the cut of an over-long line fell between the CR and the LF of a line
// just short of the limit, and the next line was skipped as the cut line's rest.
TEST_F(ScannerFault, ACrLfLineJustShortOfTheLimitKeepsTheNextLine)
{
    addSite(2, "access.log", false);
    const std::string longLine(LogFileReader::MAX_LINE - 1, 'x');
    write(longLine + "\r\nnext\r\n");
    scan();
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0].text, longLine);
    EXPECT_EQ(sink.lines[1].text, "next");
    EXPECT_EQ(programLog().find("was cut"), std::string::npos);
}

// 2026-12-18, issue 33: with the tables refusing writes the scan read on to the log's end.
TEST_F(ScannerFault, WhenTheTablesRefuseWritesTheScanStopsAndTheSiteWaits)
{
    addSite(2);
    write("one\ntwo\nthree\nfour\n");
    host.storeLines = 2;
    scan();
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_FALSE(state.Busy);
    EXPECT_FALSE(sites.site(1).Scanning);
    EXPECT_EQ(sites.site(1).StatusText.rfind("Waiting: the tables refuse writes", 0), 0u) << sites.site(1).StatusText;
    append("five\n");
    scan();
    EXPECT_EQ(sink.lines.size(), 3u) << "no line is read while the tables refuse writes";
    EXPECT_FALSE(state.Busy);
}

}  // namespace
}  // namespace ostrel::engine::test
