// SPDX-License-Identifier: GPL-3.0-or-later
// LogScanState: what one log file's scan carries besides the site record: the read position of
// the line being decoded, whether the scan is a first scan, and what identifies the file being
// followed (its inode and the bytes in front of the saved position), so a rotated or truncated
// log is noticed. One per site and log folder, owned by the scanner; nothing here is program-wide,
// so an FTP transfer of one site never mixes with the local scan of another. Plain data.
#pragma once

#include "LogColumns.h"

#include <cstdint>
#include <string>

namespace ostrel::engine {

struct LogScanState {
    int32_t site = 0;  ///< the site (1-based) being scanned
    /// Read position just after the line being decoded (bytes counted from 1).
    int64_t CurrentReadPos = 0;
    /// Which field holds what in the lines of this scan: the format's preset or the last header.
    LogColumns columns;
    /// The running scan is the site's first one with no saved position.
    bool FirstScanRunning = false;

    // What identifies the followed file between scans; zero when not known (after a start).
    std::string file;     ///< path whose identity is kept below
    uint64_t device = 0;  ///< st_dev of the file read last
    uint64_t inode = 0;   ///< st_ino of the file read last
    /// Up to FINGERPRINT_BYTES in front of the saved position: a file rewritten in place
    /// (copy-and-truncate, then grown again) no longer holds them there.
    std::string fingerprint;
    /// The previous scan cut an over-long line whose end had not yet been written; the bytes up
    /// to its line break are skipped.
    bool skippingLongLine = false;
};

}  // namespace ostrel::engine
