// SPDX-License-Identifier: GPL-3.0-or-later
// LogHit and SiteScan: the hit being decoded and everything else one site's scan carries from line
// to line (its column map, its time offset, its read position), so that two scans, a local one
// and an FTP transfer of another site, never share a hit. Plain data and the line-level steps of
// the decoder that need nothing but the line: cutting it into fields, reading its date and time,
// and cutting the page. No allocation per field: fields are views into the line.
#pragma once

#include "engine/scan/LogColumns.h"
#include "values/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::engine {

/** The fields of the hit being decoded; one per column slot, in the same order. */
struct LogHit {
    values::Date HitDate;
    values::Date HitTime;
    std::string ClientIP;
    std::string UserName;
    std::string SiteName;
    std::string ComputerName;
    std::string ServerIP;
    std::string Method;
    std::string Page;
    std::string Query;
    int32_t Status = 0;
    int32_t Win32Status = 0;
    int32_t BytesSent = 0;
    int32_t BytesReceived = 0;
    int32_t TimeTaken = 0;
    int32_t ServerPort = 0;
    std::string Version;
    std::string UserAgent;
    std::string Cookie;
    std::string Referrer;
};

/**
 * One site's scan as the decoder sees it. The scanner (or the FTP transfer) owns one per site,
 * sets the column map and the offsets at the start of a scan and CurrentReadPos before each line.
 * A field whose slot is -1, or whose text does not convert, keeps the value of an earlier line of
 * the same scan until ClearHit.
 */
struct SiteScan {
    LogColumns columns;
    LogHit hit;
    /// Seconds added to every log time: the machine's offset, or the global setting.
    int64_t TimeOffsetSeconds = 0;
    /// The machine's own UTC offset, for NCSA lines that carry their zone.
    int64_t SystemTimeOffsetSeconds = 0;
    /// Read position just after the current line (bytes counted from 1).
    int64_t CurrentReadPos = 0;
    /// The current line's fields; reused from line to line.
    std::vector<std::string_view> fields;
};

/// Empties every text field and zeroes every number and date of the hit.
void ClearHit(SiteScan& scan);

/// Cuts the line at every separator into scan.fields (empty fields between two separators
/// count). Fields of comma-separated logs lose the blanks around them, as every reader of those
/// formats expects ("a, b" has the fields "a" and "b").
void splitFields(std::string_view line, std::string_view separator, SiteScan& scan);

/// NCSA agents contain blanks and arrive cut into fields: the agent's field becomes itself and
/// the next three joined with single blanks. With fewer than three fields after it, it stays.
/// Returns the agent's text; `joined` holds it when it was joined.
std::string_view JoinAgentFields(const SiteScan& scan, std::string& joined);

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
