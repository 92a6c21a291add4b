// SPDX-License-Identifier: GPL-3.0-or-later
// See DecoderChain.h.
#include "DecoderChain.h"

#include <cstdlib>
#include <string>

namespace ostrel::engine {

DecoderChain::DecoderChain(DecoderChainParts parts) : m_parts(std::move(parts))
{
    // Refers to the member, because the constructor's parameter has already been moved from.
    auto& p = m_parts;
    m_resolver = std::make_unique<ReverseResolver>();
    m_dns = std::make_unique<ReverseDNS>(ReverseDNSContext{p.settings, p.sites, p.visitors, p.database, p.grids,
                                             p.liveGrids, p.captions, p.events, p.programLog, p.errors},
        *m_resolver);
    m_visitEnd = std::make_unique<VisitEnd>(VisitEndContext{
        p.settings, p.sites, p.visitors, p.grids, p.liveGrids, p.database, p.events, p.clock, p.errors});
    m_alertRows = std::make_unique<AlertRows>(AlertRowsContext{p.settings, p.sites, p.visitors, p.counters, p.grids,
        p.state, p.notifications, p.sounds, p.launcher, p.opener, p.programFolder, p.errors});
    // The lambda keeps this chain's address. That holds because the class can be neither copied
    // nor moved, given its unique_ptr members and declared destructor.
    m_groups = std::make_unique<VisitorGroups>(p.settings, p.visitors, p.clock,
        [this](std::string_view address) { return m_parts.database.LookupDNS(address, 0); });
    // Built last, since it takes references to four of the helpers above, which must exist by now.
    m_decoder = std::make_unique<LogLineDecoder>(LogLineDecoderContext{p.settings, p.sites, p.visitors, p.counters,
        p.grids, p.state, p.database, p.countries, p.liveGrids, *m_dns, *m_visitEnd, *m_alertRows, p.events, p.robots,
        *m_groups, p.sounds, p.clock, p.errors, p.trace});
    if (const char* servers = std::getenv("OSTREL_DNS_SERVERS"); servers && *servers) {
        if (!m_resolver->setServers(servers))
            p.programLog.WriteProgramLog(std::string("OSTREL_DNS_SERVERS not used: ") + servers);
    }
}

// Members are destroyed in reverse order of declaration, so the decoder goes before the helpers it
// refers to and the resolver goes last. Keep the declaration order in step with the construction
// order.
DecoderChain::~DecoderChain() = default;

}  // namespace ostrel::engine
