// SPDX-License-Identifier: GPL-3.0-or-later
// See CountryNames.h.
#include "CountryNames.h"

#include "values/FixedText.h"

namespace ostrel::core {

// Finds a country's name by upper-casing the code, trying the remembered entry and then walking
// the list; only a hit in the list replaces that entry.
std::string CountryNames::CountryName(std::string_view code)
{
    const std::string wanted = values::toUpper(code);
    // While nothing is remembered, an empty code matches here and gives "".
    if (wanted == m_cachedCode)
        return m_cachedName;
    for (const CountryEntry& entry : m_countries) {
        if (entry.code == wanted) {
            m_cachedCode = entry.code;
            m_cachedName = entry.name;
            return m_cachedName;
        }
    }
    return {};
}

void CountryNames::clearCache()
{
    m_cachedCode.clear();
    m_cachedName.clear();
}

}  // namespace ostrel::core
