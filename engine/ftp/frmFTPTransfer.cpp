// SPDX-License-Identifier: GPL-3.0-or-later
// Downloads of remote log files: the transfer from the saved position, its chunks cut into lines
// from the event loop, and its end, which finishes the scan; see frmFTP.h.
#include "frmFTP.h"

#include "frmFTPComponent.h"

#include "engine/EngineLog.h"
#include "values/FixedText.h"

#include <QMetaObject>
#include <QTimer>

#include <cerrno>

namespace ostrel::engine {

namespace {

bool isConnectionDrop(CURL* easy, CURLcode code)
{
    if (code != CURLE_RECV_ERROR && code != CURLE_SEND_ERROR)
        return false;
    long error = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &error);
    return error == ECONNRESET || error == ECONNABORTED || error == EPIPE;
}

}  // namespace

void frmFTP::startDownload(int32_t site, int64_t startByte, int timeoutSeconds)
{
    Component& c = component(site);
    if (c.kind != Component::Kind::None) {
        qCWarning(lcEngine) << "FTP download of site" << site << "asked for while another operation runs";
        return;
    }
    c.timeoutSeconds = timeoutSeconds;
    const uint64_t download = ++c.downloads;
    beginDownload(site, c, startByte);
    // The whole transfer has the time-out, however steadily a slow server keeps it alive; the
    // first scan's has none (a day's log may take long), and neither keeps other sites waiting.
    if (timeoutSeconds > 0)
        QTimer::singleShot(std::chrono::seconds(timeoutSeconds), this, [this, site, download] {
            const auto it = m_components.find(site);
            if (it != m_components.end() && it->second->downloads == download)
                timeLimit(site, *it->second);
        });
}

void frmFTP::timeLimit(int32_t site, Component& c)
{
    if (c.kind != Component::Kind::Download || c.ended || c.finished)
        return;
    const auto& record = m_context.sites.site(site);
    c.failure = "The transfer of " + record.LastLogFile + " took longer than " + std::to_string(c.timeoutSeconds) +
        " s; the next scan goes on from the last whole line";
    m_context.programLog.WriteProgramLog("FTP: " + c.failure + " (site " + record.Name + ")");
    c.finished = true;
    c.result = CURLE_OPERATION_TIMEDOUT;
    dropConnection(c);
    schedulePump(c);  // what has arrived is decoded, then the transfer's end finishes the scan
}

void frmFTP::beginDownload(int32_t site, Component& c, int64_t startByte)
{
    auto& record = m_context.sites.site(site);
    LogScanState& scan = m_context.scanner.scanState(site);
    c.kind = Component::Kind::Download;
    c.ended = false;
    c.finished = false;
    c.chunks.clear();
    c.queued = 0;
    c.paused = false;
    c.received = 0;
    c.startOffset = startByte > 0 ? startByte - 1 : 0;
    // Resumed a little early: the bytes in front of the saved position show whether the file is
    // still the one read so far, at no cost of a transfer of its own.
    const bool known = scan.file == record.LastLogFile && int64_t(scan.fingerprint.size()) <= c.startOffset;
    c.expected = known ? scan.fingerprint : std::string();
    c.matched = 0;
    c.replaced = false;
    c.restOffset = c.startOffset - int64_t(c.expected.size());
    c.recent.clear();
    c.cutter = FtpLineCutter(scan.skippingLongLine);
    c.firstLine = true;
    c.held = false;
    record.FTPPartialLine.clear();
    record.FTPTransferRunning = true;

    // Without a chosen file the folder itself would be fetched, and its listing read as log lines.
    const bool named = !record.LastLogFile.empty();
    if (named && setUp(c, record, record.LastLogFile)) {
        curl_easy_setopt(c.easy, CURLOPT_RESUME_FROM_LARGE, curl_off_t(c.restOffset));
        const std::chrono::milliseconds idle =
            c.timeoutSeconds > 0 ? std::chrono::seconds(c.timeoutSeconds) : m_context.replyTimeout;
        if (!c.multi)
            c.multi = std::make_unique<CurlMulti>();
        Component* target = &c;
        if (!c.multi->add(
                c.easy,
                [this, target](CURLcode code) {
                    target->finished = true;
                    target->result = code;
                    schedulePump(*target);
                },
                idle))
            c.failure = "libcurl refused the transfer";
    }
    if (!named)
        c.failure = "No remote log file has been chosen";
    if (!c.failure.empty()) {
        c.finished = true;
        c.result = CURLE_FAILED_INIT;
        schedulePump(c);
    }
}

