// SPDX-License-Identifier: GPL-3.0-or-later
// Branding values and text placeholders; see Branding.h.
#include "Branding.h"

#include "RegSettings.h"

#include "values/FixedText.h"

namespace ostrel::core {

// Reads texts through the machine-root read it shares with the settings, then inserts them into
// other texts.
values::Variant GetBrandingValue(cRegistry& registry, std::string_view name, const values::Variant& fallback)
{
    return readStringValue(registry, Branding::BRANDING_KEY, name, fallback);
}

Branding readBranding(cRegistry& registry)
{
    Branding b;
    // Each field still holds its built-in default when it is passed as the fallback.
    b.AppTitle = GetBrandingValue(registry, "AppTitle", b.AppTitle).toString();
    b.AppDomain = GetBrandingValue(registry, "AppDomain", b.AppDomain).toString();
    b.AppSupportPage = GetBrandingValue(registry, "AppSupportPage", b.AppSupportPage).toString();
    return b;
}

std::string ReplaceAppPlaceholders(std::string_view text, const Branding& branding)
{
    // The inner call runs first, so an "[APPDOMAIN]" inside the title is replaced too.
    return values::replaceAll(
        values::replaceAll(text, "[APPTITLE]", branding.AppTitle), "[APPDOMAIN]", branding.AppDomain);
}

}  // namespace ostrel::core
