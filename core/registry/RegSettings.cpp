// SPDX-License-Identifier: GPL-3.0-or-later
// Registry values under the product key; see RegSettings.h.
#include "RegSettings.h"

namespace ostrel::core {

using values::Variant;

// Reads and writes settings as texts through one cRegistry, which is pointed at a root, section
// and value name before each access. Nothing set by an earlier call is relied on, so calls may
// come in any order. Machine-root reads meet in readStringValue, while the per-user pair shares
// pointAtUserSetting.
std::span<const RegSettingDefault> regSettingDefaults()
{
    // Static, because the returned span only points at the array. The read functions below do not
    // consult this table; their callers pass the fallback.
    static constexpr RegSettingDefault VALUES[] = {
        {"Settings", "DDFPath", ""},
        {"Settings", "DatabaseVersion", "0"},
        {"Settings", "ServiceRunning", "False"},
        {"Settings", "CurrentLogFile", "1"},
        {"Settings", "CurrentViewType", "1"},
        {"Settings", "ShowVisitedPages", "True"},
        {"Settings", "ShowTraceView", "True"},
        {"Settings", "EmailAddresses", ""},
        {"Form", "FormTop", "500"},
        {"Form", "FormLeft", "300"},
        {"Form", "FormWidth", "10500"},
        {"Form", "FormHeight", "6240"},
    };
    return VALUES;
}

std::string productKeyPath(std::string_view appTitle, std::string_view section)
{
    return "Software\\Quorvane\\" + std::string(appTitle) + "\\" + std::string(section);
}

Variant readStringValue(cRegistry& registry, std::string_view path, std::string_view name, const Variant& fallback)
{
    registry.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
    registry.setSectionKey(std::string(path));
    registry.setValueKey(std::string(name));
    registry.setValueType(cRegistry::REG_SZ);
    // With an Empty default, a missing value can be told from a stored one, and the caller's
    // fallback is applied here.
    registry.setDefault(Variant());
    const Variant value = registry.Value();
    // A missing value reads Empty; a stored number 0 counts as missing too. Texts never do.
    if (value.isEmpty() || (value.type() != Variant::Type::String && value.isNumeric() && *value.toDouble() == 0))
        return fallback;
    return value;
}

Variant GetRegSetting(cRegistry& registry, std::string_view appTitle, std::string_view section, std::string_view name,
    const Variant& fallback)
{
    return readStringValue(registry, productKeyPath(appTitle, section), name, fallback);
}

void SaveRegSetting(cRegistry& registry, std::string_view appTitle, std::string_view section, std::string_view name,
    const Variant& value)
{
    registry.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
    registry.setSectionKey(productKeyPath(appTitle, section));
    registry.setValueKey(std::string(name));
    registry.setValueType(cRegistry::REG_SZ);
    // Converted to text first, so a number or boolean also matches the REG_SZ type set above.
    [[maybe_unused]] auto ignored = registry.setValue(Variant(value.toString()));
}

namespace {

// Read and write both come through here, so they address the same value. App "ostrel" and section
// "Form" give "Software\ostrel\Form", without the product key's middle part.
void pointAtUserSetting(cRegistry& registry, std::string_view app, std::string_view section, std::string_view key)
{
    registry.setClassKey(cRegistry::HKEY_CURRENT_USER);
    registry.setSectionKey("Software\\" + std::string(app) + "\\" + std::string(section));
    registry.setValueKey(std::string(key));
    registry.setValueType(cRegistry::REG_SZ);
    registry.setDefault(Variant());
}

}  // namespace

std::string GetSetting(cRegistry& registry, std::string_view app, std::string_view section, std::string_view key,
    std::string_view fallback)
{
    pointAtUserSetting(registry, app, section, key);
    const Variant value = registry.Value();
    // Unlike readStringValue, only Empty counts as missing here, so a stored number 0 is returned
    // as text.
    return value.isEmpty() ? std::string(fallback) : value.toString();
}

void SaveSetting(
    cRegistry& registry, std::string_view app, std::string_view section, std::string_view key, std::string_view value)
{
    pointAtUserSetting(registry, app, section, key);
    [[maybe_unused]] auto ignored = registry.setValue(Variant(std::string(value)));
}

}  // namespace ostrel::core
