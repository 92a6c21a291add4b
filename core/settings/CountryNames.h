// SPDX-License-Identifier: GPL-3.0-or-later
// CountryNames: country names by two-letter code over the country list, remembering the last
// code found. Each new visitor asks for its country, and visitors of one country come in runs,
// so the one-entry cache answers most calls without walking the list.
#pragma once

#include "CountryEntry.h"

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::core {

/** Looks up country names; holds a reference to the list its owner keeps. UI thread only. */
class CountryNames {
public:
    explicit CountryNames(const std::vector<CountryEntry>& countries) : m_countries(countries) {}

    /// The name of the first entry whose code equals the upper-cased code, or "" when none
    /// does. A hit is remembered; a miss leaves the remembered entry as it was.
    std::string CountryName(std::string_view code);

    /// Forgets the remembered entry (after the list was read again).
    void clearCache();

private:
    const std::vector<CountryEntry>& m_countries;
    std::string m_cachedCode;
    std::string m_cachedName;
};

}  // namespace ostrel::core
