// SPDX-License-Identifier: GPL-3.0-or-later
// ScanSchedule: the monitor's two timer ticks without the timers: the 2-second tick that rolls
// the day over, puts sites into and out of their sleep windows and scans the sites that are due,
// and the 5-second idle sweep. Plain C++ over the sites and the console state; the scanner, the
// day summaries and the sweep are handed in, so the program wires what exists and tests run it
// on a fake clock.
#pragma once

#include "core/grid/MainWindowState.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"

#include "platform/Clock.h"

#include <cstdint>
#include <functional>

namespace ostrel::console {

/// What a tick calls. Any may be empty.
struct ScanScheduleSteps {
    std::function<void(int32_t site)> scanSite;  ///< ScanLogFile (or ScanCluster) of one site
    std::function<void(int32_t site)> checkExceptions;
    std::function<void()> storeDaySummaries;  ///< UpdateDaySummaries: the ending day's counters
    std::function<void()> newDay;             ///< grids and program counters of the day emptied
    std::function<void()> idleSweep;          ///< ScanToRemove
    std::function<void(const char* text)> showScanStatus;
    std::function<void()> dailyReports;              ///< the ending day's reports, before its counters go
    std::function<void(int32_t site)> sleepChanged;  ///< a sleep window paused or resumed the site
    std::function<void()> updateCounters;            ///< UpdateCounters(0), once the sites are done
    /// While the tables refuse writes: true when there is room again and the scans' state was
    /// forgotten, so every site reads its day again, its first scan falling due as at a start.
    std::function<bool()> readOnWhenRoom;
};

/**
 * UI thread only. A tick returns at once while `Busy` is set (a scan lets the loop run), so a scan
 * never starts inside another and the roll-over never runs in the middle of one.
 */
class ScanSchedule {
public:
    ScanSchedule(
        core::SiteTable& sites, core::MainWindowState& state, const platform::Clock& clock, ScanScheduleSteps steps);

    /// Before the timers start: the first scans of the sites not paused fall due 2 s apart, every
    /// site looks for its newest log file first, and an empty mask becomes "*.LOG".
    void prepareSites();

    /// Starts the archiver once in the minute of AutoArchiveTime while AutoArchive is on.
    void archiveDaily(const core::GlobalSettings& settings, std::function<void()> startArchiver)
    {
        m_archiveSettings = &settings;
        m_startArchiver = std::move(startArchiver);
    }

    void Timer1_Timer();
    void Timer2_Timer();

    /// Minutes after which a site looks for a newer log file again.
    static constexpr int64_t NEWER_FILE_MINUTES = 15;
    static constexpr int64_t NEWER_FILE_MINUTES_FTP = 30;

private:
    void rollOver(values::Date now);
    /// Puts the site to sleep or wakes it as its window says; true when it did either.
    bool sleepWindow(core::SiteRecord& site, values::Date timeOfDay);
    void archiveStart(values::Date now);

    core::SiteTable& m_sites;
    core::MainWindowState& m_state;
    const platform::Clock& m_clock;
    ScanScheduleSteps m_steps;
    const core::GlobalSettings* m_archiveSettings = nullptr;
    std::function<void()> m_startArchiver;
    bool m_archiveStarted = false;  ///< started in the current archive minute
};

}  // namespace ostrel::console
