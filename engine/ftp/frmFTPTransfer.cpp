// SPDX-License-Identifier: GPL-3.0-or-later
// Downloads of remote log files: the transfer from the saved position, its chunks cut into lines
// from the event loop, and its end, which finishes the scan; see frmFTP.h.
#include "frmFTP.h"

#include "frmFTPComponent.h"

#include "engine/EngineLog.h"
#include "values/FixedText.h"

#include <QEventLoop>
#include <QMetaObject>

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
    c.cutter = FtpLineCutter(scan.skippingLongLine);
    c.firstLine = true;
    record.FTPPartialLine.clear();
    record.FTPTransferRunning = true;

    // Without a chosen file the folder itself would be fetched, and its listing read as log lines.
    const bool named = !record.LastLogFile.empty();
    if (named && setUp(c, record, record.LastLogFile)) {
        curl_easy_setopt(c.easy, CURLOPT_RESUME_FROM_LARGE, curl_off_t(c.startOffset));
        const std::chrono::milliseconds idle =
            timeoutSeconds > 0 ? std::chrono::seconds(timeoutSeconds) : m_context.replyTimeout;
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
    waitUntilEnded(c);
}

void frmFTP::waitUntilEnded(Component& c)
{
    QEventLoop loop;
    c.loop = &loop;
    while (!c.ended)
        loop.exec();
    c.loop = nullptr;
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
    setStatus(ReceivingStatus(c.startOffset + c.received));
    LogScanState& scan = m_context.scanner.scanState(site);
    c.cutter.feed(chunk, [&](std::string_view line, int64_t end, bool cut) {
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
        m_context.scanner.handLine(line, site, scan);
    });
    m_context.sites.site(site).FTPPartialLine = c.cutter.tail();
}

void frmFTP::endOfTransfer(int32_t site)
{
    Component& c = component(site);
    if (c.result != CURLE_OK)
        errorEvent(site, c);
    if (c.result == CURLE_BAD_DOWNLOAD_RESUME) {
        // The file is now shorter than the saved position: replaced, so read from its start.
        auto& record = m_context.sites.site(site);
        record.LastReadPos = 0;
        record.LastReadPosDay = 0;
    } else if (c.result == CURLE_OK || c.received > 0) {
        c.cutter.finish([&](std::string_view line, int64_t end, bool) {
            LogScanState& scan = m_context.scanner.scanState(site);
            scan.CurrentReadPos = c.startOffset + end + 1;
            m_context.scanner.handLine(line, site, scan);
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

void frmFTP::errorEvent(int32_t site, const Component& c)
{
    // A connection aborted or reset by the peer is not reported: the next scan resumes there.
    if (isConnectionDrop(c.easy, c.result))
        return;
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
