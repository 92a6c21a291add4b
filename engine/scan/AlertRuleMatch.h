// SPDX-License-Identifier: GPL-3.0-or-later
// AlertRuleMatch: which of a site's alert rules a new visitor satisfies, by the search engine in
// its referrer, its entry page, its host name or address and the words it searched for. Decides
// only; the alert is recorded and its actions run elsewhere. Plain C++.
#pragma once

#include "core/ErrorReporter.h"
#include "core/settings/AlertRule.h"
#include "core/visits/CurrentVisitors.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::engine {

/**
 * The number (1-based index in `rules`) of the first enabled rule of `siteNumber` whose four tests
 * the open visit `visitor` passes, or 0. Engine entries and words are searched in the lower-cased
 * referrer; a word must begin a search word ("shoe" finds "shoes", not "snowshoe"); pages and
 * host-name masks are WildcardMatch patterns, a mask also tried on the address. An index that
 * names no open visit is reported under "RaiseAlert" (no box) and gives 0.
 */
int32_t RaiseAlert(const std::vector<core::AlertRule>& rules, int32_t siteNumber, const core::CurrentVisitors& visitors,
    int32_t visitor, core::ErrorReporter& errors);

/// The referrer's search words apart: "%20" and "%22" become one blank each, then every byte that
/// is not an ASCII letter or digit becomes a blank.
std::string NormalizeWords(std::string_view text);

}  // namespace ostrel::engine
