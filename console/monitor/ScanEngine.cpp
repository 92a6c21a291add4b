// SPDX-License-Identifier: GPL-3.0-or-later
// See ScanEngine.h.
#include "ScanEngine.h"

namespace ostrel::console {

ScanEngine::ScanEngine(ScanEngineParts parts) : m_parts(std::move(parts))
{
    auto& p = m_parts;
    m_resolver = std::make_unique<engine::ReverseResolver>();
    m_dns =
        std::make_unique<engine::ReverseDNS>(engine::ReverseDNSContext{p.settings, p.sites, p.visitors, p.database,
                                                 p.grids, p.liveGrids, p.captions, p.events, p.programLog, p.errors},
            *m_resolver);
    m_visitEnd = std::make_unique<engine::VisitEnd>(engine::VisitEndContext{
        p.settings, p.sites, p.visitors, p.grids, p.liveGrids, p.database, p.events, p.clock, p.errors});
    m_alertRows = std::make_unique<engine::AlertRows>(engine::AlertRowsContext{p.settings, p.sites, p.visitors,
        p.counters, p.grids, p.state, p.notifications, p.sounds, p.launcher, p.opener, p.programFolder, p.errors});
    m_groups = std::make_unique<engine::VisitorGroups>(p.settings, p.visitors, p.clock,
        [this](std::string_view address) { return m_parts.database.LookupDNS(address, 0); });
    m_decoder = std::make_unique<engine::LogLineDecoder>(
        engine::LogLineDecoderContext{p.settings, p.sites, p.visitors, p.counters, p.grids, p.state, p.database,
            p.countries, p.liveGrids, *m_dns, *m_visitEnd, *m_alertRows, p.events, p.robots, *m_groups, p.sounds,
            p.clock, p.errors, [this](int32_t site, std::string_view line) { m_parts.console.AddTrace(site, line); }});
    m_host = std::make_unique<ConsoleScanHost>(p.state, p.liveGrids, p.captions, p.database, p.checkpoint, p.sites);
    m_counter = std::make_unique<CountingSink>(*m_decoder);
    m_scanner = std::make_unique<engine::LogFileScanner>(
        engine::LogFileScannerContext{p.sites, p.state, p.settings, p.programLog, p.console, p.prompter, p.clock,
            *m_host, *m_counter, nullptr, p.appTitle, p.systemTimeOffsetSeconds});
    m_ftp = std::make_unique<engine::frmFTP>(engine::frmFTPContext{
        p.sites, p.state, p.programLog, p.console, p.errors, p.clock, *m_scanner, p.showScanStatus});
    m_scanner->setFtpSource(m_ftp.get());
}

ScanEngine::~ScanEngine() = default;

void ScanEngine::scanSite(int32_t site)
{
    if (m_host->stopRequested())
        return;
    const int64_t before = m_counter->lines;
    if (m_parts.sites.site(site).Cluster)
        m_scanner->ScanCluster(site);
    else
        m_scanner->ScanLogFile(site);
    m_host->scanEnded(site);
    if (m_parts.scanRead)
        m_parts.scanRead(site, m_counter->lines - before);
}

}  // namespace ostrel::console
