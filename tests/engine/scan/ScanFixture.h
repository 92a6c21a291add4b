// SPDX-License-Identifier: GPL-3.0-or-later
// ScanFixture: a data folder with its program log, a settable clock and the error reporter wired
// as in the monitor, for the tests of the scan library.
#pragma once

#include "core/ErrorReporter.h"
#include "core/ProgramLog.h"
#include "core/fakes/RecordingConsole.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingEventLog.h"
#include "platform/fakes/RecordingPrompter.h"

#include "tests/support/TempDir.h"

#include <string>

namespace ostrel::test {

struct ScanFixture {
    TempDir data;
    platform::FakeClock clock{*values::Date::fromParts(2024, 6, 30, 12, 0, 0)};
    core::ProgramLog log{data.path(), clock};
    platform::RecordingPrompter prompter;
    platform::RecordingEventLog eventLog;
    core::RecordingConsole console{eventLog, log};
    core::ErrorReporter errors{log, prompter, console, [] { return false; }, "Ostrel"};

    std::string qvmLog() const { return TempDir::read(data / "QVM.LOG"); }
};

}  // namespace ostrel::test
