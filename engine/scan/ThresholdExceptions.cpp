// SPDX-License-Identifier: GPL-3.0-or-later
#include "ThresholdExceptions.h"

#include <array>
#include <utility>

namespace ostrel::engine {

namespace {

/// A threshold is read as a whole number; a type without one counts as 0.
values::Result<int32_t> thresholdOf(const core::ExType& type)
{
    if (type.Value.isEmpty() || type.Value.toString().empty())
        return 0;
    return type.Value.toLong();
}

// clang-format off
/// The per-visit thresholds and the site field each is copied into.
constexpr std::array<std::pair<int16_t, int16_t core::SiteRecord::*>, 5> SITE_THRESHOLDS{{
    {131, &core::SiteRecord::ExPagesLimit},
    {130, &core::SiteRecord::ExMinutesLimit},
    {133, &core::SiteRecord::ExReturnsLimit},
    {161, &core::SiteRecord::Ex404Limit},
    {134, &core::SiteRecord::ExPageMinutesLimit},
}};
// clang-format on

}  // namespace

ThresholdExceptions::ThresholdExceptions(core::SiteTable& sites, const std::vector<core::ExType>& exTypes,
    const platform::Clock& clock, AddException addException, core::ErrorReporter& errors)
    : m_sites(sites), m_exTypes(exTypes), m_clock(clock), m_addException(std::move(addException)), m_errors(errors)
{}

void ThresholdExceptions::CheckExceptions(int32_t siteNumber)
{
    // Site numbers start at 1, so 0 is refused just as SiteCount() + 1 is, before site() is asked
    // for a record.
    if (siteNumber < 1 || siteNumber > m_sites.SiteCount()) {
        m_errors.ReportError("CheckExceptions", false, values::subscriptError());
        return;
    }
    core::SiteRecord& site = m_sites.site(siteNumber);
    for (const core::ExType& type : m_exTypes) {
        if (!type.Raise)
            continue;
        // The pointer also picks the rule: null means a crowd type, otherwise it points into the
        // site record, so writing through it moves that type's own reference time.
        values::Date* since = type.Number == 122 ? &site.NoVisitorsSince122
            : type.Number == 123                 ? &site.NoVisitorsSince123
                                                 : nullptr;
        // Other types are dropped before their Value is read, so text in one of theirs is not
        // reported from here.
        if (type.Number != 110 && type.Number != 120 && !since)
            continue;
        const auto threshold = thresholdOf(type);
        if (!threshold) {
            m_errors.ReportError("CheckExceptions", false, threshold.error());
            continue;
        }
        const values::Date now = m_clock.now();
        // The comparison is strict: with a Value of 10, ten open visits raise nothing and eleven
        // do.
        if (!since) {
            // No once-only mark: every scan raises it again while the crowd lasts.
            if (site.CurrentVisitors > *threshold)
                m_addException(siteNumber, type.Number, now, values::Variant(site.CurrentVisitors), "", 0);
        } else if (site.CurrentVisitors != 0) {
            *since = now;
        } else if (values::Date::elapsedMinutes(*since, now) > *threshold) {
            // Restarting the reference time spaces the repeats. With a Value of 60 and a call
            // every 10 minutes, the call at 60 raises nothing, the one at 70 does, and the count
            // starts again there, whatever the recorder returned.
            m_addException(siteNumber, type.Number, now, std::nullopt, "", 0);
            *since = now;
        }
    }
}

void ThresholdExceptions::RefreshexceptionConstants()
{
    for (core::SiteRecord& site : m_sites.Sites)
        for (const core::ExType& type : m_exTypes)
            for (const auto& [number, field] : SITE_THRESHOLDS) {
                if (type.Number != number)
                    continue;
                // The site fields are 16 bits wide, hence toInteger here and not the toLong of
                // thresholdOf.
                const auto threshold = type.Value.isEmpty() || type.Value.toString().empty()
                    ? values::Result<int16_t>(int16_t(0))
                    : type.Value.toInteger();
                if (!threshold) {
                    m_errors.ReportError("Engine.RefreshexceptionConstants", false, threshold.error());
                    // Every site runs through the same types, so a bad Value is met at the first
                    // site: it keeps what earlier types gave it, and later sites keep their old
                    // limits.
                    return;
                }
                site.*field = *threshold;
            }
}

}  // namespace ostrel::engine
