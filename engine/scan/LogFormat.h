// SPDX-License-Identifier: GPL-3.0-or-later
// LogFormat: the six kinds of log the monitor reads, kept as a number in the site's Type, and what
// each one means to a scan: its name in the site dialogs, the field separator, where the column
// map comes from and whether it logs outgoing requests. One row per format; plain data.
#pragma once

#include "LogColumns.h"

#include <cstdint>
#include <span>

namespace ostrel::engine {

enum class LogFormat : int16_t {
    W3CExtended = 0,
    IISLog = 1,
    NCSA = 2,
    MSProxy = 3,
    XPFirewall = 4,
    ISAServer = 5,
};

/** What a scan takes from the site's format. */
struct LogFormatRow {
    LogFormat format;
    const char* name;                     ///< shown in the site dialogs
    char separator;                       ///< the fields of a line lie between these
    void (*preset)(LogColumns& columns);  ///< the fixed layout, or nullptr: "#Fields:" lines only
    bool fieldsLinesReplacePreset;        ///< a "#Fields:" line of the log overrides the preset
    /// What the scan sets the site's OutgoingLog to; W3C Extended leaves it as it was.
    enum class Outgoing { Unchanged, No, Yes } outgoing;
};

/// The six formats in the order of their numbers.
std::span<const LogFormatRow> logFormats();
/// The row of the site's Type, or nullptr for a number that names no format.
const LogFormatRow* findLogFormat(int16_t type);

}  // namespace ostrel::engine
