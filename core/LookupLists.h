// SPDX-License-Identifier: GPL-3.0-or-later
// LookupLists: the two look-up lists read from text files in the data folder at start-up: the
// search engines ("Search engines.txt", else 26 built-in rows) and the countries
// ("Countries.txt"). A plain object the wiring class owns; SettingsFile.h fills it.
#pragma once

#include "core/CountryEntry.h"

#include <string>
#include <vector>

namespace ostrel::core {

/// A search engine: its display name and a fragment of its host name that marks it in a referrer.
struct SearchEngine {
    std::string Name;
    std::string Text;

    bool operator==(const SearchEngine&) const = default;
};

struct LookupLists {
    static constexpr size_t MAX_SEARCH_ENGINES = 50;

    std::vector<SearchEngine> SearchEngines;
    std::vector<CountryEntry> Countries;
};

/// The 26 built-in search-engine rows (one engine has two rows with different fragments).
const std::vector<SearchEngine>& builtInSearchEngines();

}  // namespace ostrel::core
