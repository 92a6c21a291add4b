// SPDX-License-Identifier: GPL-3.0-or-later
// Downloaded bytes cut into lines: every line end, wherever the chunks are cut, and long lines.
#include "engine/ftp/FtpLineCutter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ostrel::engine::FtpLineCutter;

namespace {

struct Cut {
    std::string line;
    int64_t end;
    bool cut;
    bool operator==(const Cut&) const = default;
};

/// Feeds `text` in the given pieces, then ends the download.
std::vector<Cut> cutInto(const std::vector<std::string>& pieces, std::string* tail = nullptr, bool skipping = false)
{
    std::vector<Cut> lines;
    FtpLineCutter cutter(skipping);
    const auto take = [&](std::string_view line, int64_t end, bool cut) {
        lines.push_back({std::string(line), end, cut});
    };
    for (const auto& piece : pieces)
        cutter.feed(piece, take);
    cutter.finish(take);
    if (tail)
        *tail = cutter.tail();
    return lines;
}

// Every line end the servers write: CR LF, LF, CR alone, LF CR, and an empty line between.
const std::string TEXT = "#Fields: a b\r\nline one\r\n\r\nline two\nline three\rlast\n\rtail";
const std::vector<Cut> LINES = {{"#Fields: a b", 14, false}, {"line one", 24, false}, {"", 26, false},
    {"line two", 35, false}, {"line three", 46, false}, {"last", 52, false}};

}  // namespace

TEST(FtpLineCutter, EveryLineEndOnce)
{
    std::string tail;
    EXPECT_EQ(cutInto({TEXT}, &tail), LINES);
    EXPECT_EQ(tail, "tail") << "the unterminated tail is carried, not decoded";
}

TEST(FtpLineCutter, WhereTheChunksAreCutChangesNothing)
{
    for (size_t at = 0; at <= TEXT.size(); ++at) {
        std::string tail;
        EXPECT_EQ(cutInto({TEXT.substr(0, at), TEXT.substr(at)}, &tail), LINES) << "cut at " << at;
        EXPECT_EQ(tail, "tail");
    }
    std::vector<std::string> bytes;
    for (char c : TEXT)
        bytes.emplace_back(1, c);
    EXPECT_EQ(cutInto(bytes), LINES) << "one byte per chunk";
}

TEST(FtpLineCutter, AChunkEndingBetweenCrAndLfGivesOneLine)
{
    EXPECT_EQ(cutInto({"a\r", "\nb\r\n"}), (std::vector<Cut>{{"a", 3, false}, {"b", 6, false}}));
    // The download ended after the CR: the line is complete; its LF comes with the next scan.
    EXPECT_EQ(cutInto({"a\r"}), (std::vector<Cut>{{"a", 2, false}}));
}

TEST(FtpLineCutter, ALongLineIsCutAndItsRestSkipped)
{
    const size_t max = FtpLineCutter::MAX_LINE;
    const std::string text = std::string(max + 10, 'x') + "\nnext\n";
    std::vector<Cut> lines;
    FtpLineCutter cutter;
    for (size_t at = 0; at < text.size(); at += 65536) {
        cutter.feed(text.substr(at, 65536), [&](std::string_view line, int64_t end, bool cut) {
            lines.push_back({std::string(line), end, cut});
        });
        EXPECT_LE(cutter.tail().size(), max + 65536) << "memory stays bounded";
    }
    cutter.finish([&](std::string_view line, int64_t end, bool cut) {
        lines.push_back({std::string(line), end, cut});
    });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].cut);
    EXPECT_EQ(lines[0].line.size(), max);
    EXPECT_EQ(lines[1], (Cut{"next", int64_t(max + 10 + 1 + 5), false}));
}

TEST(FtpLineCutter, ADownloadStartingInsideACutLineSkipsToItsEnd)
{
    EXPECT_EQ(cutInto({"rest of a cut line\nnext\n"}, nullptr, true), (std::vector<Cut>{{"next", 24, false}}));
}
