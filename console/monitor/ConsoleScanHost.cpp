// SPDX-License-Identifier: GPL-3.0-or-later
// See ConsoleScanHost.h.
#include "ConsoleScanHost.h"

#include "console/mainwindow/frmLog.h"

#include <QCoreApplication>

#include <string>

namespace ostrel::console {

namespace {

std::string nodeKey(int32_t site) { return "lf" + std::to_string(site); }

}  // namespace

bool ConsoleScanHost::trayIconShown() const
{
    // A window that exists but is not on screen lives in the tray; without one there is nobody
    // to show a notice to either.
    return !m_window || !m_window->isVisible();
}

void ConsoleScanHost::ShowStatus(std::string_view text)
{
    if (m_window)
        m_window->ShowStatus(text);
}

void ConsoleScanHost::setSitePicture(int32_t site, int picture)
{
    if (m_window)
        m_window->setNodePicture(nodeKey(site), picture);
}

void ConsoleScanHost::ShowCurrentLogFile()
{
    if (m_window)
        m_window->ShowStatus(m_window->model().currentLogFileText());
}

void ConsoleScanHost::UpdateCounters(int32_t site) { m_live.UpdateCounters(site); }

void ConsoleScanHost::UpdatePausedCaptions(int32_t site)
{
    m_progressShown.erase(site);
    m_live.UpdatePausedCaptions(site);
}

void ConsoleScanHost::showScanProgress(int32_t site, int percent)
{
    m_progressShown.insert(site);
    m_captions.setTreeNodeText(nodeKey(site), m_live.pausedCaption(site) + " [" + std::to_string(percent) + "%]");
}

void ConsoleScanHost::scanEnded(int32_t site)
{
    if (m_progressShown.count(site))
        UpdatePausedCaptions(site);
}

void ConsoleScanHost::FlushDatabase() { m_database.FlushDatabase(); }

void ConsoleScanHost::LoadDaySummary(int32_t site) { m_database.LoadDaySummary(m_sites.site(site)); }

bool ConsoleScanHost::processEvents()
{
    // Busy keeps both timers' ticks away while the window, the network and the signals run.
    const bool busy = m_state.Busy;
    m_state.Busy = true;
    QCoreApplication::processEvents();
    m_state.Busy = busy;
    return !m_stopRequested;
}

}  // namespace ostrel::console
