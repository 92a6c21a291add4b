// SPDX-License-Identifier: GPL-3.0-or-later
// RecordingDatabaseSeams: everything the database layer needs besides the settings, sites,
// state, program log, registry and branding, for tests: the open visits, exception types,
// counters and grids as plain objects, and recording fakes for the error reporter's box, the
// clock and every action of an exception. A test may point an action at a real sink instead.
#pragma once

#include "RecordingConsole.h"
#include "RecordingNotifications.h"

#include "core/visits/VisitDatabase.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingEventLog.h"
#include "platform/fakes/RecordingProcessLauncher.h"
#include "platform/fakes/RecordingPrompter.h"
#include "platform/fakes/RecordingUrlOpener.h"

#include <string>
#include <vector>

namespace ostrel::core {

struct RecordingDatabaseSeams {
    /// Errors are reported to this program log, outside service mode.
    explicit RecordingDatabaseSeams(ProgramLog& programLog);
    RecordingDatabaseSeams(const RecordingDatabaseSeams&) = delete;
    RecordingDatabaseSeams& operator=(const RecordingDatabaseSeams&) = delete;

    /// The context of a database layer over these seams (the action targets as set now).
    VisitDatabaseContext context(const GlobalSettings& settings, SiteTable& sites, const MainWindowState& state,
        ProgramLog& programLog, cRegistry& registry, const Branding& branding);

    /// Adds an open visit of the address at the site, starting at `start` on its first page: one
    /// page seen, status 200, no host name yet (its DNS is the address), last seen at the clock's
    /// now. Returns its index, 0 when the address has a visit open there already.
    int32_t openVisit(int32_t site, const std::string& address, values::Date start);

    CurrentVisitors visitors;
    std::vector<ExType> exTypes;
    ProgramCounters counters;
    MainGrids grids;
    platform::RecordingPrompter prompter;
    RecordingConsole console;
    ErrorReporter errors;
    platform::FakeClock clock;
    RecordingNotifications notifications;
    platform::RecordingEventLog eventLog;
    platform::RecordingProcessLauncher launcher;
    platform::RecordingUrlOpener opener;

    // Where the actions go; the recorders above unless a test points one elsewhere.
    NotificationSender* notificationTarget = &notifications;
    platform::EventLog* eventLogTarget = &eventLog;
    platform::ProcessLauncher* launcherTarget = &launcher;
    platform::UrlOpener* openerTarget = &opener;
};

}  // namespace ostrel::core
