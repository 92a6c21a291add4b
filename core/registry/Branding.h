// SPDX-License-Identifier: GPL-3.0-or-later
// Branding: the title, home page and support page the programs show, read once at start-up from
// the fixed branding key of the machine root, and the replacement of "[APPTITLE]" and
// "[APPDOMAIN]" in texts before they are shown. Reads the registry only; never writes it.
#pragma once

#include "cRegistry.h"

#include "values/Variant.h"

#include <string>
#include <string_view>

namespace ostrel::core {

struct Branding {
    /// The machine key every program of the system reads its branding values from.
    static constexpr const char* BRANDING_KEY = "Software\\Quorvane\\Branding";
    static constexpr const char* DEFAULT_APP_TITLE = "Ostrel";
    static constexpr const char* DEFAULT_APP_DOMAIN = "https://www.quorvane.example/ostrel/";
    static constexpr const char* DEFAULT_APP_SUPPORT_PAGE = "https://www.quorvane.example/ostrel/support/";

    std::string AppTitle = DEFAULT_APP_TITLE;    // names the sites file, the product key, every box title
    std::string AppDomain = DEFAULT_APP_DOMAIN;  // the product's web address, "[APPDOMAIN]"
    std::string AppSupportPage = DEFAULT_APP_SUPPORT_PAGE;
};

/// A branding value: the stored value (a text, even an empty one, unchanged), or `fallback` when
/// the value is missing or is the number 0.
values::Variant GetBrandingValue(cRegistry& registry, std::string_view name, const values::Variant& fallback);

/// The three branding values, each with its default.
Branding readBranding(cRegistry& registry);

/// Every "[APPTITLE]" replaced by the title, then every "[APPDOMAIN]" by the domain; exact,
/// case-sensitive matches.
std::string ReplaceAppPlaceholders(std::string_view text, const Branding& branding);

}  // namespace ostrel::core
