// SPDX-License-Identifier: GPL-3.0-or-later
// A day of generated traffic read over FTP, in several scans and through a transfer cut in the
// middle of a line, fills the tables exactly as the replay tool's reading of the same file does:
// the replay's golden output is the reference.
#include "FtpFixture.h"

#include "ReplayMonitor.h"

namespace ostrel::engine::test {

namespace {

/// Hands the lines the scanner reads to a replay monitor's decoder, as they come.
struct ReplaySink final : LogLineSink {
    explicit ReplaySink(tools::ReplayMonitor& monitor) : monitor(monitor) {}
    void beginScan(int32_t, LogScanState&) override {}
    void fieldsLine(int32_t, std::string_view text, LogScanState&) override
    {
        monitor.feedLine("#Fields: " + std::string(text));
    }
    void SplitLine(std::string_view line, int32_t, LogScanState&) override { monitor.feedLine(line); }

    tools::ReplayMonitor& monitor;
};

struct FormatCase {
    const char* name;
    int16_t type;
};

}  // namespace

class FtpReplay : public FtpFixture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FtpReplay, AnFtpSiteFillsTheTablesAsTheReplayOfTheSameLog)
{
    const std::string fixture = std::string(OSTREL_FIXTURES) + "/replay/" + GetParam().name;
    const std::string day = ostrel::test::TempDir::read(fixture + ".log");
    ASSERT_GT(day.size(), 3000u);
    // A third of the day, then the rest with the transfer cut inside a line, then what was left.
    const size_t third = day.rfind('\n', day.size() / 3) + 1;
    const size_t cut = day.size() * 2 / 3;
    ASSERT_NE(day[cut - 1], '\n');
    ASSERT_TRUE(startServer({"--drop-at", QString::number(cut)}));

    tools::ReplaySite replaySite;
    replaySite.Type = GetParam().type;
    tools::ReplayMonitor monitor(dir / "tables", *values::Date::fromParts(2024, 3, 9), replaySite);
    ReplaySink replay(monitor);
    LogFileScanner remoteScanner{
        {sites, state, settings, log, console, prompter, clock, host, replay, nullptr, "Ostrel", 0}};
    frmFTP remote{{sites, state, log, console, errors, clock, remoteScanner, nullptr, {}, std::chrono::seconds(20)}};
    remoteScanner.setFtpSource(&remote);
    const int32_t site = addFtpSite(GetParam().type, "access.log");
    const auto scanRemote = [&] {
        ++sites.site(site).ScanCount;
        remoteScanner.ScanLogFile(site);
        sites.site(site).LookForNewest = true;
        waitForScanEnd(site);
    };

    write(day.substr(0, third), "access.log");
    scanRemote();
    EXPECT_EQ(sites.site(site).LastReadPos, int64_t(third) + 1);
    append(day.substr(third), "access.log");
    scanRemote();
    EXPECT_LT(sites.site(site).LastReadPos, int64_t(cut) + 1) << "the cut transfer stopped there";
    scanRemote();
    EXPECT_EQ(sites.site(site).LastReadPos, int64_t(day.size()) + 1);

    monitor.finish();
    const std::string golden = ostrel::test::TempDir::read(fixture + ".txt");
    const std::string tables = monitor.dump();
    EXPECT_EQ(tables.size(), golden.size());
    EXPECT_TRUE(tables == golden) << "the tables differ from the replay's";
}

INSTANTIATE_TEST_SUITE_P(Formats, FtpReplay, ::testing::Values(FormatCase{"w3c", 0}, FormatCase{"ncsa", 2}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace ostrel::engine::test
