// SPDX-License-Identifier: GPL-3.0-or-later
#include "AlertRuleMatch.h"

#include "core/WildcardMatch.h"
#include "values/FixedText.h"

#include <algorithm>
#include <optional>

namespace ostrel::engine {

namespace {

// An empty `part` is found in every text, so an empty engine entry accepts any referrer that
// reaches this test.
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// False for an empty list, so the caller checks the count first: a rule without pages accepts
// every page.
bool anyMatches(std::string_view text, const std::vector<std::string>& patterns)
{
    return std::any_of(patterns.begin(), patterns.end(),
        [&](const std::string& pattern) { return core::WildcardMatch(text, pattern); });
}

/// The four tests of one rule on one visitor. `words` is normalised on first use and kept for the
/// next rule.
bool passes(const core::AlertRule& rule, const core::CurrentVisitor& visitor, const std::string& ref,
    std::optional<std::string>& words)
{
    if (!rule.AllEngines) {
        // A visit without a referrer came from no engine; leaving here also keeps an empty entry
        // from matching it.
        if (ref.empty())
            return false;
        if (std::none_of(rule.Engines.begin(), rule.Engines.end(),
                [&](const std::string& engine) { return contains(ref, engine); }))
            return false;
    }
    if (rule.PageCount() > 0 && !anyMatches(visitor.FirstPage, rule.Pages))
        return false;
    if (rule.DNSCount() > 0 && std::none_of(rule.DNSMasks.begin(), rule.DNSMasks.end(), [&](const std::string& mask) {
            return core::WildcardMatch(visitor.DNS, mask) || core::WildcardMatch(visitor.IPAddress, mask);
        }))
        return false;
    if (rule.WordCount() > 0) {
        // Without a query the referrer carries no search words.
        if (!contains(ref, "?"))
            return false;
        // The referrer is the same for every rule of one RaiseAlert call, so the first result
        // serves them all.
        if (!words)
            words = NormalizeWords(ref);
        // The added blank ties the match to a word's start: "?q=red%20shoes" becomes " q red
        // shoes", where " shoe" is found but " hoes" is not. Host and path words count too, as the
        // whole referrer was normalised.
        if (std::none_of(rule.Words.begin(), rule.Words.end(),
                [&](const std::string& word) { return contains(*words, " " + word); }))
            return false;
    }
    return true;
}

}  // namespace

int32_t RaiseAlert(const std::vector<core::AlertRule>& rules, int32_t siteNumber, const core::CurrentVisitors& visitors,
    int32_t visitor, core::ErrorReporter& errors)
{
    // Must come before the visitor is indexed below.
    if (!visitors.valid(visitor)) {
        errors.ReportError("RaiseAlert", false, values::subscriptError());
        return 0;
    }
    const core::CurrentVisitor& v = visitors[visitor];
    const std::string ref = values::toLower(v.Referrer);
    std::optional<std::string> words;
    // List order is priority: the first passing rule hides later ones. Index 0 returns 1, leaving
    // 0 for no match.
    for (size_t r = 0; r < rules.size(); ++r) {
        const core::AlertRule& rule = rules[r];
        if (rule.Site == siteNumber && rule.AlertEnabled && passes(rule, v, ref, words))
            return int32_t(r + 1);
    }
    return 0;
}

std::string NormalizeWords(std::string_view text)
{
    // Escapes go first; otherwise the loop would turn "red%20shoes" into "red 20shoes" and "shoe"
    // would no longer begin a word.
    std::string words = values::replaceAll(values::replaceAll(text, "%20", " "), "%22", " ");
    for (char& c : words)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            c = ' ';
    return words;
}

}  // namespace ostrel::engine
