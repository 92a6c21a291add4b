// SPDX-License-Identifier: GPL-3.0-or-later
// LogColumns: which field of a split log line holds the date, the address, the page and the rest,
// built from a format's preset or from the log's own "#Fields:" header. One map belongs to one
// site's scan and is handed to the line decoder with each line; nothing here is program-wide.
// Plain C++, shared by the monitor's scanner, its FTP transfers and the rebuild utility.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::engine {

/** Zero-based field numbers of a log line, -1 where the log has no such field. */
struct LogColumns {
    static constexpr size_t SLOT_COUNT = 20;

    int16_t ColDate = -1;
    int16_t ColTime = -1;
    int16_t ColClientIP = -1;
    int16_t ColUserName = -1;
    int16_t ColSiteName = -1;
    int16_t ColComputerName = -1;
    int16_t ColServerIP = -1;
    int16_t ColMethod = -1;
    int16_t ColUriStem = -1;
    int16_t ColUriQuery = -1;
    int16_t ColStatus = -1;
    int16_t ColWin32Status = -1;
    int16_t ColBytesSent = -1;
    int16_t ColBytesReceived = -1;
    int16_t ColTimeTaken = -1;
    int16_t ColServerPort = -1;
    int16_t ColVersion = -1;
    int16_t ColUserAgent = -1;
    int16_t ColCookie = -1;
    int16_t ColReferrer = -1;

    /// The slots in their fixed order (date, time, client address, ..., referrer).
    static const std::array<int16_t LogColumns::*, SLOT_COUNT>& slots();

    bool operator==(const LogColumns&) const = default;
};

// Presets of the fixed-layout formats: each overwrites all twenty slots.
void SetIISColumns(LogColumns& columns);
void SetNCSAColumns(LogColumns& columns);
void SetProxyColumns(LogColumns& columns);
void SetFirewallColumns(LogColumns& columns);

/**
 * Rebuilds the map from a header text (the keywords after "#Fields: ") for a log of format
 * `logFormat` (the site's Type). TABs count as blanks and every blank separates two names, so
 * two blanks in a row make an empty name that takes a position. Names match the format's keywords
 * in any case; a keyword named twice keeps its later position. Formats without keywords (IIS,
 * NCSA, MS Proxy, unknown numbers) leave every slot at -1, as does a name beyond position 32767,
 * which no field number can hold.
 */
void ParseFieldsLine(LogColumns& columns, int16_t logFormat, std::string_view fieldsText);

/**
 * The header text of a "#Fields:" line as the scanner keeps it in the site's LastFields: the line
 * trimmed and upper-cased, without "#FIELDS:" and the one blank after it. nullopt when the line
 * is not a field header (its prefix, in any case, is something else).
 */
std::optional<std::string> FieldsLineText(std::string_view line);

}  // namespace ostrel::engine
