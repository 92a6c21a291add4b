// SPDX-License-Identifier: GPL-3.0-or-later
// See ScanEngine.h.
#include "ScanEngine.h"

#include <algorithm>

namespace ostrel::console {

// Builds the objects in dependency order: the decoder chain first, then the host and the counting
// sink around the chain's decoder, then the scanner that works through both, and the FTP source
// last.
ScanEngine::ScanEngine(ScanEngineParts parts) : m_parts(std::move(parts))
{
    // The parameter has been moved from by now, so everything below reads the stored member. The
    // trace callback captures this, which ties the chain to the engine's address.
    auto& p = m_parts;
    m_chain = std::make_unique<engine::DecoderChain>(engine::DecoderChainParts{p.settings, p.sites, p.state, p.visitors,
        p.counters, p.grids, p.database, p.countries, p.liveGrids, p.captions, p.events, p.robots, p.notifications,
        p.sounds, p.launcher, p.opener, p.clock, p.programLog, p.errors, p.programFolder,
        [this](int32_t site, std::string_view line) { m_parts.console.AddTrace(site, line); }});
    m_host = std::make_unique<ConsoleScanHost>(p.state, p.liveGrids, p.captions, p.database, p.checkpoint, p.sites);
    m_counter = std::make_unique<CountingSink>(m_chain->decoder());
    // Scanner and FTP source refer to each other. The scanner is made with a null source, and
    // setFtpSource closes the loop once the FTP object exists.
    m_scanner = std::make_unique<engine::LogFileScanner>(
        engine::LogFileScannerContext{p.sites, p.state, p.settings, p.programLog, p.console, p.prompter, p.clock,
            *m_host, *m_counter, nullptr, p.appTitle, p.systemTimeOffsetSeconds});
    m_ftp = std::make_unique<engine::frmFTP>(engine::frmFTPContext{
        p.sites, p.state, p.programLog, p.console, p.errors, p.clock, *m_scanner, p.showScanStatus});
    m_scanner->setFtpSource(m_ftp.get());
}

ScanEngine::~ScanEngine() = default;

// Once a stop is requested, this returns before anything is read, and neither scanEnded nor the
// scanRead callback runs for the site.
void ScanEngine::scanSite(int32_t site)
{
    if (m_host->stopRequested())
        return;
    // The counter runs on across scans, so the site's share is a difference: 1200 before and 1350
    // after reports 150 lines.
    const int64_t before = m_counter->lines;
    if (m_parts.sites.site(site).Cluster)
        m_scanner->ScanCluster(site);
    else
        m_scanner->ScanLogFile(site);
    m_host->scanEnded(site);
    // A site that reads no line past those an earlier run handled today (nothing new, or the day
    // not read again) gives the robots it learned back to the others.
    if (const core::SiteRecord& record = m_parts.sites.site(site);
        record.ResumePos == 0 && m_parts.robots.settingAside())
        m_parts.robots.knowAgain(record.Name);
    if (m_parts.scanRead)
        m_parts.scanRead(site, m_counter->lines - before);
}

// Returns true only when the day was dropped from memory so that it can be read again; on false
// nothing has been changed.
bool ScanEngine::readOnWhenRoom()
{
    auto& p = m_parts;
    // The order matters: roomAgain is asked only while no scan is busy and the checkpoint is
    // refusing.
    if (p.state.Busy || !p.checkpoint.refusing() || !p.checkpoint.roomAgain())
        return false;
    p.visitors.clear();
    for (core::Grid* grid :
        {&p.grids.VsGrid, &p.grids.pageGrid, &p.grids.logGrid, &p.grids.spiderGrid, &p.grids.exGrid})
        grid->clearRows();
    p.counters.forgetDay();
    // Takes today's share out of the running total, since the reread will count it again: total
    // 120 with 20 today becomes 100 and 0. The total stops at zero if today's count is the larger.
    const auto forgetDay = [](int32_t& total, int32_t& today) {
        total = std::max(0, total - today);
        today = 0;
    };
    for (core::SiteRecord& site : p.sites.Sites) {
        forgetDay(site.TotalVisitors, site.DayVisitors);
        forgetDay(site.TotalAlerts, site.DayAlerts);
        forgetDay(site.TotalSpiders, site.DaySpiders);
        forgetDay(site.TotalExceptions, site.DayExceptions);
        site.DayDownloads = 0;
        site.CurrentVisitors = 0;
        site.VisitorsAtScanStart = 0;
        site.PeakVisitors = 0;
        site.IdleSwept = false;
        site.FTPPartialLine.clear();
        site.RetryCount = 0;
        // The next scan is a first one, which reads the day again (startDayReread); the schedule
        // makes it due and has it look for the newest file (prepareSites).
        site.ScanCount = 0;
        site.LiveHits = false;
        site.Rereading = false;
        site.ResumePos = 0;
    }
    for (core::ClusterRecord& folder : p.sites.ClusterFolders) {
        folder.ScanCount = 0;
        folder.LiveHits = false;
        folder.ResumePos = 0;
    }
    for (core::AlertRule& rule : p.sites.AlertRules)
        rule.HitCount = 0;
    p.robots.forgetDay();
    p.database.forgetUnstored();
    m_scanner->forgetScanStates();
    m_chain->decoder().forgetSweeps();
    // Called only after the grids, counters, site records and decoder sweeps have been reset, so
    // reading resumes from an emptied day.
    p.checkpoint.readOn();
    // Sites are numbered from 1. The captions are refreshed last, so that they show the reset
    // figures.
    for (int32_t site = 1; site <= p.sites.SiteCount(); ++site)
        p.liveGrids.UpdatePausedCaptions(site);
    p.liveGrids.UpdateCounters(0);
    return true;
}

}  // namespace ostrel::console
