// SPDX-License-Identifier: GPL-3.0-or-later
// CountryEntry: one row of the country list read from "Countries.txt": a two-letter code and the
// country's name. Plain data, filled by the settings reader and searched by CountryNames.
#pragma once

#include <string>

namespace ostrel::core {

struct CountryEntry {
    std::string code;  // exactly two characters, as the file has them
    std::string name;
    bool operator==(const CountryEntry&) const = default;
};

}  // namespace ostrel::core
