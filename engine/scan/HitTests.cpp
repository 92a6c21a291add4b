// SPDX-License-Identifier: GPL-3.0-or-later
#include "HitTests.h"

#include "core/WildcardMatch.h"
#include "values/FixedText.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace ostrel::engine {

namespace {

/// Whether the text matches one item of a ";"-separated pattern list.
bool matchesListItem(std::string_view text, std::string_view list)
{
    if (list.empty())
        return false;
    // The list's final ";" ends it; it does not add an empty item.
    if (list.back() == ';')
        list.remove_suffix(1);
    for (std::string_view pattern : values::split(list, ";"))
        if (core::WildcardMatch(text, pattern))
            return true;
    return false;
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// ASCII only: the program runs under the user's locale, which must not change a code.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/// Browser codes are kept in five-byte fields.
constexpr size_t CODE_WIDTH = 5;

/// The code for an agent that names its product after "compatible;": the product's name, cut so
/// that its major version still fits ("Konqueror/3.5" gives "Konq3"); "" when it names none.
std::string compatibleCode(std::string_view agent, size_t after)
{
    std::string_view product = agent.substr(after);
    product = product.substr(0, product.find_first_of(";)"));
    product = values::trim(product);
    const size_t nameEnd = std::min(product.find_first_of("/ "), product.size());
    std::string_view name = product.substr(0, nameEnd);
    name = name.substr(0, size_t(std::find_if_not(name.begin(), name.end(), isAlnum) - name.begin()));
    if (name.empty())
        return {};
    std::string_view version;
    if (nameEnd < product.size() && product[nameEnd] == '/') {
        version = product.substr(nameEnd + 1);
        version =
            version.substr(0, size_t(std::find_if_not(version.begin(), version.end(), isAlnum) - version.begin()));
        version = version.substr(0, std::min<size_t>(version.size(), 2));
        if (!version.empty() && !isDigit(version[0]))
            version = {};
    }
    return std::string(name.substr(0, CODE_WIDTH - version.size())) + std::string(version);
}

struct SpiderRow {
    std::initializer_list<std::string_view> words;  ///< any of these in the upper-cased agent
    const char* name;                               ///< nullptr: the agent itself names the spider
};

// The agent host of a site-monitoring service, counted with the other known robots.
constexpr std::string_view MONITORING_SERVICE = "PINGDOM.COM";

// clang-format off
const std::array<SpiderRow, 19> SPIDERS{{
    {{"MERCATOR", "SCOOTER"},                                     "AltaVista"},
    {{"INKTOMI", "SLURP"},                                        "Inktomi"},
    {{"GOOGLE"},                                                  "Google"},
    {{"GULLIVER"},                                                "NorthernLight"},
    {{"INTERNETSEER"},                                            "InternetSeer"},
    {{"JEEVES"},                                                  "Ask Jeeves"},
    {{"LYCOS"},                                                   "Lycos"},
    {{"INFOSEEK"},                                                "InfoSeek"},
    {{"ARCHITEXTSPIDER"},                                         "Excite"},
    {{"REALNAMES"},                                               "Realnames"},
    {{"PICSEARCH"},                                               "PicSearch"},
    {{"DIRECTHIT"},                                               "DirectHit"},
    {{"ROBOZILLA"},                                               "Open Directory"},
    {{"SITECHECK"},                                               "SiteCheck"},
    {{"PINGALINK"},                                               "PingALink"},
    {{"MOZILLA/4.72 [EN] (X11; U; NETBSD 1.4.2 I386; NAV)"},      "Inktomi"},
    {{"MIRAGOROBOT"},                                             "Mirago"},
    {{"SPIDER", "ROBOT", "CRAWLER"},                              nullptr},
    {{"MAXBOT", "ESISMART", MONITORING_SERVICE, "ESISMARTSPIDER", "FAST-", "IA_ARCHIVER", "WEBTOP", "MUSCATFERRET"},
                                                                  "All Others"},
}};
// clang-format on

}  // namespace

bool IsExcluded(std::string_view address, std::string_view page, const core::SiteRecord& site)
{
    return matchesListItem(address, site.Exclude) || matchesListItem(page, site.ExcludePages);
}

std::string SelectBrowser(std::string_view agent, core::ErrorReporter& errors)
{
    const std::string upper = values::toUpper(agent);
    const std::string_view a = values::trim(upper);

    if (const size_t p = a.find("MSIE"); p != std::string_view::npos) {
        // "MSIE 6.0": the major version is the byte after "MSIE" and its blank.
        if (p + 5 >= a.size()) {
            errors.ReportError("SelectBrowser", false, values::subscriptError());
            return {};
        }
        return "IE" + std::string(1, a[p + 5]);
    }
    if (contains(a, "OPERA"))
        return "OP";
    if (contains(a, "MSPROXY"))
        return "MSProxy";
    if (const size_t p = a.find("MOZILLA/"); p != std::string_view::npos) {
        // W3C logs write an agent's blanks as "+"; the version digit follows "MOZILLA/" at the start.
        if (a.find('+', p) != std::string_view::npos)
            return "NS" + std::string(1, a[8]);
        return std::string(agent);
    }
    if (const size_t p = upper.find("COMPATIBLE;"); p != std::string::npos) {
        if (std::string code = compatibleCode(agent, p + 11); !code.empty())
            return code;
    }
    if (contains(a, "OSTREL"))
        return "OT";
    return std::string(agent);
}

std::string DetectSpider(std::string_view agent, std::string_view address, const RobotsCache& robots)
{
    const std::string a = values::toUpper(agent);
    for (const SpiderRow& row : SPIDERS)
        for (std::string_view word : row.words)
            if (contains(a, word))
                return row.name ? std::string(row.name) : std::string(agent);
    if (agent.size() > 1 && robots.knows(a, address))
        return "Auto Detected";
    return {};
}

}  // namespace ostrel::engine
