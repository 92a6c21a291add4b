// SPDX-License-Identifier: GPL-3.0-or-later
// The log file scanner over a temporary log folder, with a sink that records what it was handed
// and a host that records what the window would show.
#pragma once

#include "engine/scan/LogFileScanner.h"

#include "core/fakes/RecordingConsole.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingPrompter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ostrel::engine::test {

struct RecordingSink final : LogLineSink {
    struct Line {
        int32_t site;
        std::string text;
        int64_t position;      ///< CurrentReadPos handed with the line
        int32_t resumePos;     ///< the site's ResumePos while the line was decoded
        int16_t clientColumn;  ///< the map's ColClientIP for the line
        bool operator==(const Line&) const = default;
    };
    explicit RecordingSink(core::SiteTable& sites) : sites(sites) {}
    void beginScan(int32_t, LogScanState&) override { ++begins; }
    void fieldsLine(int32_t site, std::string_view text, LogScanState&) override
    {
        fields.push_back(sites.site(site).Folder + "|" + std::string(text));
    }
    void SplitLine(std::string_view line, int32_t site, LogScanState& scan) override
    {
        lines.push_back({site, std::string(line), scan.CurrentReadPos, int32_t(sites.site(site).ResumePos),
            scan.columns.ColClientIP});
        if (onLine)
            onLine();
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        for (const auto& line : lines)
            result.push_back(line.text);
        return result;
    }

    core::SiteTable& sites;
    int begins = 0;
    std::vector<std::string> fields;  ///< "folder|keywords"
    std::vector<Line> lines;
    std::function<void()> onLine;
};

struct RecordingHost final : LogScanHost {
    explicit RecordingHost(core::MainWindowState& state) : state(state) {}
    bool trayIconShown() const override { return inTray; }
    void ShowStatus(std::string_view text) override { status.emplace_back(text); }
    void setSitePicture(int32_t, int picture) override { pictures.push_back(picture); }
    void ShowCurrentLogFile() override { ++currentFileShown; }
    void UpdateCounters(int32_t) override { ++counters; }
    void UpdatePausedCaptions(int32_t) override { ++captions; }
    void showScanProgress(int32_t, int percent) override { progress.push_back(percent); }
    void FlushDatabase() override { ++flushes; }
    bool lineStored(bool) override
    {
        if (storeLines >= 0 && ++linesStored > storeLines)
            refusing = true;
        return !refusing;
    }
    bool scanStored() override { return !refusing; }
    bool tablesRefuse() const override { return refusing; }
    bool processEvents() override
    {
        yieldsBusy.push_back(state.Busy);
        if (onYield)
            onYield();
        return !stopRequested;
    }

    core::MainWindowState& state;
    bool inTray = false;
    std::vector<std::string> status;
    std::vector<int> pictures;
    int currentFileShown = 0;
    int counters = 0;
    int captions = 0;
    int flushes = 0;
    std::vector<int> progress;
    std::vector<bool> yieldsBusy;   ///< Busy at each turn of the event loop
    std::function<void()> onYield;  ///< what the event loop runs meanwhile
    bool stopRequested = false;     ///< the program is ending
    int storeLines = -1;            ///< the tables refuse writes after this many lines (-1: never)
    int linesStored = 0;
    bool refusing = false;
};

class ScannerFixture : public ::testing::Test {
protected:
    ScannerFixture()
    {
        std::filesystem::create_directories(logs);
        state.Today = clock.now().dateOnly();
    }

    /// Adds a site reading `mask` in the log folder; returns its number.
    int32_t addSite(int16_t type, std::string mask = "access.log", bool unixLines = true)
    {
        core::SiteRecord site;
        site.Name = "site" + std::to_string(sites.SiteCount() + 1);
        site.Type = type;
        site.Unix = unixLines;
        site.Folder = folder();
        site.Mask = std::move(mask);
        site.LookForNewest = true;
        sites.Sites.push_back(site);
        return sites.SiteCount();
    }
    std::string folder() const { return logs.string() + "/"; }
    std::filesystem::path logFile(const std::string& name = "access.log") const { return logs / name; }
    void write(const std::string& bytes, const std::string& name = "access.log") const
    {
        dir.write("logs/" + name, bytes);
    }
    void append(const std::string& bytes, const std::string& name = "access.log") const;
    /// One scan as the schedule runs it.
    void scan(int32_t site = 1)
    {
        // By number after the scan: a site added while it yields moves the records.
        ++sites.site(site).ScanCount;
        if (sites.site(site).Cluster)
            scanner.ScanCluster(site);
        else
            scanner.ScanLogFile(site);
        sites.site(site).LiveHits = true;  // as the schedule does after every scan
    }
    std::string programLog() const { return ostrel::test::TempDir::read(dir / "QVM.LOG"); }

    ostrel::test::TempDir dir;
    std::filesystem::path logs = dir / "logs";
    core::SiteTable sites;
    core::MainWindowState state;
    core::GlobalSettings settings;
    platform::FakeClock clock;
    core::ProgramLog log{dir.path(), clock};
    core::RecordingConsole console;
    platform::RecordingPrompter prompter;
    RecordingHost host{state};
    RecordingSink sink{sites};
    LogFileScanner scanner{{sites, state, settings, log, console, prompter, clock, host, sink, nullptr, "Ostrel", 0}};
};

// A second process appends, as the web server does while the monitor reads.
inline void ScannerFixture::append(const std::string& bytes, const std::string& name) const
{
    const std::string path = logFile(name).string();
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
        const bool written = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        ::_exit(written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace ostrel::engine::test
