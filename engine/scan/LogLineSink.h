// SPDX-License-Identifier: GPL-3.0-or-later
// LogLineSink: where the log file scanner hands what it reads: the start of a site's scan, each
// "#Fields:" header text and each complete line. The line decoder implements it in the monitor;
// tests record. Both work on the one scan state of the site: the scanner keeps its column map
// and read position there, the decoder its hit and time offset.
#pragma once

#include "LogScanState.h"

#include <cstdint>
#include <string_view>

namespace ostrel::engine {

/** Main thread only; never fails (a line it cannot use is its own business). */
class LogLineSink {
public:
    virtual ~LogLineSink() = default;
    /// A scan of the site begins; scan.columns holds the format's preset (or nothing yet for the
    /// formats that describe themselves). The sink empties the hit and takes the time offset
    /// (the scanner has set scan.SystemTimeOffsetSeconds).
    virtual void beginScan(int32_t site, LogScanState& scan) = 0;
    /// The keywords of a field header (upper-cased, without "#FIELDS:"), at the start of a scan
    /// from the saved text and for every header line read; scan.columns is already rebuilt.
    virtual void fieldsLine(int32_t site, std::string_view fieldsText, LogScanState& scan) = 0;
    /// One log line without its line break; scan.CurrentReadPos is the position after it.
    virtual void SplitLine(std::string_view line, int32_t site, LogScanState& scan) = 0;
    /// The scan of the site has ended, read to its end or not (a stop, a failure, a held line).
    virtual void endScan(int32_t /*site*/, LogScanState& /*scan*/) {}
};

}  // namespace ostrel::engine
