// SPDX-License-Identifier: GPL-3.0-or-later
// See ScanSchedule.h.
#include "ScanSchedule.h"

#include "values/FixedText.h"

namespace ostrel::console {

namespace {

// Decides on each timer tick which sites to scan, against one reading of the clock. prepareSites
// has to run before the ticks, as it sets the times they measure from. The main tick works in a
// fixed order: day change, archiver, recovery after refused writes, then the sites one by one. The
// Busy flag in the shared window state keeps both ticks out while a scan is running. The real work
// sits behind callbacks, and an unset one is skipped.
constexpr values::Date ROLLOVER_TIME = values::Date::fromTime(0, 1, 0);

}  // namespace

ScanSchedule::ScanSchedule(
    core::SiteTable& sites, core::MainWindowState& state, const platform::Clock& clock, ScanScheduleSteps steps)
    : m_sites(sites), m_state(state), m_clock(clock), m_steps(std::move(steps))
{}

void ScanSchedule::prepareSites()
{
    const values::Date now = m_clock.now();
    int notPaused = 0;
    for (int32_t k = 1; k <= m_sites.SiteCount(); ++k) {
        core::SiteRecord& site = m_sites.site(k);
        if (!site.Paused)
            ++notPaused;
        // The 2 s steps come from shifting the last scan back by a little less than the interval.
        // With a Frequency of 60 the second unpaused site gets now - 56, so it passes 60 just
        // after 4 s. A paused site takes the count reached before it and uses up no slot.
        site.LastScanTime = now.addSeconds(-int64_t(site.Frequency) + 2 * notPaused);
        site.LastFileCheck = now;
        site.LookForNewest = true;
        site.NoVisitorsSince122 = now;
        site.NoVisitorsSince123 = now;
        // One minute apart by site number, so the sites' touch times do not coincide.
        site.NextTouchTime = now.addMinutes(k);
        if (values::trim(site.Mask).empty())
            site.Mask = "*.LOG";
    }
}

void ScanSchedule::Timer1_Timer()
{
    // Returning here loses nothing for the sites: due times are measured from stored instants, so
    // a later tick still finds them due.
    if (m_state.Busy)
        return;
    if (m_steps.showScanStatus)
        m_steps.showScanStatus("Scanning...");
    const values::Date now = m_clock.now();
    // By date rather than by the minute 00:01 alone, so a tick missed in that minute (a long
    // scan, a suspended machine) never leaves the day unrolled.
    if (now.dateOnly() != m_state.Today && now.timeOfDay() >= ROLLOVER_TIME)
        rollOver(now);
    // Runs on every tick, not just in the archive minute, because the ticks outside that minute
    // reset its started flag.
    archiveStart(now);
    // Has to come before the loop: prepareSites moves the last scan times, so no site is due in
    // this same tick and the first scans start again in their 2 s steps.
    if (m_steps.readOnWhenRoom && m_steps.readOnWhenRoom())
        prepareSites();

    for (int32_t k = 1; k <= m_sites.SiteCount(); ++k) {
        // Held by number, not by reference: a scan lets the event loop run, and a site added
        // meanwhile (the new-site wizard, the site import) moves the records.
        core::SiteRecord* site = &m_sites.site(k);
        if (site->Deleted)
            continue;
        // Stands before the Paused test because sleepWindow changes Paused: a site that wakes can
        // be scanned in this tick, and one that falls asleep is skipped at once. The window is
        // applied even when no sleepChanged callback is set, as that is tested last.
        if (site->SleepMode && sleepWindow(*site, now.timeOfDay()) && m_steps.sleepChanged)
            m_steps.sleepChanged(k);
        if (site->Paused)
            continue;
        // Elapsed time from absolute instants, so a daylight-saving change neither delays nor
        // hurries a scan.
        const int64_t sinceFileCheck = values::Date::elapsedSeconds(site->LastFileCheck, now) / 60;
        // Whole minutes are compared, so the limit of 15 is passed at 16 full minutes: 959 s gives
        // 15 and does nothing, 960 s gives 16.
        if (sinceFileCheck > (site->FTP ? NEWER_FILE_MINUTES_FTP : NEWER_FILE_MINUTES))
            site->LookForNewest = true;
        const bool due = values::Date::elapsedSeconds(site->LastScanTime, now) > site->Frequency;
        if (due && !site->Scanning) {
            ++site->ScanCount;
            if (m_steps.scanSite)
                m_steps.scanSite(k);
            // Looked up again by number, since the pointer taken before the scan may no longer be
            // valid.
            m_sites.site(k).LiveHits = true;
            if (m_steps.checkExceptions)
                m_steps.checkExceptions(k);
        }
        // The shut-down can begin while a scan lets the event loop run. The remaining sites and
        // the closing callbacks are then left out.
        if (m_state.ShutdownStarted)
            return;
    }
    if (m_steps.updateCounters)
        m_steps.updateCounters();
    if (m_steps.showScanStatus)
        m_steps.showScanStatus("");
}

void ScanSchedule::Timer2_Timer()
{
    if (!m_state.Busy && m_steps.idleSweep)
        m_steps.idleSweep();
}

// The order matters: summaries and reports read the day's counters, so both come before the
// clearing. Today is set last and is what stops the next tick from rolling the same day over
// again.
void ScanSchedule::rollOver(values::Date now)
{
    if (m_steps.storeDaySummaries)
        m_steps.storeDaySummaries();
    if (m_steps.dailyReports)
        m_steps.dailyReports();
    for (core::SiteRecord& site : m_sites.Sites) {
        site.DayVisitors = 0;
        site.DayAlerts = 0;
        site.DaySpiders = 0;
        site.DayExceptions = 0;
        site.DayDownloads = 0;
        site.PeakVisitors = 0;
        site.LookForNewest = true;
    }
    for (core::AlertRule& rule : m_sites.AlertRules)
        rule.HitCount = 0;
    if (m_steps.newDay)
        m_steps.newDay();
    m_state.Today = now.dateOnly();
}

void ScanSchedule::archiveStart(values::Date now)
{
    if (!m_archiveSettings || !m_archiveSettings->AutoArchive)
        return;
    const values::Date at = m_archiveSettings->AutoArchiveTime;
    // Any tick outside the minute arms the start again for the next day. With a time of 03:15 the
    // first tick in 03:15 starts the archiver, the later ones in that minute find the flag set,
    // and 03:16 clears it.
    if (now.hour() != at.hour() || now.minute() != at.minute()) {
        m_archiveStarted = false;
        return;
    }
    if (m_archiveStarted)
        return;
    m_archiveStarted = true;
    if (m_startArchiver)
        m_startArchiver();
}

// Returns true only on a change, so sleepChanged is called once per transition and not on each
// tick. Both limits are exclusive: with 01:00 to 05:00 the site is still awake at 01:00:00, asleep
// at 01:00:02, and wakes at the first tick after 05:00:00.
bool ScanSchedule::sleepWindow(core::SiteRecord& site, values::Date timeOfDay)
{
    if (site.Asleep) {
        if (timeOfDay > site.SleepEnd.timeOfDay()) {
            site.Asleep = false;
            site.Paused = false;
            site.StatusText.clear();
            site.RetryCount = 0;
            return true;
        }
    } else if (timeOfDay > site.SleepStart.timeOfDay() && timeOfDay < site.SleepEnd.timeOfDay()) {
        site.Asleep = true;
        site.Paused = true;
        site.StatusText = "In sleep mode";
        return true;
    }
    return false;
}

}  // namespace ostrel::console
