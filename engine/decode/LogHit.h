// SPDX-License-Identifier: GPL-3.0-or-later
// LogHit: the line-level steps of the decoder that need nothing but the line and the site's scan
// state: emptying the hit, cutting the line into fields, reading its date and time, and joining
// an NCSA agent. No allocation per field: fields are views into the line.
#pragma once

#include "engine/scan/LogScanState.h"
#include "values/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::engine {

/// Empties every text field and zeroes every number and date of the hit: before every line, so a
/// field the line lacks (or cannot be read) is missing rather than an earlier line's value.
void ClearHit(LogScanState& scan);

/// Cuts the line at every separator into scan.fields (empty fields between two separators
/// count). Fields of comma-separated logs lose the blanks around them, as every reader of those
/// formats expects ("a, b" has the fields "a" and "b").
void splitFields(std::string_view line, std::string_view separator, LogScanState& scan);

/// NCSA agents contain blanks and arrive cut into fields: the agent's field becomes itself and
/// the next three joined with single blanks. With fewer than three fields after it, it stays.
/// Returns the agent's text; `joined` holds it when it was joined.
std::string_view JoinAgentFields(const LogScanState& scan, std::string& joined);

/// The date of a date field by log type: "m/d/yy" (IIS, MS Proxy; two-digit years 0-29 are
/// 2000-2029, 30-99 are 1930-1999), "yyyy-mm-dd" (W3C, firewall, ISA). nullopt for text that
/// names no date (month 13, letters, missing parts).
std::optional<values::Date> readDate(std::string_view field, int16_t type);

/// A time of day "h:m:s" (one or two digits each), nullopt when it is none.
std::optional<values::Date> readTime(std::string_view field);

/// The NCSA date field "[dd/Mon/yyyy:hh:mm:ss" as a date and a time of day.
std::optional<values::Date> readNcsaDateTime(std::string_view field);

/// The NCSA zone field "+hhmm]" or "-hhmm]" in seconds east of UTC (+0530 is 19,800).
std::optional<int64_t> readNcsaZone(std::string_view field);

/// A whole number field ("200"), nullopt for anything else.
std::optional<int32_t> readNumber(std::string_view field);

}  // namespace ostrel::engine
