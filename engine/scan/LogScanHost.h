// SPDX-License-Identifier: GPL-3.0-or-later
// LogScanHost: what the log file scanner needs of the main window and the database layer: the
// tray question, the status band, the site's tree picture and caption, the current log file's
// band, the counters, a flush, and one turn of the event loop. The console implements it; tests
// record. Main thread only; only the storing of lines fails (the tables refuse writes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::engine {

class LogScanHost {
public:
    virtual ~LogScanHost() = default;
    /// The window is hidden in the tray, so no notice box is shown.
    virtual bool trayIconShown() const = 0;
    virtual void ShowStatus(std::string_view text) = 0;
    /// Both pictures of the site's tree node ("lf" and the site number).
    virtual void setSitePicture(int32_t site, int picture) = 0;
    virtual void ShowCurrentLogFile() = 0;
    virtual void UpdateCounters(int32_t site) = 0;
    virtual void UpdatePausedCaptions(int32_t site) = 0;
    /// How far a long scan of the site has come, 0 to 100, shown with the site's caption.
    virtual void showScanProgress(int32_t site, int percent) = 0;
    virtual void FlushDatabase() = 0;
    /// A scan begins: its lines' records are committed with their positions from now on.
    virtual void scanBegins() {}
    /// Before the first line of a file the scan reads with more than CATCH_UP_BYTES of it ahead:
    /// the tables may take this scan's records as a catch-up does.
    virtual void catchUpBegins() {}
    /// After each line handed over: stores the lines read so far with their positions when that
    /// is due, less often while `catchingUp` (the log is far ahead of the scan). False when the
    /// tables refuse writes: the positions are back at the last stored line.
    virtual bool lineStored(bool /*catchingUp*/) { return true; }
    /// A scan ends: every line read is stored with its position (as lineStored).
    virtual bool scanStored() { return true; }
    /// The tables refused writes: no line is read until the program starts again, so that none is
    /// counted twice in memory or passed over in the tables.
    virtual bool tablesRefuse() const { return false; }
    /// A first scan that does not read the day again: the day's counters come from the tables.
    virtual void LoadDaySummary(int32_t site) { (void)site; }
    /// Lets timers, network and user events run once; the caller has set Busy. False when the
    /// program is ending: the scan stops after the line it has handed over, its position kept.
    virtual bool processEvents() = 0;
    /// The program is ending: an operation cut short by it is no failure of the site.
    virtual bool stopRequested() const { return false; }
};

/// The remote side of a site whose logs lie on an FTP server: the scanner only chooses the file
/// and starts the download; the transfer's events decode the lines and call EndScan.
class LogFtpSource {
public:
    virtual ~LogFtpSource() = default;
    virtual bool FTPConnect(int32_t site) = 0;
    /// The remote file to follow, empty when the folder holds none.
    virtual std::string FTPGetFileName(int32_t site) = 0;
    virtual void FTPClose(int32_t site) = 0;
    /// Starts downloading the site's LastLogFile from the saved read position `startByte` (counted
    /// from 1 like every read position; 0 = the whole file) and returns; each complete line goes
    /// back to the scanner and the transfer's end calls EndScan. `timeoutSeconds`: the time the
    /// whole transfer may take (0: no limit).
    virtual void startDownload(int32_t site, int64_t startByte, int timeoutSeconds) = 0;
};

}  // namespace ostrel::engine
