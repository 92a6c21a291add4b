// SPDX-License-Identifier: GPL-3.0-or-later
// RegSettings: the monitor's few registry values under its product key
// "Software\Quorvane\" + AppTitle + "\" + section of the machine root (the data folder, the
// service flag, the view choices, the window placement), and the per-user settings of the user
// root, read and written as texts through a cRegistry the caller owns. Another AppTitle gives another product key, so
// two brandings on one machine keep separate values.
#pragma once

#include "cRegistry.h"

#include "values/Variant.h"

#include <span>
#include <string>
#include <string_view>

namespace ostrel::core {

/// One registry value of the monitor with its default when missing.
struct RegSettingDefault {
    const char* section;
    const char* name;
    const char* fallback;
};

/// The values the monitor keeps under its product key, with their defaults.
std::span<const RegSettingDefault> regSettingDefaults();

/// "Software\Quorvane\<appTitle>\<section>".
std::string productKeyPath(std::string_view appTitle, std::string_view section);

/// A value under the product key: the stored text (an empty one too), or `fallback` when the
/// value is missing. Callers convert the text themselves.
values::Variant GetRegSetting(cRegistry& registry, std::string_view appTitle, std::string_view section,
    std::string_view name, const values::Variant& fallback);

/// Stores the value's text under the product key, creating the key. A failure (no right to write
/// the machine store) changes nothing and is not reported, as callers expect.
void SaveRegSetting(cRegistry& registry, std::string_view appTitle, std::string_view section, std::string_view name,
    const values::Variant& value);

/// A per-user setting: the text stored under the user root at "Software\<app>\<section>", or
/// `fallback` when the value is missing. Window placement and view choices of the programs.
std::string GetSetting(cRegistry& registry, std::string_view app, std::string_view section, std::string_view key,
    std::string_view fallback);

/// Stores a per-user setting as text, creating the key. A failure is not reported: a setting
/// that cannot be kept only costs the user the choice next time.
void SaveSetting(
    cRegistry& registry, std::string_view app, std::string_view section, std::string_view key, std::string_view value);

/// The shared read of GetBrandingValue and GetRegSetting: a string value of the machine root.
values::Variant readStringValue(
    cRegistry& registry, std::string_view path, std::string_view name, const values::Variant& fallback);

}  // namespace ostrel::core
