// SPDX-License-Identifier: GPL-3.0-or-later
// ReverseDNS; see ReverseDNS.h.
#include "ReverseDNS.h"

#include "engine/ConsoleCaptions.h"
#include "engine/LiveGrids.h"
#include "engine/visitors/VisitorEvents.h"
#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <exception>

namespace ostrel::engine {

namespace {

constexpr std::string_view COMPLETE_LABEL = "IPInfo.RequestComplete";

/// The first data row whose cell in `col` is `address`; -1 for none.
int rowWithText(const core::Grid& grid, int col, std::string_view address)
{
    for (int row = grid.fixedRows(); row < grid.rowCount(); ++row) {
        if (grid.text(row, col) == address)
            return row;
    }
    return -1;
}

}  // namespace

ReverseDNS::ReverseDNS(ReverseDNSContext context, ReverseResolver& resolver) : m_context(context), m_resolver(resolver)
{
    m_resolver.onCompleted([this](const ReverseLookup& lookup) { RequestComplete(lookup); });
    m_resolver.onError([this](int code, const std::string& description) { ResolverError(code, description); });
}

std::string ReverseDNS::pendingText(int pending)
{
    return pending > 0 ? "Pending DNS:" + std::to_string(pending) : std::string();
}

void ReverseDNS::showPending() { m_context.captions.setPendingDnsText(pendingText(m_resolver.pending())); }

std::string ReverseDNS::ResolveDNS(int32_t index)
{
    if (!m_context.visitors.valid(index))
        return {};
    core::CurrentVisitor& visitor = m_context.visitors[index];
    const std::string address(values::trim(visitor.IPAddress));
    std::string name = m_context.database.LookupDNS(address, index);
    if (!name.empty())
        return name;

    const core::SiteTable& sites = m_context.sites;
    const bool pastFirstScan = visitor.SiteNumber >= 1 && visitor.SiteNumber <= sites.SiteCount() &&
        sites.site(visitor.SiteNumber).ScanCount > 1;
    // A site's first scan replays the day: no look-ups then, or a restart floods the resolver.
    if (m_context.settings.ReverseDNS && (pastFirstScan || m_firstScans) && m_resolver.pending() < m_maxPending) {
        if (const int64_t id = m_resolver.start(address); id != 0) {
            visitor.DNSRequestId = id;
            showPending();
        }
    }
    return address;
}

void ReverseDNS::RequestComplete(const ReverseLookup& lookup)
{
    try {
        completeLookup(lookup);
    } catch (const std::exception& e) {
        m_context.errors.ReportError(COMPLETE_LABEL, false, {values::ERR_INTERNAL, e.what()});
    }
}

void ReverseDNS::completeLookup(const ReverseLookup& lookup)
{
    showPending();
    const std::string address(values::trim(lookup.address));
    // A failed look-up leaves the address as the name; the visitor's shows " ?" after it.
    const std::string name = lookup.status == 0 ? lookup.name : address;
    if (name.empty())
        return;

    int32_t found = 0;
    for (int32_t i = 1; i <= m_context.visitors.CurrentVisitorCount(); ++i) {
        if (m_context.visitors[i].DNSRequestId == lookup.id) {
            found = i;
            break;
        }
    }
    if (found) {
        core::CurrentVisitor& visitor = m_context.visitors[found];
        visitor.DNSRequestId = 0;
        if (lookup.status != 0) {
            visitor.DNS += " ?";
        } else {
            // The logged address stays as it is: it is half of the visitor's key.
            visitor.DNS = name;
            m_context.database.UpdateVisitor(found, true);
        }
        m_context.liveGrids.UpdateGrid(found);
    } else {
        // The visit ended meanwhile: the name still goes to the table for the next visit.
        m_context.database.UpdateDNS(address, name);
    }

    for (auto [grid, col] : {std::pair{&m_context.grids.logGrid, core::ALERT_COL_DNS},
             std::pair{&m_context.grids.spiderGrid, core::SPIDER_COL_DNS}}) {
        if (const int row = rowWithText(*grid, col, address); row >= 0)
            grid->setText(row, col, name);
    }
    if (m_context.events.InterfaceInstances() > 0)
        m_context.events.RaiseDNSResolved(address, name);
}

void ReverseDNS::ResolverError(int code, const std::string& description)
{
    std::string text = "Reverse DNS failed: ";
    text += values::Str(code);
    text += ' ';
    text += description;
    m_context.programLog.WriteProgramLog(text);
    m_resolver.cancelAll();
    showPending();
}

}  // namespace ostrel::engine
