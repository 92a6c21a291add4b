// SPDX-License-Identifier: GPL-3.0-or-later
// LogScanState: everything one site's scan carries from line to line besides the site record:
// the column map, the time offsets, the read position of the line being decoded, the hit being
// decoded and its fields, whether the scan is a first scan, and what identifies the file being
// followed (its inode and the bytes in front of the saved position), so a rotated or truncated
// log is noticed. One per site and log folder, owned by the scanner and handed to the line
// decoder with each line; nothing here is program-wide, so an FTP transfer of one site never
// mixes its hit or its columns with the local scan of another. Plain data.
#pragma once

#include "LogColumns.h"

#include "values/Date.h"

#include <cstdint>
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
 * One site's scan. The scanner (or the FTP transfer) sets the column map and the machine's offset
 * at the start of a scan and CurrentReadPos before each line; the decoder's beginScan takes the
 * time offset; the decoder empties the hit before each line, so a field whose slot is -1, or
 * whose text does not convert, is empty (0) rather than an earlier line's value.
 */
struct LogScanState {
    int32_t site = 0;  ///< the site (1-based) being scanned
    /// Read position just after the line being decoded (bytes counted from 1).
    int64_t CurrentReadPos = 0;
    /// Position of the first byte of the line being decoded; 0 when the reader does not know it.
    int64_t LineStartPos = 0;
    /// Bytes of the file still to read after the line being decoded; 0 when not known (FTP).
    int64_t BytesAhead = 0;
    /// A scan with more than this still to read is catching up (minutes of a busy site's log, a
    /// first scan, a start after a day down): its lines are committed in larger batches and the
    /// window gets its rows in batches.
    static constexpr int64_t CATCH_UP_BYTES = 1 << 20;
    bool catchingUp() const { return BytesAhead > CATCH_UP_BYTES; }
    /// Which field holds what in the lines of this scan: the format's preset or the last header.
    LogColumns columns;
    /// Seconds added to every log time: the machine's offset, or the global setting.
    int64_t TimeOffsetSeconds = 0;
    /// The machine's own UTC offset, for NCSA lines that carry their zone.
    int64_t SystemTimeOffsetSeconds = 0;
    LogHit hit;
    /// The current line's fields; views into the line, reused from line to line.
    std::vector<std::string_view> fields;
    /// The running scan is the site's first one with no saved position.
    bool FirstScanRunning = false;
    /// Set by the sink for a line that belongs to a day not yet begun (the roll-over at 00:01 has
    /// not run): the position stays in front of it and the scan ends there, so a later scan reads
    /// it once the day has rolled over.
    bool lineHeld = false;
    /// The sink has told the window that this scan is catching up (until its end or the last
    /// MiB of the log).
    bool gridsCatchingUp = false;

    // What identifies the followed file between scans; zero when not known (after a start).
    std::string file;     ///< path (an FTP site's remote name) whose identity is kept below
    uint64_t device = 0;  ///< st_dev of the file read last
    uint64_t inode = 0;   ///< st_ino of the file read last
    /// Up to FINGERPRINT_BYTES in front of the saved position: a file rewritten in place
    /// (copy-and-truncate, then grown again) or replaced on an FTP server no longer holds them
    /// there. An FTP site's next download begins with them.
    std::string fingerprint;
    /// Up to HEAD_BYTES from the start of the file, of what has been read: a file cut in place
    /// still begins with them, a new file under the same name (copytruncate) does not.
    std::string head;
    /// The previous scan cut an over-long line whose end had not yet been written; the bytes up
    /// to its line break are skipped.
    bool skippingLongLine = false;
};

}  // namespace ostrel::engine
