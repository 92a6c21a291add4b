// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in search-engine rows; see LookupLists.h.
#include "LookupLists.h"

namespace ostrel::core {

const std::vector<SearchEngine>& builtInSearchEngines()
{
    // Each fragment is a distinctive part of the engine's host name, mostly enclosed in dots so
    // that it does not match inside another name. Ask Jeeves answered under two host names.
    static const std::vector<SearchEngine> ENGINES = {
        {"Google", ".google."},         {"Yahoo!", ".yahoo."},           {"Bing", ".bing."},
        {"MSN Search", ".msn."},        {"AltaVista", ".altavista."},    {"Ask Jeeves", ".ask."},
        {"Ask Jeeves", ".askjeeves."},  {"AOL Search", ".aol."},         {"Lycos", ".lycos."},
        {"Excite", ".excite."},         {"AllTheWeb", ".alltheweb."},    {"HotBot", ".hotbot."},
        {"Open Directory", ".dmoz."},   {"LookSmart", ".looksmart."},    {"Netscape Search", ".netscape."},
        {"Teoma", ".teoma."},           {"WebCrawler", ".webcrawler."},  {"Dogpile", ".dogpile."},
        {"Infoseek", ".infoseek."},     {"Go.com", ".go.com"},           {"MetaCrawler", ".metacrawler."},
        {"Mamma", ".mamma."},           {"Baidu", ".baidu."},            {"Yandex", ".yandex."},
        {"DuckDuckGo", "duckduckgo."},  {"Ecosia", ".ecosia."},
    };
    return ENGINES;
}

}  // namespace ostrel::core
