// SPDX-License-Identifier: GPL-3.0-or-later
// See RecordingDatabaseSeams.h.
#include "RecordingDatabaseSeams.h"

namespace ostrel::core {

namespace {

// Wires the test fakes into one database context and seeds open visits. The error reporter gets
// this constant answer, so it is told it runs outside service mode.
bool notServiceMode() { return false; }

}  // namespace

RecordingDatabaseSeams::RecordingDatabaseSeams(ProgramLog& programLog)
    : errors(programLog, prompter, console, notServiceMode, "Ostrel")
{}

VisitDatabaseContext RecordingDatabaseSeams::context(const GlobalSettings& settings, SiteTable& sites,
    const MainWindowState& state, ProgramLog& programLog, cRegistry& registry, const Branding& branding)
{
    // The target pointers are dereferenced here, so a test redirects an action before it asks for
    // the context.
    return {settings, sites, state, programLog, registry, branding, visitors, exTypes, counters, grids, errors, clock,
        *notificationTarget, *eventLogTarget, *launcherTarget, *openerTarget};
}

int32_t RecordingDatabaseSeams::openVisit(int32_t site, const std::string& address, values::Date start)
{
    CurrentVisitor visitor;
    visitor.SiteNumber = site;
    visitor.IPAddress = address;
    // The address stands in as the DNS until a host name is known.
    visitor.DNS = address;
    visitor.Browser = "IE6";
    visitor.FirstPage = "/index.htm";
    visitor.CurrentPage = "/index.htm";
    visitor.LastStatus = 200;
    visitor.StartTime = start;
    visitor.LastHitTime = start;
    visitor.PageTime = start;
    // Taken from the fake clock, not from `start`, so the two can differ.
    visitor.LastSeenClock = clock.now();
    visitor.PagesSeen = 1;
    visitor.VisitNumber = 1;
    return visitors.add(std::move(visitor));
}

}  // namespace ostrel::core
