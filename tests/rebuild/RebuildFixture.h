// SPDX-License-Identifier: GPL-3.0-or-later
// RebuildFixture: a data folder, sites and settings for a rebuild run in the test's process, the
// generated days of tools/loggen.py, and the tables a rebuild or a monitor's first scan leaves, in
// the replay tool's stable text form.
#pragma once

#include "RebuildInputs.h"

#include "ReplayMonitor.h"
#include "TableDump.h"
#include "core/visits/VisitTables.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingPrompter.h"
#include "tests/support/TempDir.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace ostrel::test {

inline constexpr const char* FORMATS[] = {"w3c", "iis", "ncsa", "proxy", "firewall", "isa"};

/// A day of the project's generated traffic in `format`, written to `file`.
inline void generateDay(const std::string& format, const std::filesystem::path& file, int visitors = 40, int seed = 7,
    const std::string& date = "2024-03-09")
{
    std::filesystem::create_directories(file.parent_path());
    QProcess loggen;
    loggen.start("/usr/bin/python3",
        {OSTREL_LOGGEN, QString::fromStdString(format), "--seed", QString::number(seed), "--visitors",
            QString::number(visitors), "--date", QString::fromStdString(date), "--out",
            QString::fromStdString(file.string())});
    ASSERT_TRUE(loggen.waitForFinished(120000) && loggen.exitCode() == 0)
        << loggen.readAllStandardError().toStdString();
}

/// The tables a rebuild compares, in the order dumps list them.
inline std::vector<const core::VisitTableDef*> comparedTables()
{
    namespace t = core::VisitTables;
    return {&t::Visitor, &t::Visits, &t::Pages, &t::Downloads, &t::Exceptions, &t::Referrers};
}

/// One table's records per table name.
using Dump = std::map<std::string, std::vector<std::string>>;

inline Dump dumpFolder(const std::filesystem::path& data)
{
    Dump dump;
    for (const auto* table : comparedTables())
        dump[std::string(table->TableName)] = tools::readTableRecords(data, *table);
    dump["DaySum"] = tools::readTableRecords(data, core::VisitTables::DaySum);
    return dump;
}

/// The first difference between two dumps, empty when they are equal.
inline std::string firstDifference(const Dump& got, const Dump& expected)
{
    for (const auto& [table, lines] : expected) {
        const auto found = got.find(table);
        const std::vector<std::string> none;
        const std::vector<std::string>& other = found == got.end() ? none : found->second;
        for (size_t i = 0; i < std::max(lines.size(), other.size()); ++i) {
            const std::string a = i < other.size() ? other[i] : "(none)";
            const std::string b = i < lines.size() ? lines[i] : "(none)";
            if (a != b)
                return table + " record " + std::to_string(i + 1) + " of " + std::to_string(other.size()) + "/" +
                    std::to_string(lines.size()) + "\n  rebuild: " + a + "\n  monitor: " + b;
        }
    }
    return {};
}

/// The test's own folder, clock and prompter, made before the inputs that use them.
struct RebuildTestPeers {
    TempDir dir;
    platform::FakeClock clock{values::Date::fromParts(2024, 3, 10, 12, 0, 0).value()};
    platform::RecordingPrompter prompter;
};

/// A program folder with a data folder, and a rebuild run over the sites a test adds.
struct RebuildSetup : RebuildTestPeers, RebuildInputs {
    using RebuildTestPeers::clock;
    using RebuildTestPeers::prompter;

    /// Called at every turn of the run's loop; false cancels it.
    std::function<bool()> yield;
    bool reverseDns = false;
    /// The extraction's percentages as the run reports them.
    std::vector<int> archivePercents;
    rebuild::RebuildStatistics statistics;

    RebuildSetup() : RebuildInputs(dir.path(), clock, prompter) {}

    rebuild::RebuildRun::Outcome run()
    {
        rebuild::RebuildRun rebuild(parts(),
            rebuild::RebuildView{.yield = [this] { return !yield || yield(); },
                .archiveProgress = [this](int percent) { archivePercents.push_back(percent); }});
        const auto outcome = rebuild.RunScan(reverseDns);
        statistics = rebuild.statistics();
        return outcome;
    }
};

/// The monitor's first scan of the files, one after the other, as site "Replay" with the
/// thresholds the exception types give; its tables once the day's visits ended.
/// A log file and the day the monitor reads it on.
struct ScanDay {
    std::filesystem::path file;
    values::Date day = values::Date::fromParts(2024, 3, 9).value();
};

inline Dump monitorFirstScan(
    const TempDir& folder, int16_t type, const std::vector<ScanDay>& files, const std::vector<core::ExType>& exTypes)
{
    const values::Date day = files.front().day;
    tools::ReplaySite replaySite;
    replaySite.Type = type;
    tools::ReplayMonitor replay(folder.path(), day, replaySite);
    // The thresholds as the exception types set them, which the rebuild copies too.
    const auto value = [&](int16_t number, int32_t fallback) {
        for (auto it = exTypes.rbegin(); it != exTypes.rend(); ++it)
            if (it->Number == number)
                return int32_t(it->Value.toLong().valueOr(fallback));
        return fallback;
    };
    replay.site().ExPagesLimit = int16_t(value(131, 25));
    replay.site().ExMinutesLimit = int16_t(value(130, 10));
    replay.site().ExReturnsLimit = int16_t(value(133, 100));
    replay.site().Ex404Limit = int16_t(value(161, 10));
    replay.site().ExPageMinutesLimit = int16_t(value(134, 5));
    for (const ScanDay& file : files) {
        // The day rolls over between two days' files, as the scan schedule does it at 00:01.
        if (file.day != replay.state().Today) {
            replay.state().Today = file.day;
            replay.clock().set(file.day.addSeconds(23 * 3600 + 59 * 60));
        }
        EXPECT_TRUE(replay.scanFile(file.file));
    }
    replay.finish();
    Dump dump;
    for (const auto* table : comparedTables())
        dump[std::string(table->TableName)] = replay.records(*table);
    return dump;
}

}  // namespace ostrel::test
