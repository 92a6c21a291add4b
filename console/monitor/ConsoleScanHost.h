// SPDX-License-Identifier: GPL-3.0-or-later
// ConsoleScanHost: what a log file scan shows and needs of the monitor: the status band, the
// site's tree picture, the site's tree text with the progress of a long scan, the counters
// caption, the flush of the tables and the turn of the event loop taken every hundred lines. It
// works with or without the main window (a service has none); the texts then reach only the
// engine's models. It decides nothing about the scan itself.
#pragma once

#include "core/grid/MainWindowState.h"
#include "core/visits/ScanCheckpoint.h"
#include "core/visits/VisitDatabase.h"
#include "engine/ConsoleCaptions.h"
#include "engine/LiveGrids.h"
#include "engine/scan/LogScanHost.h"

#include <cstdint>
#include <set>

namespace ostrel::console {

class frmLog;

/**
 * The scanner's host in the monitor. Built by the wiring class; main thread only. The window may
 * come and go (setWindow); everything it does not show goes to the live grids and captions.
 */
class ConsoleScanHost final : public engine::LogScanHost {
public:
    ConsoleScanHost(core::MainWindowState& state, engine::LiveGrids& live, engine::ConsoleCaptions& captions,
        core::VisitDatabase& database, core::ScanCheckpoint& checkpoint, core::SiteTable& sites)
        : m_state(state), m_live(live), m_captions(captions), m_database(database), m_checkpoint(checkpoint),
          m_sites(sites)
    {}

    void setWindow(frmLog* window) { m_window = window; }
    /// The program is to end: the running scan stops after the line it has handed over, at its
    /// next turn of the event loop, with its position kept.
    void requestStop() { m_stopRequested = true; }
    bool stopRequested() const override { return m_stopRequested; }
    /// A scan of the site has ended: a tree text that showed its progress gets its own back.
    void scanEnded(int32_t site);

    bool trayIconShown() const override;
    void ShowStatus(std::string_view text) override;
    void setSitePicture(int32_t site, int picture) override;
    void ShowCurrentLogFile() override;
    void UpdateCounters(int32_t site) override;
    void UpdatePausedCaptions(int32_t site) override;
    void showScanProgress(int32_t site, int percent) override;
    void FlushDatabase() override;
    void scanBegins() override { m_checkpoint.beginScan(); }
    void catchUpBegins() override { m_checkpoint.beginCatchUp(); }
    bool lineStored(bool catchingUp) override { return m_checkpoint.lineHandled(catchingUp); }
    bool scanStored() override { return m_checkpoint.endScan(); }
    bool tablesRefuse() const override { return m_checkpoint.refusing(); }
    void LoadDaySummary(int32_t site) override;
    bool processEvents() override;

private:
    core::MainWindowState& m_state;
    engine::LiveGrids& m_live;
    engine::ConsoleCaptions& m_captions;
    core::VisitDatabase& m_database;
    core::ScanCheckpoint& m_checkpoint;
    core::SiteTable& m_sites;
    frmLog* m_window = nullptr;
    bool m_stopRequested = false;
    /// Sites whose tree text shows a scan's progress.
    std::set<int32_t> m_progressShown;
};

}  // namespace ostrel::console
