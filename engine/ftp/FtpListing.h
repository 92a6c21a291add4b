// SPDX-License-Identifier: GPL-3.0-or-later
// FtpListing: the entries of a long directory listing (LIST), from the two forms servers send:
// Unix ("-rw-r--r-- 1 owner group 1234 Dec 17 16:51 access.log") and DOS ("12-17-26  04:51PM
// 1234 access.log"), and the listing time of an entry's time text. Plain C++; the text comes from
// a remote server, so every line is bounds-checked and a line of neither form is no entry.
#pragma once

#include "values/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::engine {

struct FtpListEntry {
    std::string name;
    bool isFolder = false;
    int64_t size = 0;
    /// The date and time as listed: "Dec 17 16:51", "Dec 17  2025" or "12-17-26  04:51PM".
    std::string timeText;
    bool operator==(const FtpListEntry&) const = default;
};

/// The entry of one listing line (its line end removed), or none for a line of neither form
/// ("total 12", a blank line, a server's own message).
std::optional<FtpListEntry> parseListLine(std::string_view line);

/// The listing time of a time text, `today` giving the current year where the text has none;
/// zero (Date()) when the text holds no date that can be read. Month-day-year texts carry an
/// out-of-range month or day over into the next; two-digit years 30..99 are 1930..1999 and 0..29
/// 2000..2029, year 0 is this year.
values::Date listingTime(std::string_view timeText, values::Date today);

/// A remote file name that may be asked for: not empty, no "/", no "\", not "." or "..", no
/// control character. Names from the settings and from the server's listing both pass here.
bool safeRemoteName(std::string_view name);

}  // namespace ostrel::engine
