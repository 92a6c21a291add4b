// SPDX-License-Identifier: GPL-3.0-or-later
// See RecordingDatabaseSeams.h.
#include "RecordingDatabaseSeams.h"

namespace ostrel::core {

namespace {

bool notServiceMode() { return false; }

}  // namespace

RecordingDatabaseSeams::RecordingDatabaseSeams(ProgramLog& programLog)
    : errors(programLog, prompter, console, notServiceMode, "Ostrel")
{}

VisitDatabaseContext RecordingDatabaseSeams::context(const GlobalSettings& settings, SiteTable& sites,
    const MainWindowState& state, ProgramLog& programLog, cRegistry& registry, const Branding& branding)
{
    return {settings, sites, state, programLog, registry, branding, visitors, exTypes, counters, grids, errors, clock,
        *notificationTarget, *eventLogTarget, *launcherTarget, *openerTarget};
}

}  // namespace ostrel::core
