// SPDX-License-Identifier: GPL-3.0-or-later
// VisitorGroups: the DNS groups, which join a hit from an address without an open visit to the
// open visit of another address of the same site when both host names fall under one of the
// global DNS group masks, so that visitors behind rotating proxy addresses stay one visitor.
// Plain C++; host names come through a lookup the owner hands in (the visit database's).
#pragma once

#include "core/settings/GlobalSettings.h"
#include "core/visits/CurrentVisitors.h"
#include "platform/Clock.h"
#include "values/Date.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ostrel::engine {

/**
 * Owned by the wiring class beside the line decoder; UI thread only. Keeps the host names it
 * looked up for a short while, so a burst of lines from one address costs one table search.
 */
class VisitorGroups {
public:
    /// The stored host name of an address, "" when none is known.
    using HostNameLookup = std::function<std::string(std::string_view address)>;

    VisitorGroups(const core::GlobalSettings& settings, core::CurrentVisitors& visitors, const platform::Clock& clock,
        HostNameLookup lookup);

    /**
     * The index of the open visit of `siteNumber` that the address joins, or 0. The address's
     * stored host name is tried against the DNSMasks in order (the first empty slot ends them);
     * for the first mask it matches, the first open visit of the site whose DNS matches the same
     * mask is the candidate. It is joined (its GroupName set to the mask) only while its latest
     * hit is less than half of InactivityMins old by the clock; otherwise the result is 0.
     */
    int32_t GetVisitorByGroup(int32_t siteNumber, std::string_view address);

private:
    /// The host name of the address, from the short-lived cache or the lookup.
    const std::string& hostName(std::string_view address);

    struct CachedName {
        std::string name;
        values::Date lookedUp;
    };
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    const core::GlobalSettings& m_settings;
    core::CurrentVisitors& m_visitors;
    const platform::Clock& m_clock;
    HostNameLookup m_lookup;
    std::unordered_map<std::string, CachedName, TextHash, std::equal_to<>> m_names;
};

}  // namespace ostrel::engine
