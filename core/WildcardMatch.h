// SPDX-License-Identifier: GPL-3.0-or-later
// WildcardMatch: the one pattern matcher of the system, for every user list of patterns
// (exclusions, DNS group masks, alert-rule masks and pages) and for file masks. Patterns and
// texts are bytes; the text often comes from a log, so matching never recurses, never builds a
// regular expression and takes time proportional to the text times the pattern, never more.
#pragma once

#include <string_view>

namespace ostrel::core {

enum class WildcardRules {
    Lists,     ///< the user's pattern lists: the rules below, letters compared exactly
    FileMask,  ///< file masks ("*.LOG", "ex*.log"): only "*" and "?", ASCII letters in any case
};

/**
 * True when the pattern matches the whole text. "*" matches any run of bytes (also none), "?"
 * one byte, "#" one digit 0-9, "[list]" one byte of the list (ranges as "a-z"; "-" first or last
 * stands for itself), "[!list]" one byte not in it, "[]" nothing at all (zero bytes). Every other
 * byte matches itself, so "*", "?", "#" and "[" are matched literally as "[*]", "[?]", "[#]",
 * "[[]". A pattern with a "[" that is never closed, or a range running backwards ("[z-a]"), is
 * not a valid pattern and matches no text. File masks know only "*" and "?", as file names on
 * the original platform: "[" and "#" are themselves there, and every mask is valid.
 */
bool WildcardMatch(std::string_view text, std::string_view pattern, WildcardRules rules = WildcardRules::Lists);

/// Whether the pattern is valid: every "[" closed, no range running backwards. An editor of a
/// pattern list can refuse what would never match.
bool WildcardPatternValid(std::string_view pattern);

}  // namespace ostrel::core
