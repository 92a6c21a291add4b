// SPDX-License-Identifier: GPL-3.0-or-later
// VisitEnd; see VisitEnd.h.
//
// A visitor's states: open (added by the line decoder) -> Idle (half the inactivity time without
// a hit; ScanToRemove) -> Ended (past the inactivity time; ScanToRemove, or the line decoder for
// an address that opens a new visit) -> removed (RemoveInactive). The next hit of an Idle or
// Ended visitor that is still in the table clears both marks (line decoder).
#include "VisitEnd.h"

#include "VisitorEvents.h"

#include "core/grid/GridPictures.h"
#include "engine/LiveGrids.h"
#include "values/FixedText.h"

#include <exception>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ostrel::engine {

namespace {

constexpr core::GridColour RED = 255;

}  // namespace

std::string VisitEnd::minsOnSite(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    const int64_t rest = seconds % 60;
    return std::to_string(seconds / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

bool VisitEnd::markIdleOrEnded(core::CurrentVisitor& visitor, int64_t minutes) const
{
    const int64_t inactivity = m_context.settings.InactivityMins;
    if (!visitor.Idle && minutes >= inactivity / 2) {
        visitor.Idle = true;
        visitor.RowChanged = true;
    }
    if (minutes > inactivity) {
        visitor.Ended = true;
        return true;
    }
    return false;
}

void VisitEnd::ScanToRemove()
{
    try {
        const values::Date now = m_context.clock.now();
        bool removalDue = false;
        for (int32_t i = 1; i <= m_context.visitors.CurrentVisitorCount(); ++i) {
            core::CurrentVisitor& visitor = m_context.visitors[i];
            removalDue |= markIdleOrEnded(visitor, values::Date::elapsedMinutes(visitor.LastSeenClock, now));
            // By log time too: a day read long after the fact ends its visits as the log says.
            if (visitor.SiteNumber >= 1 && visitor.SiteNumber <= m_context.sites.SiteCount()) {
                const values::Date logReached = m_context.sites.site(visitor.SiteNumber).LastReadDateTime;
                removalDue |= markIdleOrEnded(visitor, values::Date::elapsedMinutes(visitor.LastHitTime, logReached));
            }
            // One that a failed pass left marked is ended by this one.
            removalDue |= visitor.Ended;
            if (visitor.RowChanged)
                m_context.liveGrids.UpdateGrid(i);
        }
        if (removalDue)
            RemoveInactive();
    } catch (const std::exception& e) {
        m_context.errors.ReportError("ScanToRemove", false, {values::ERR_INTERNAL, e.what()});
    }
}

void VisitEnd::RemoveInactive()
{
    core::Grid& visitorsGrid = m_context.grids.VsGrid;
    try {
        core::DrawingOff visitorsOff(visitorsGrid);
        core::DrawingOff pagesOff(m_context.grids.pageGrid);
        const int current = visitorsGrid.currentRow();
        const std::string selectedKey = current >= 0 ? visitorsGrid.rowData(current) : std::string();

        removeMarked();

        for (int32_t site = 1; site <= m_context.sites.SiteCount(); ++site) {
            core::SiteRecord& record = m_context.sites.site(site);
            // A site still catching up keeps the mark; its scan refreshes the text when it ends.
            if (record.IdleSwept && record.LiveHits) {
                m_context.liveGrids.UpdatePausedCaptions(site);
                record.IdleSwept = false;
            }
        }
        m_context.liveGrids.UpdateCounters(0);
        if (!selectedKey.empty()) {
            if (const int row = visitorsGrid.findRow(selectedKey, core::Grid::Match::NoCase); row >= 0)
                visitorsGrid.setCurrentRow(row);
        }
    } catch (const std::exception& e) {
        m_context.errors.ReportError("RemoveInactive", false, {values::ERR_INTERNAL, e.what()});
    }
}

void VisitEnd::removeMarked()
{
    std::vector<std::string> keys;
    for (int32_t i = 1; i <= m_context.visitors.CurrentVisitorCount(); ++i) {
        if (m_context.visitors[i].Ended) {
            keys.push_back(m_context.visitors[i].Key);
            endVisit(i);
        }
    }
    // Each grid loses the ended visitors' rows in one pass: removing them one by one searched
    // and shifted the whole grid for every visitor.
    removeGridRows(keys);
    // One compaction for the whole pass, by exact key; the others keep their order.
    m_context.visitors.remove(keys);
}

void VisitEnd::removeGridRows(const std::vector<std::string>& keys)
{
    if (keys.empty())
        return;
    // The visitors grid: each key's first row, matched as a find ignoring case would.
    std::unordered_map<std::string, int> wanted;
    for (const std::string& key : keys)
        ++wanted[values::toLower(key)];
    core::Grid& visitorsGrid = m_context.grids.VsGrid;
    std::vector<int> rows;
    for (int row = visitorsGrid.fixedRows(); row < visitorsGrid.rowCount() && rows.size() < keys.size(); ++row) {
        if (const auto found = wanted.find(values::toLower(visitorsGrid.rowData(row)));
            found != wanted.end() && found->second > 0) {
            --found->second;
            rows.push_back(row);
        }
    }
    visitorsGrid.removeRows(std::move(rows));

    // The pages grid: every row of those visitors, by exact key.
    try {
        const std::unordered_set<std::string_view> exact(keys.begin(), keys.end());
        core::Grid& pages = m_context.grids.pageGrid;
        rows.clear();
        for (int row = pages.fixedRows(); row < pages.rowCount(); ++row) {
            if (exact.contains(pages.rowData(row)))
                rows.push_back(row);
        }
        pages.removeRows(std::move(rows));
    } catch (const std::exception& e) {
        m_context.errors.ReportError("RemoveFromGrid", false, {values::ERR_INTERNAL, e.what()});
    }
}

void VisitEnd::endVisit(int32_t index)
{
    const core::CurrentVisitor& visitor = m_context.visitors[index];
    core::SiteRecord* site = nullptr;
    if (visitor.SiteNumber >= 1 && visitor.SiteNumber <= m_context.sites.SiteCount()) {
        site = &m_context.sites.site(visitor.SiteNumber);
        site->LastIP = visitor.IPAddress;
        site->LastPage = visitor.CurrentPage;
        site->LastTime = visitor.LastHitTime;
        if (site->CurrentVisitors > 0)
            --site->CurrentVisitors;
        site->IdleSwept = true;
    }

    completeAlertRow(visitor);

    if (m_context.events.InterfaceInstances() > 0)
        m_context.events.RaiseVisitorLeft(site ? site->Domain : std::string(), visitor.IPAddress);
    m_context.database.UpdateVisitInDatabase(index);
}

void VisitEnd::completeAlertRow(const core::CurrentVisitor& visitor)
{
    core::Grid& alerts = m_context.grids.logGrid;
    // A visitor alerted in several visits of the day has several rows: the newest one still
    // open ("-") is this visit's.
    int row = -1;
    for (int found = alerts.findRow(visitor.Key); found >= 0;
         found = alerts.findRow(visitor.Key, core::Grid::Match::Exact, found + 1)) {
        if (alerts.text(found, core::ALERT_COL_MINS) == "-")
            row = found;
    }
    if (row < 0)
        return;
    alerts.setText(
        row, core::ALERT_COL_MINS, minsOnSite(values::Date::elapsedSeconds(visitor.StartTime, visitor.LastHitTime)));
    if (visitor.HackLevel > 3) {
        alerts.setPicture(row, core::ALERT_COL_DNS, core::PICTURE_HACKER);
        alerts.setForeColour(row, core::ALERT_COL_DNS, RED);
    }
}

}  // namespace ostrel::engine
