// SPDX-License-Identifier: GPL-3.0-or-later
// LookupLists: the two look-up lists read from text files in the data folder at start-up: the
// search engines ("Search engines.txt", else 26 built-in rows) and the countries
// ("Countries.txt"). A plain object the wiring class owns; SettingsFile.h fills it.
#pragma once

#include "core/ProgramLog.h"

#include "CountryEntry.h"
#include "values/Result.h"

#include <filesystem>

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

/// "Search engines.txt": one engine a line, its name, a comma and its fragment; further commas
/// end the fragment. When the file exists it replaces the whole list: lines with an empty
/// fragment and lines beyond the 50th engine are passed over, a line without a comma is logged
/// and skipped. False when the file does not exist (the list is left as it was).
values::Result<bool> readSearchEngines(
    const std::filesystem::path& file, std::vector<SearchEngine>& engines, ProgramLog& log);

/// "Search engines.txt" as the options dialog writes it: one line per row of `rows` (also an
/// empty row), the name, a comma and the fragment, CR LF; rows after the last given up to
/// `lineCount` are written as ",". No heading.
std::string searchEnginesText(
    const std::vector<SearchEngine>& rows, size_t lineCount = LookupLists::MAX_SEARCH_ENGINES);

/// Rewrites "Search engines.txt" atomically with searchEnginesText; the old file stays whole when
/// the write fails.
values::Result<void> writeSearchEngines(const std::filesystem::path& file, const std::vector<SearchEngine>& rows);

/// "Countries.txt": one country a line, its code, a comma and its name, appended in file order;
/// the code is cut or padded with blanks to two characters and kept as written. A line without a
/// comma is logged and skipped. False when the file does not exist.
values::Result<bool> readCountries(
    const std::filesystem::path& file, std::vector<CountryEntry>& countries, ProgramLog& log);

}  // namespace ostrel::core
