// SPDX-License-Identifier: GPL-3.0-or-later
#include "VisitorGroups.h"

#include "core/WildcardMatch.h"

namespace ostrel::engine {

namespace {

// A host name becomes known (reverse DNS) or changes seldom, and a group join is a heuristic:
// a name a minute old is good enough, and spares the visitor table a search per line.
constexpr int64_t NAME_KEPT_SECONDS = 60;
// Bounds the cache under a flood of distinct addresses; it is simply started afresh.
constexpr size_t NAMES_KEPT = 4096;

}  // namespace

VisitorGroups::VisitorGroups(const core::GlobalSettings& settings, core::CurrentVisitors& visitors,
    const platform::Clock& clock, HostNameLookup lookup)
    : m_settings(settings), m_visitors(visitors), m_clock(clock), m_lookup(std::move(lookup))
{}

const std::string& VisitorGroups::hostName(std::string_view address)
{
    const values::Date now = m_clock.now();
    auto found = m_names.find(address);
    if (found != m_names.end() && found->second.lookedUp <= now &&
        now.seconds() - found->second.lookedUp.seconds() < NAME_KEPT_SECONDS)
        return found->second.name;
    if (found == m_names.end()) {
        if (m_names.size() >= NAMES_KEPT)
            m_names.clear();
        found = m_names.emplace(std::string(address), CachedName{}).first;
    }
    found->second = {m_lookup(address), now};
    return found->second.name;
}

int32_t VisitorGroups::GetVisitorByGroup(int32_t siteNumber, std::string_view address)
{
    // Without a mask no address joins a group, whatever its name: no look-up for it.
    if (m_settings.DNSMasks.front().empty())
        return 0;
    const std::string& name = hostName(address);
    if (name.empty())
        return 0;

    int32_t joined = 0;
    const std::string* mask = nullptr;
    for (const std::string& candidate : m_settings.DNSMasks) {
        if (candidate.empty())
            break;
        if (!core::WildcardMatch(name, candidate))
            continue;
        for (int32_t j = 1; j <= m_visitors.CurrentVisitorCount() && !joined; ++j) {
            const core::CurrentVisitor& visit = m_visitors[j];
            // A group never reaches across sites: the hit belongs to this site's visits.
            if (visit.SiteNumber == siteNumber && core::WildcardMatch(visit.DNS, candidate))
                joined = j;
        }
        if (joined) {
            mask = &candidate;
            break;
        }
    }
    if (!joined)
        return 0;

    core::CurrentVisitor& visit = m_visitors[joined];
    if (values::Date::elapsedMinutes(visit.LastSeenClock, m_clock.now()) >= m_settings.InactivityMins / 2)
        return 0;
    visit.GroupName = *mask;
    return joined;
}

}  // namespace ostrel::engine
