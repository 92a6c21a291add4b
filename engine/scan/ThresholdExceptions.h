// SPDX-License-Identifier: GPL-3.0-or-later
// ThresholdExceptions: the exception types that carry a threshold in their Value. After each scan
// it raises the site-wide ones (too many visitors at once: 110, 120; no visitor for too long:
// 122, 123); on request it copies the per-visit thresholds into every site record for the line
// decoder. Plain C++; "now" is the injected clock, and exceptions go through the recorder the
// owner hands in (the visit database's AddException).
#pragma once

#include "core/ErrorReporter.h"
#include "core/settings/ExType.h"
#include "core/settings/SiteTable.h"
#include "platform/Clock.h"
#include "values/Date.h"
#include "values/Variant.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace ostrel::engine {

/**
 * Owned by the wiring class; UI thread only, between scans. The site records' NoVisitorsSince122
 * and NoVisitorsSince123 are the reference times of the no-visitor types: the owner sets them to
 * the clock at start, and CheckExceptions moves them on.
 */
class ThresholdExceptions {
public:
    /// Records an exception: site, number, time, value (nullopt: the type's own), address text,
    /// visit number. True when it was recorded.
    using AddException = std::function<bool(int32_t site, int16_t number, values::Date time,
        std::optional<values::Variant> value, std::string_view addressText, int32_t visitNo)>;

    ThresholdExceptions(core::SiteTable& sites, const std::vector<core::ExType>& exTypes, const platform::Clock& clock,
        AddException addException, core::ErrorReporter& errors);

    /**
     * For each raised type in table order: 110 and 120 are raised, with the count as value, at
     * every call while the site has more open visits than the type's Value; 122 and 123 are raised
     * when the site has had no open visit for more than Value minutes since its reference time,
     * which then starts again (as it does whenever the site has a visitor). A Value that is not a
     * whole number is reported under "CheckExceptions" (no box) and that type skipped.
     */
    void CheckExceptions(int32_t siteNumber);

    /**
     * Copies the Value of types 131, 130, 133, 161 and 134 (raised or not) into ExPagesLimit,
     * ExMinutesLimit, ExReturnsLimit, Ex404Limit and ExPageMinutesLimit of every site; a later
     * type of the same number wins, a missing one leaves the field. A Value that is no 16-bit
     * whole number is reported under "Engine.RefreshexceptionConstants" and ends the copy.
     */
    void RefreshexceptionConstants();

private:
    core::SiteTable& m_sites;
    const std::vector<core::ExType>& m_exTypes;
    const platform::Clock& m_clock;
    AddException m_addException;
    core::ErrorReporter& m_errors;
};

}  // namespace ostrel::engine
