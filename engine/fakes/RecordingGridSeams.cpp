// SPDX-License-Identifier: GPL-3.0-or-later
// See RecordingGridSeams.h.
#include "RecordingGridSeams.h"

#include "values/Saturating.h"

#include <algorithm>

namespace ostrel::engine {

namespace {

// Ties the plain state objects together: the reporter gets a service-mode test that is constantly
// false, and liveGrids() builds the grids over the same tables that openVisit() fills. Pass
// openVisit() a LiveGrids made here, since the index it hands over counts in this object's
// visitors.
bool notServiceMode() { return false; }

}  // namespace

RecordingGridSeams::RecordingGridSeams(std::filesystem::path logFolder)
    : log(std::move(logFolder), clock), reporter(log, prompter, console, notServiceMode, "Ostrel")
{}

LiveGrids RecordingGridSeams::liveGrids(ConsoleCaptions& captions)
{
    return LiveGrids(grids, visitors, sites, exTypes, counters, state, captions, reporter);
}

int32_t RecordingGridSeams::openVisit(LiveGrids& live, const core::CurrentVisitor& visitor)
{
    const int32_t index = visitors.add(visitor);
    core::SiteRecord& site = sites.site(visitor.SiteNumber);
    values::raiseCounter(site.CurrentVisitors);
    values::raiseCounter(site.TotalVisitors);
    values::raiseCounter(site.DayVisitors);
    // Comes after the site's open visits were raised, so the new visit counts towards the peak.
    site.PeakVisitors = std::max(site.PeakVisitors, site.CurrentVisitors);
    counters.countVisitor();
    live.AddVisitorToGrid(index);
    live.UpdateGrid(index);
    return index;
}

}  // namespace ostrel::engine
