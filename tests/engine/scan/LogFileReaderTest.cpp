// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/LogFileReader.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace ostrel::engine {
namespace {

// Checks how LogFileReader splits the bytes of a temporary file into lines, with the same steps
// for each table row: open the file, read until no complete line is left, then compare lines, tail
// and offset. A second test covers lines longer than MAX_LINE, which come out cut, after which the
// reader drops bytes up to the next line break.
struct ReadCase {
    const char* name;
    std::string bytes;
    bool unixLines;
    std::vector<std::string> lines;
    std::string tail;
};

class LogFileReaderCases : public ::testing::TestWithParam<ReadCase> {};

TEST_P(LogFileReaderCases, ReturnsCompleteLinesAndHoldsBackTheTail)
{
    const auto& c = GetParam();
    ostrel::test::TempDir dir;
    const auto file = dir.write("log", c.bytes);
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    LogFileReader reader(fd, 0, c.unixLines);
    std::vector<std::string> lines;
    std::string_view line;
    bool cut = false;
    // The view owns no bytes, so each line is copied before the next call can reuse what it points
    // to.
    while (reader.GetNextLine(line, cut) == LogFileReader::Next::Line)
        lines.emplace_back(line);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(reader.tail(), c.tail);
    // The offset counts only the bytes of lines given out, breaks included: "a\nhalf" has 6 bytes
    // and a tail of 4, which leaves 2, the start of "half".
    EXPECT_EQ(reader.offset(), int64_t(c.bytes.size() - c.tail.size()));
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Lines, LogFileReaderCases,
    ::testing::Values(ReadCase{"lf", "a\nbb\n", true, {"a", "bb"}, ""},
        ReadCase{"lfKeepsCr", "a\r\nb\n", true, {"a\r", "b"}, ""},
        ReadCase{"unterminatedTail", "a\nhalf", true, {"a"}, "half"},
        ReadCase{"crlf", "a\r\nb\r\n", false, {"a", "b"}, ""},
        ReadCase{"crlfLoneLfInLine", "a\nb\r\nc", false, {"a\nb"}, "c"},
        ReadCase{"emptyLines", "\n\nx\n", true, {"", "", "x"}, ""},
        ReadCase{"lineOverBlocks", std::string(LogFileReader::BLOCK + 10, 'x') + "\ny\n", true,
            {std::string(LogFileReader::BLOCK + 10, 'x'), "y"}, ""},
        ReadCase{"crlfSplitAtBlock", std::string(LogFileReader::BLOCK - 1, 'x') + "\r\ny\r\n", false,
            {std::string(LogFileReader::BLOCK - 1, 'x'), "y"}, ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// 2026-12-17, issue 20: a line without a break never grows the buffer past one cut line.
TEST(LogFileReader, CutsAnOverlongLineAndSkipsItsRest)
{
    ostrel::test::TempDir dir;
    const std::string huge(3 * LogFileReader::MAX_LINE + 5, 'z');
    // The first giant is dropped up to its line feed, so "next" must come out whole; the second
    // has no line feed at all.
    const auto file = dir.write("log", huge + "\nnext\n" + std::string(LogFileReader::MAX_LINE + 7, 'q'));
    const int fd = ::open(file.c_str(), O_RDONLY);
    LogFileReader reader(fd, 0, true);
    std::string_view line;
    bool cut = false;
    ASSERT_EQ(reader.GetNextLine(line, cut), LogFileReader::Next::Line);
    EXPECT_TRUE(cut);
    EXPECT_EQ(line.size(), LogFileReader::MAX_LINE);
    ASSERT_EQ(reader.GetNextLine(line, cut), LogFileReader::Next::Line);
    EXPECT_FALSE(cut);
    EXPECT_EQ(line, "next");
    // The unterminated giant at the end is cut too, and the reader remembers to skip its rest.
    ASSERT_EQ(reader.GetNextLine(line, cut), LogFileReader::Next::Line);
    EXPECT_TRUE(cut);
    EXPECT_EQ(reader.GetNextLine(line, cut), LogFileReader::Next::End);
    EXPECT_TRUE(reader.skipping());
    // Of the MAX_LINE + 7 bytes, MAX_LINE went out as the cut line and 7 stay behind.
    EXPECT_EQ(reader.tail().size(), 7u);
    ::close(fd);
}

}  // namespace
}  // namespace ostrel::engine
