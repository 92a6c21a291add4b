// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the wildcard matcher on any pattern and text (the text part of a log line, the
// pattern a user's list). Input: pattern, a NUL, text. Short inputs are checked against a plain
// dynamic-programming matcher, so a wrong answer is a finding as much as a crash.
#include "FuzzSupport.h"

#include "core/WildcardMatch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

/// Whether `c` is one of the list body's bytes or ranges (the body without its "!").
bool listHolds(std::string_view body, unsigned char c)
{
    for (size_t i = 0; i < body.size(); ++i) {
        if (i + 2 < body.size() && body[i + 1] == '-') {
            if (c >= static_cast<unsigned char>(body[i]) && c <= static_cast<unsigned char>(body[i + 2]))
                return true;
            i += 2;
        } else if (c == static_cast<unsigned char>(body[i])) {
            return true;
        }
    }
    return false;
}

/// The same rules by dynamic programming over (text, pattern) positions, for a valid pattern.
/// Positions inside a list get values too, but no element ever leads to them.
bool reference(std::string_view text, std::string_view pattern)
{
    const size_t n = text.size(), m = pattern.size();
    // next[p]: the position after the element at p.
    std::vector<size_t> next(m + 1, m);
    for (size_t p = 0; p < m; ++p)
        next[p] = pattern[p] == '[' ? pattern.find(']', p + 1) + 1 : p + 1;
    std::vector<std::vector<char>> at(n + 1, std::vector<char>(m + 1, 0));
    at[n][m] = 1;
    for (size_t i = n + 1; i-- > 0;)
        for (size_t p = m; p-- > 0;) {
            const char e = pattern[p];
            bool r = false;
            if (e == '*') {
                r = at[i][p + 1] || (i < n && at[i + 1][p]);
            } else if (e == '[' && pattern[p + 1] == ']') {
                r = at[i][next[p]];
            } else if (i < n) {
                const auto c = static_cast<unsigned char>(text[i]);
                bool one;
                if (e == '?')
                    one = true;
                else if (e == '#')
                    one = c >= '0' && c <= '9';
                else if (e == '[') {
                    std::string_view body = pattern.substr(p + 1, next[p] - p - 2);
                    const bool negated = !body.empty() && body[0] == '!';
                    if (negated)
                        body.remove_prefix(1);
                    one = listHolds(body, c) != negated;
                } else
                    one = c == static_cast<unsigned char>(e);
                r = one && at[i + 1][next[p]];
            }
            at[i][p] = r;
        }
    return at[0][0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string_view pattern = input.substr(0, split);
    const std::string_view text = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    const bool exact = ostrel::core::WildcardMatch(text, pattern);
    (void)ostrel::core::WildcardMatch(text, pattern, ostrel::core::WildcardRules::FileMask);
    if (text.size() <= 64 && pattern.size() <= 64) {
        const bool expected = ostrel::core::WildcardPatternValid(pattern) && reference(text, pattern);
        ostrel::fuzz::require(exact == expected, "the matcher agrees with the plain reference");
    }
    return 0;
}