void frmFTP::schedulePump(Component& c)
{
    if (c.pumpScheduled)
        return;
    c.pumpScheduled = true;
    QMetaObject::invokeMethod(
        this, [this, site = c.site] { pump(site); }, Qt::QueuedConnection);
}

// One chunk per turn of the loop, so timers and the window keep running during a long download.
void frmFTP::pump(int32_t site)
{
    Component& c = component(site);
    c.pumpScheduled = false;
    if (c.kind != Component::Kind::Download || c.ended)
        return;
    if (!c.chunks.empty()) {
        const std::string chunk = std::move(c.chunks.front());
        c.chunks.pop_front();
        c.queued -= chunk.size();
        c.received += int64_t(chunk.size());
        dataReceived(site, c, chunk);
    }
    if (!c.chunks.empty()) {
        schedulePump(c);
    } else if (c.paused && !c.finished) {
        c.paused = false;
        curl_easy_pause(c.easy, CURLPAUSE_CONT);  // may hand over the held chunk right here
    } else if (c.finished) {
        endOfTransfer(site);
    }
}

void frmFTP::dataReceived(int32_t site, Component& c, std::string_view chunk)
{
    setStatus(ReceivingStatus(c.restOffset + c.received));
    LogScanState& scan = m_context.scanner.scanState(site);
    if (c.matched < c.expected.size()) {
        const size_t length = std::min(c.expected.size() - c.matched, chunk.size());
        if (chunk.substr(0, length) != std::string_view(c.expected).substr(c.matched, length)) {
            c.replaced = true;
            abortDownload(c);
            return;
        }
        c.matched += length;
        c.recent.append(chunk.substr(0, length));
        chunk.remove_prefix(length);
    }
    const int64_t chunkStart = c.cutter.consumed() + int64_t(c.cutter.tail().size());
    int64_t lastEnd = -1;
    c.cutter.feed(chunk, [&](std::string_view line, int64_t end, bool cut) {
        if (c.held)
            return;
        // A UTF-8 byte-order mark written by some editors and tools would hide a header line.
        constexpr std::string_view BOM = "\xEF\xBB\xBF";
        if (c.firstLine && c.startOffset == 0 && line.starts_with(BOM))
            line.remove_prefix(BOM.size());
        c.firstLine = false;
        scan.CurrentReadPos = c.startOffset + end + 1;
        if (cut)
            m_context.programLog.WriteProgramLog("A line longer than " + std::to_string(FtpLineCutter::MAX_LINE) +
                " bytes was cut in " + m_context.sites.site(site).LastLogFile + " at position " +
                std::to_string(scan.CurrentReadPos));
        if (!m_context.scanner.handLine(line, site, scan)) {
            c.held = true;  // the rest waits for the day's roll-over
            return;
        }
        lastEnd = end;
    });
    if (lastEnd >= 0)
        keepFingerprint(scan, c, chunkStart, chunk, lastEnd);
    if (c.held) {
        abortDownload(c);
        return;
    }
    constexpr size_t KEPT = LogFileScanner::FINGERPRINT_BYTES;
    if (chunk.size() >= KEPT) {
        c.recent.assign(chunk.substr(chunk.size() - KEPT));
    } else {
        c.recent.append(chunk);
        c.recent.erase(0, c.recent.size() - std::min(c.recent.size(), KEPT));
    }
    m_context.sites.site(site).FTPPartialLine = c.cutter.tail();
}

// The bytes in front of the saved position, now `end` bytes after the download's start: the
// next download begins with them. `chunk` starts `chunkStart` bytes after it, c.recent ends there.
void frmFTP::keepFingerprint(
    LogScanState& scan, const Component& c, int64_t chunkStart, std::string_view chunk, int64_t end) const
{
    const int64_t windowStart = chunkStart - int64_t(c.recent.size());
    scan.fingerprint.clear();
    if (end < windowStart || end > chunkStart + int64_t(chunk.size()))
        return;  // not in view: the next download is not checked
    const int64_t from = std::max(windowStart, end - int64_t(LogFileScanner::FINGERPRINT_BYTES));
    if (from < chunkStart)
        scan.fingerprint.append(c.recent, size_t(from - windowStart), size_t(std::min(end, chunkStart) - from));
    if (end > chunkStart) {
        const int64_t first = std::max(from, chunkStart);
        scan.fingerprint.append(chunk.substr(size_t(first - chunkStart), size_t(end - first)));
    }
    scan.file = m_context.sites.site(scan.site).LastLogFile;
}

// The server is still sending bytes of no use: the data connection, and with it the control
// connection, is dropped; the next transfer logs on again.
void frmFTP::abortDownload(Component& c)
{
    c.chunks.clear();
    c.queued = 0;
    c.finished = true;
    c.result = CURLE_ABORTED_BY_CALLBACK;
    dropConnection(c);
}

