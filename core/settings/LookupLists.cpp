// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in search-engine rows; see LookupLists.h.
#include "LookupLists.h"

#include "IniFile.h"

#include "values/FixedText.h"

#include <algorithm>

namespace ostrel::core {

// Supplies the built-in engine table and moves the two comma-separated text lists between disk and
// memory. Both readers give IniFile::readText a callback that skips empty lines, splits the others
// with twoParts and returns its error for a line without a comma. Engine rows gather aside and
// replace the caller's list at the end, while countries go straight into theirs. The writer builds
// the whole text first and then replaces the file in one call.
const std::vector<SearchEngine>& builtInSearchEngines()
{
    // Each fragment is a distinctive part of the engine's host name, mostly enclosed in dots so
    // that it does not match inside another name. Ask Jeeves answered under two host names.
    static const std::vector<SearchEngine> ENGINES = {
        {"Google", ".google."},
        {"Yahoo!", ".yahoo."},
        {"Bing", ".bing."},
        {"MSN Search", ".msn."},
        {"AltaVista", ".altavista."},
        {"Ask Jeeves", ".ask."},
        {"Ask Jeeves", ".askjeeves."},
        {"AOL Search", ".aol."},
        {"Lycos", ".lycos."},
        {"Excite", ".excite."},
        {"AllTheWeb", ".alltheweb."},
        {"HotBot", ".hotbot."},
        {"Open Directory", ".dmoz."},
        {"LookSmart", ".looksmart."},
        {"Netscape Search", ".netscape."},
        {"Teoma", ".teoma."},
        {"WebCrawler", ".webcrawler."},
        {"Dogpile", ".dogpile."},
        {"Infoseek", ".infoseek."},
        {"Go.com", ".go.com"},
        {"MetaCrawler", ".metacrawler."},
        {"Mamma", ".mamma."},
        {"Baidu", ".baidu."},
        {"Yandex", ".yandex."},
        {"DuckDuckGo", "duckduckgo."},
        {"Ecosia", ".ecosia."},
    };
    return ENGINES;
}

namespace {

// The first two comma-separated parts of a line; an error when it has no comma.
values::Result<std::pair<std::string_view, std::string_view>> twoParts(std::string_view line)
{
    // "Google,.google.,x" gives "Google" and ".google.". Both parts are views into the line, so
    // callers must copy what they keep.
    const size_t comma = line.find(',');
    if (comma == std::string_view::npos)
        return values::Error{values::ERR_BAD_CALL, "no comma in the line"};
    std::string_view second = line.substr(comma + 1);
    // Without a second comma find returns npos, and substr then takes the rest of the line.
    return std::pair{line.substr(0, comma), second.substr(0, second.find(','))};
}

}  // namespace

values::Result<bool> readSearchEngines(
    const std::filesystem::path& file, std::vector<SearchEngine>& engines, ProgramLog& log)
{
    // Filled apart from `engines`, so a missing file or a failed read leaves the caller's list
    // untouched.
    std::vector<SearchEngine> read;
    auto found = IniFile::readText(file, log, [&](std::string_view line) -> values::Result<void> {
        if (line.empty())
            return {};
        auto parts = twoParts(line);
        if (!parts)
            return parts.error();
        // Lines past the limit are still split first, so one without a comma is an error there
        // too.
        if (!parts->second.empty() && read.size() < LookupLists::MAX_SEARCH_ENGINES)
            read.push_back({std::string(parts->first), std::string(parts->second)});
        return {};
    });
    // A file that exists but gives no rows empties the list.
    if (found && *found)
        engines = std::move(read);
    return found;
}

std::string searchEnginesText(const std::vector<SearchEngine>& rows, size_t lineCount)
{
    std::string text;
    // With 26 rows and the default of 50 lines, 24 lines of "," follow; readSearchEngines drops
    // these for their empty fragment. Rows beyond `lineCount` are still written.
    for (size_t row = 0; row < std::max(rows.size(), lineCount); ++row) {
        if (row < rows.size())
            text += rows[row].Name + ',' + rows[row].Text;
        else
            text += ',';
        text += "\r\n";
    }
    return text;
}

values::Result<void> writeSearchEngines(const std::filesystem::path& file, const std::vector<SearchEngine>& rows)
{
    return IniFile::replace(file, IniFile::encode(searchEnginesText(rows)));
}

values::Result<bool> readCountries(
    const std::filesystem::path& file, std::vector<CountryEntry>& countries, ProgramLog& log)
{
    return IniFile::readText(file, log, [&](std::string_view line) -> values::Result<void> {
        if (line.empty())
            return {};
        auto parts = twoParts(line);
        if (!parts)
            return parts.error();
        // Appends to whatever the list already holds, so reading twice into the same list doubles
        // the entries.
        countries.push_back({values::padRight(parts->first, 2), std::string(parts->second)});
        return {};
    });
}

}  // namespace ostrel::core
