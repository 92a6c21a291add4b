// SPDX-License-Identifier: GPL-3.0-or-later
// frmFTP: the remote side of the sites whose log files lie on an FTP server. Per site it keeps a
// connection logged on between scans, finds the current remote log file (newest by listing time
// or by name, or the one name the mask gives, with its size), and downloads it from the saved read
// position, cutting the bytes into lines that go back to the log file scanner; the end of each
// download finishes the scan there. It never touches another site's scan state, and it never
// blocks: every operation runs on the Qt event loop, and a caller that needs the outcome waits
// in a nested loop, as the scanner does whenever it lets the loop run; a download never waits: it
// runs on the loop while other sites are scanned, within its time limit, and ends its scan.
//
// A site's connection:
//   closed -> logged on      FTPConnect: log-on (AUTH TLS first when the server offers it)
//   logged on -> listing     FTPGetFileName, wildcard mask: LIST of FTPPath until it has ended
//   logged on -> sizing      FTPGetFileName, one file name: SIZE of that file
//   logged on -> receiving   startDownload: REST (a little before the saved position, whose
//                            bytes in front must be those read before) and RETR, returning at
//                            once; chunks are cut into lines from the loop (pump), and the
//                            transfer's end runs endOfTransfer (EndScan, or a new download from
//                            the start of a replaced file)
//   receiving -> logged off  timeLimit (the scan's time-out for the whole transfer) or FTPClose
//                            (a stop): the lines received whole are decoded, the scan ends
//   any -> closed            FTPClose, or an operation that failed (the next scan logs on again)
#pragma once

// Before any Qt header: the scan library's plain C++ uses names Qt defines as macros (so this
// class has no signals and no moc).
#include "engine/scan/LogFileScanner.h"

#include "core/ErrorReporter.h"
#include "engine/net/CurlMulti.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace ostrel::engine {

struct FtpListEntry;

/// What the FTP side works with; owned by the wiring class and outliving it.
struct frmFTPContext {
    core::SiteTable& sites;
    core::MainWindowState& state;  ///< ShowTraceView, ServiceMode
    core::ProgramLog& programLog;
    core::ConsoleEvents& console;  ///< AddTrace, AddLogEvent
    core::ErrorReporter& errors;
    const platform::Clock& clock;
    LogFileScanner& scanner;
    /// The scan-state caption of the status band; may be empty.
    std::function<void(std::string_view)> setStatus;
    /// Extra trusted certificates (PEM) for FTPS; empty: the system's trust store only.
    std::string caFile;
    /// Longest quiet spell of a server before an operation fails.
    std::chrono::seconds replyTimeout{120};
};

/// The status text of a download that has come to `bytes` in the remote file.
std::string ReceivingStatus(int64_t bytes);
/// A command or reply of the FTP dialogue as it may be traced: the argument of PASS is masked.
std::string FtpTraceText(std::string_view line);

/**
 * The FTP connections of the monitor, one per FTP site, created at the site's first FTPConnect.
 * Lives on the UI thread and runs on its event loop. FTPConnect and FTPGetFileName return once
 * their operation has ended, the loop running meanwhile (the scanner holds Busy, so no second
 * scan starts); startDownload returns at once, and the site stays Scanning until the transfer's
 * end calls EndScan. The lines of a download reach the scanner's handLine from the loop, never
 * from inside libcurl.
 */
class frmFTP final : public QObject, public LogFtpSource {
public:
    explicit frmFTP(frmFTPContext context, QObject* parent = nullptr);
    ~frmFTP() override;

    /// True when the site's connection is logged on (or already was); false after a failure,
    /// with the site's StatusText and the program log saying why.
    bool FTPConnect(int32_t site) override;
    /// The remote log file to read (relative to FTPPath); empty when none was found or on failure.
    std::string FTPGetFileName(int32_t site) override;
    /// Logs the site's connection off and drops the carried line tail; a transfer still running
    /// ends there and then, its scan finished at the last whole line received, and an operation
    /// waited for returns at once.
    void FTPClose(int32_t site) override;
    /// Starts the download and returns; `timeoutSeconds` bounds the whole transfer (0: none).
    void startDownload(int32_t site, int64_t startByte, int timeoutSeconds) override;
    /// Logs every connection off (a stop: within a moment, whatever the servers do).
    void closeAll();

private:
    struct Component;
    Component& component(int32_t site);
    /// The options every operation shares; `fileName` empty: the folder itself.
    bool setUp(Component& c, const core::SiteRecord& record, std::string_view fileName);
    CURLcode run(Component& c, std::chrono::milliseconds idleLimit);
    void beginDownload(int32_t site, Component& c, int64_t startByte);
    void timeLimit(int32_t site, Component& c);
    void dropConnection(Component& c);
    std::string describe(const Component& c, CURLcode code) const;
    void directoryEntry(int32_t site, const FtpListEntry& entry);
    void schedulePump(Component& c);
    void pump(int32_t site);
    void dataReceived(int32_t site, Component& c, std::string_view chunk);
    void keepFingerprint(
        LogScanState& scan, const Component& c, int64_t chunkStart, std::string_view chunk, int64_t end) const;
    void abortDownload(Component& c);
    void endOfTransfer(int32_t site);
    void errorEvent(int32_t site, Component& c);
    void trace(int32_t site, std::string_view text);
    void setStatus(std::string_view text);

    static size_t onWrite(char* data, size_t size, size_t count, void* userp);
    static int onDebug(CURL* easy, curl_infotype type, char* data, size_t size, void* userp);

    frmFTPContext m_context;
    std::map<int32_t, std::unique_ptr<Component>> m_components;
};

}  // namespace ostrel::engine