void frmFTP::endOfTransfer(int32_t site)
{
    Component& c = component(site);
    // Not the bytes read before in front of the saved position, or no longer that many bytes:
    // another file has taken the name. It is read from its start, within this scan.
    if (c.result == CURLE_BAD_DOWNLOAD_RESUME || (c.result == CURLE_OK && c.matched < c.expected.size()))
        c.replaced = true;
    if (c.replaced) {
        m_context.scanner.readFromStart(
            site, m_context.scanner.scanState(site), "was replaced; the new file is read from its start");
        beginDownload(site, c, 0);
        return;
    }
    if (c.result != CURLE_OK && !c.held)
        errorEvent(site, c);
    if (c.result == CURLE_OK && c.dropLogged) {
        const auto& record = m_context.sites.site(site);
        m_context.programLog.WriteProgramLog(
            "FTP: " + record.LastLogFile + " of site " + record.Name + " is transferred whole again");
        c.dropLogged = false;
    }
    if (!c.held && (c.result == CURLE_OK || c.received > 0)) {
        const int64_t chunkStart = c.cutter.consumed() + int64_t(c.cutter.tail().size());
        c.cutter.finish([&](std::string_view line, int64_t end, bool) {
            LogScanState& scan = m_context.scanner.scanState(site);
            if (c.held)
                return;
            scan.CurrentReadPos = c.startOffset + end + 1;
            if (!m_context.scanner.handLine(line, site, scan)) {
                c.held = true;
                return;
            }
            keepFingerprint(m_context.scanner.scanState(site), c, chunkStart, {}, end);
        });
    }
    if (c.result != CURLE_OK)
        dropConnection(c);
    m_context.scanner.scanState(site).skippingLongLine = c.cutter.skipping();
    c.kind = Component::Kind::None;
    m_context.scanner.EndScan(site);
    auto& record = m_context.sites.site(site);
    record.LastScanTime = m_context.clock.now();
    record.FTPTransferRunning = false;
    record.FTPPartialLine.clear();
    setStatus("");
    c.cutter = FtpLineCutter();
    c.ended = true;
    c.wake();
}

void frmFTP::errorEvent(int32_t site, Component& c)
{
    // A connection aborted or reset by the peer is not traced: the next scan resumes there. The
    // program log says so once, since a server that resets every transfer reads nothing.
    if (isConnectionDrop(c.easy, c.result)) {
        if (!c.dropLogged) {
            const auto& record = m_context.sites.site(site);
            m_context.programLog.WriteProgramLog("FTP: the transfer of " + record.LastLogFile + " from " +
                record.FTPDomain + " was cut off (" + describe(c, c.result) + "); site " + record.Name +
                " reads on from the last whole line at its next scans");
            c.dropLogged = true;
        }
        return;
    }
    const std::string description = describe(c, c.result);
    trace(site, "FTP ERROR:" + description);
    setStatus(description);
}

size_t frmFTP::onWrite(char* data, size_t size, size_t count, void* userp)
{
    auto& c = *static_cast<Component*>(userp);
    const size_t bytes = size * count;
    if (c.kind == Component::Kind::Listing) {
        if (c.listing.size() + bytes > Component::LISTING_LIMIT)
            return 0;  // ends the listing with a write error
        c.listing.append(data, bytes);
        return bytes;
    }
    if (c.kind != Component::Kind::Download || c.finished)
        return bytes;
    if (c.queued >= Component::QUEUE_LIMIT) {
        c.paused = true;
        return CURL_WRITEFUNC_PAUSE;  // handed over again once the queue has been worked off
    }
    c.chunks.emplace_back(data, bytes);
    c.queued += bytes;
    c.owner->schedulePump(c);
    return bytes;
}

int frmFTP::onDebug(CURL*, curl_infotype type, char* data, size_t size, void* userp)
{
    if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
        return 0;
    auto& c = *static_cast<Component*>(userp);
    std::string_view text(data, size);
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string line = FtpTraceText(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty())
            continue;
        if (type == CURLINFO_HEADER_OUT) {
            c.sizeAsked = values::toLower(line.substr(0, 5)) == "size ";
        } else if (line.starts_with("234")) {
            c.tls = true;  // RFC 2228: only AUTH is answered with 234
        } else if (c.sizeAsked && (line.size() == 3 || line[3] == ' ')) {
            c.sizeReply = line;  // RFC 3659 4: "213 <size>"
            c.sizeAsked = false;
        }
        c.owner->trace(c.site, line);
    }
    return 0;
}

}  // namespace ostrel::engine
