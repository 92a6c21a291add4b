// SPDX-License-Identifier: GPL-3.0-or-later
// RecordingGridSeams: the monitor state the live grids work on (grids, open visits, sites,
// exception types, counters, window state) as plain objects, with an error reporter that writes
// QVM.LOG and records boxes instead of showing them, for the tests, the screenshot programs and
// the benchmarks. The caption sink is the caller's.
#pragma once

#include "engine/LiveGrids.h"

#include "core/ErrorReporter.h"
#include "core/fakes/RecordingConsole.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingPrompter.h"

#include <filesystem>
#include <vector>

namespace ostrel::engine {

struct RecordingGridSeams {
    /// Errors are reported to QVM.LOG in `logFolder`, outside service mode.
    explicit RecordingGridSeams(std::filesystem::path logFolder = std::filesystem::temp_directory_path());
    RecordingGridSeams(const RecordingGridSeams&) = delete;
    RecordingGridSeams& operator=(const RecordingGridSeams&) = delete;

    /// The live grids over these objects, writing their captions to `captions`.
    LiveGrids liveGrids(ConsoleCaptions& captions);
    /// Opens a visit as the line decoder does: into the table, counted for its site and the
    /// program, its row added and then refreshed for its first hit. Returns its index.
    int32_t openVisit(LiveGrids& live, const core::CurrentVisitor& visitor);

    platform::FakeClock clock;
    core::ProgramLog log;
    platform::RecordingPrompter prompter;
    core::RecordingConsole console;
    core::ErrorReporter reporter;
    core::MainGrids grids;
    core::CurrentVisitors visitors;
    core::SiteTable sites;
    std::vector<core::ExType> exTypes;
    core::ProgramCounters counters;
    core::MainWindowState state;
};

}  // namespace ostrel::engine
