// SPDX-License-Identifier: GPL-3.0-or-later
// Percent-decoding of request text (RFC 3986 2.1) and of posted forms
// (application/x-www-form-urlencoded: "+" is a blank, fields split at "&", names at "=").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::webaccess {

/// "%41" becomes "A"; an escape that is not two hex digits is kept as it stands. "+" stays "+".
std::string PercentDecode(std::string_view text);

/// The value of the first field named exactly `name` in a posted form, decoded ("+" a blank) and
/// in UTF-8 (bytes that are not UTF-8 read as Windows-1252); nothing when the form has no such
/// field.
std::optional<std::string> FormField(std::string_view form, std::string_view name);

}  // namespace ostrel::webaccess
