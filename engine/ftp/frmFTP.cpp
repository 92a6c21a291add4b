// SPDX-License-Identifier: GPL-3.0-or-later
// FTP connections, listings and downloads through libcurl; see frmFTP.h.
#include "frmFTP.h"

#include "FtpListing.h"
#include "FtpUrl.h"
#include "frmFTPComponent.h"

#include "core/WildcardMatch.h"
#include "engine/EngineLog.h"
#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <QEventLoop>

#include <algorithm>

namespace ostrel::engine {

namespace {

/// Connection set-up (TCP, greeting); replies afterwards have the reply time-out.
constexpr long CONNECT_TIMEOUT_S = 30;

/// Why a connection inside TLS cannot transfer in active mode here; empty when it can. libcurl
/// 7.87.0 to 7.88.x open an active-mode data connection without its TLS layer after PROT P
/// (mended in 8.0.0): the server waits for a handshake that never comes. Said at once, since
/// every listing and download would otherwise stall until the time-out.
std::string activeTlsRefusal(bool tls, bool passive)
{
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (!tls || passive || info->version_num < 0x075700 || info->version_num >= 0x080000)
        return {};
    return "Active mode over TLS needs libcurl 8.0.0 or later (this is " + std::string(info->version) +
        "): set the site to passive mode";
}

}  // namespace

std::string ReceivingStatus(int64_t bytes)
{
    if (bytes > 1'000'000)
        return "Receiving:" + values::Format(double(bytes) / 1'000'000, "###.00") + "Mb";
    if (bytes <= 10'000)
        return "Receiving: " + std::to_string(bytes) + "Bytes";
    return "Receiving:" + std::to_string((bytes + 500) / 1000) + "K";
}

std::string FtpTraceText(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    // RFC 959 4.1.1: PASS <password>; I6: the password never reaches a trace or a log.
    if (line.size() >= 4 && values::toLower(std::string(line.substr(0, 4))) == "pass")
        return "PASS ****";
    return values::replaceControlChars(line);
}

frmFTP::frmFTP(frmFTPContext context, QObject* parent) : QObject(parent), m_context(std::move(context)) {}

frmFTP::~frmFTP() = default;

frmFTP::Component& frmFTP::component(int32_t site)
{
    auto& slot = m_components[site];
    if (!slot) {
        slot = std::make_unique<Component>();
        slot->owner = this;
        slot->site = site;
        slot->easy = curl_easy_init();
        m_context.sites.site(site).FTPCreated = true;
    }
    return *slot;
}

void frmFTP::trace(int32_t site, std::string_view text)
{
    if (m_context.state.ShowTraceView)
        m_context.console.AddTrace(site, text);
}

void frmFTP::setStatus(std::string_view text)
{
    if (m_context.setStatus)
        m_context.setStatus(text);
}

// The options every operation shares. False (with c.failure) when the settings cannot name a
// server, folder or file.
bool frmFTP::setUp(Component& c, const core::SiteRecord& record, std::string_view fileName)
{
    c.failure.clear();
    c.errorText[0] = 0;
    if (!c.easy) {
        c.failure = "libcurl could not be started";
        return false;
    }
    const std::string server = ftpServerUrl(record.FTPDomain);
    if (server.empty()) {
        c.failure = "Invalid FTP server name: " + values::replaceControlChars(record.FTPDomain);
        return false;
    }
    if (ftpHasControl(record.FTPPath) || ftpHasControl(record.FTPUserName) || ftpHasControl(record.FTPPassword)) {
        c.failure = "The FTP folder, user name or password holds a control character";
        return false;
    }
    // The site may have been set to active mode since its connection logged on.
    c.failure = activeTlsRefusal(c.tls && c.connected, record.FTPPassive);
    if (!c.failure.empty())
        return false;
    std::string url = server + "/" + ftpFolderPath(c.easy, record.FTPPath);
    if (!fileName.empty()) {
        if (!safeRemoteName(fileName)) {
            c.failure = "Refused remote file name: " + values::replaceControlChars(fileName);
            return false;
        }
        char* escaped = curl_easy_escape(c.easy, fileName.data(), int(fileName.size()));
        url += escaped ? escaped : "";
        curl_free(escaped);
    }
    CURL* e = c.easy;
    curl_easy_reset(e);  // keeps the connection cache: the site stays logged on
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, c.errorText);
    curl_easy_setopt(e, CURLOPT_USERNAME, record.FTPUserName.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, record.FTPPassword.c_str());
    // RFC 4217: explicit TLS whenever the server offers it, with its certificate checked.
    curl_easy_setopt(e, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(e, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    if (!m_context.caFile.empty())
        curl_easy_setopt(e, CURLOPT_CAINFO, m_context.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, CONNECT_TIMEOUT_S);
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_context.replyTimeout.count()));
    curl_easy_setopt(e, CURLOPT_ACCEPTTIMEOUT_MS, long(CONNECT_TIMEOUT_S * 1000));
    // Active mode: PORT with the control connection's own address.
    curl_easy_setopt(e, CURLOPT_FTPPORT, record.FTPPassive ? nullptr : "-");
    curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &frmFTP::onWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &c);
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &frmFTP::onDebug);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, &c);
    return true;
}

CURLcode frmFTP::run(Component& c, std::chrono::milliseconds idleLimit)
{
    c.finished = false;
    c.result = CURLE_OK;
    if (!c.multi)
        c.multi = std::make_unique<CurlMulti>();
    Component* target = &c;
    if (!c.multi->add(
            c.easy,
            [target](CURLcode code) {
                target->finished = true;
                target->result = code;
                target->wake();
            },
            idleLimit)) {
        c.failure = "libcurl refused the transfer";
        return CURLE_FAILED_INIT;
    }
    QEventLoop loop;
    c.loop = &loop;
    while (!c.finished)
        loop.exec();
    c.loop = nullptr;
    return c.result;
}

void frmFTP::dropConnection(Component& c)
{
    c.connected = false;
    if (!c.multi)
        return;
    if (c.kind == Component::Kind::None) {
        c.multi.reset();  // shuts its sockets down first, so no goodbye is waited for
    } else {
        c.multi->remove(c.easy);
        c.multi.release()->deleteLater();  // an operation's frames may still be on the stack
    }
}

std::string frmFTP::describe(const Component& c, CURLcode code) const
{
    if (!c.failure.empty())
        return c.failure;
    std::string text = c.errorText[0] ? c.errorText : curl_easy_strerror(code);
    // Said plainly, so the fix (the trust store, or the server's certificate) is clear.
    if (code == CURLE_PEER_FAILED_VERIFICATION) {
        const char* host = nullptr;
        curl_easy_getinfo(c.easy, CURLINFO_PRIMARY_IP, &host);
        text = "certificate of " + std::string(host ? host : "the FTP server") + " not trusted: " + text;
    }
    return text;
}

bool frmFTP::FTPConnect(int32_t site)
{
    Component& c = component(site);
    if (c.connected)
        return true;
    if (c.kind != Component::Kind::None)
        return false;  // an operation of this site is under way in an outer call
    CURLcode code = CURLE_URL_MALFORMAT;
    c.tls = false;
    if (setUp(c, m_context.sites.site(site), {})) {
        curl_easy_setopt(c.easy, CURLOPT_NOBODY, 1L);  // log on only
        c.kind = Component::Kind::Logon;
        code = run(c, m_context.replyTimeout);
        c.kind = Component::Kind::None;
    }
    if (code == CURLE_OK && c.failure.empty())
        c.failure = activeTlsRefusal(c.tls, m_context.sites.site(site).FTPPassive);
    if (code == CURLE_OK && c.failure.empty()) {
        c.connected = true;
        return true;
    }
    const std::string description = describe(c, code);
    dropConnection(c);
    m_context.sites.site(site).StatusText = "Error connecting to FTP Site: " + description;
    if (m_context.state.ServiceMode)
        m_context.console.AddLogEvent("FTP Connect:" + description, platform::EventLevel::Error);
    m_context.programLog.WriteProgramLog("FTP Connect: " + description);
    return false;
}

void frmFTP::FTPClose(int32_t site)
{
    const auto it = m_components.find(site);
    if (it == m_components.end())
        return;
    Component& c = *it->second;
    if (c.kind == Component::Kind::Download && !c.ended) {
        // What has not been cut into lines yet is read again by the next download.
        c.chunks.clear();
        c.queued = 0;
        c.finished = true;
        c.result = CURLE_ABORTED_BY_CALLBACK;
        c.failure = "The connection was closed";
        dropConnection(c);
        endOfTransfer(site);
    } else if (c.kind != Component::Kind::None && !c.finished) {
        c.finished = true;
        c.result = CURLE_ABORTED_BY_CALLBACK;
        c.failure = "The connection was closed";
        c.wake();
    }
    dropConnection(c);
    m_context.sites.site(site).FTPPartialLine.clear();
}

void frmFTP::closeAll()
{
    for (auto& [site, c] : m_components)
        FTPClose(site);
}

std::string frmFTP::FTPGetFileName(int32_t site)
{
    if (!FTPConnect(site))
        return {};
    Component& c = component(site);
    if (c.kind != Component::Kind::None)
        return {};
    const core::SiteRecord& record = m_context.sites.site(site);
    const std::string mask = record.Mask;
    std::string result;
    CURLcode code = CURLE_URL_MALFORMAT;
    if (mask.find_first_of("*?") != std::string::npos) {
        auto& listing = m_context.sites.site(site);
        listing.FTPListing = true;
        listing.FTPRemoteFile.clear();
        c.listing.clear();
        if (setUp(c, listing, {})) {
            c.kind = Component::Kind::Listing;
            code = run(c, m_context.replyTimeout);
            c.kind = Component::Kind::None;
        }
        m_context.sites.site(site).FTPListing = false;
        if (code == CURLE_OK) {
            std::string_view rest = c.listing;
            while (!rest.empty()) {
                const size_t end = std::min(rest.find('\n'), rest.size());
                if (const auto entry = parseListLine(rest.substr(0, end)))
                    directoryEntry(site, *entry);
                rest.remove_prefix(std::min(end + 1, rest.size()));
            }
            result = m_context.sites.site(site).FTPRemoteFile;
        }
        c.listing.clear();
    } else {
        result = mask;
        c.sizeAsked = false;
        c.sizeReply.clear();
        if (setUp(c, record, mask)) {
            // libcurl asks SIZE of the file itself (after TYPE I, which some servers need first).
            curl_easy_setopt(c.easy, CURLOPT_NOBODY, 1L);
            c.kind = Component::Kind::Size;
            code = run(c, m_context.replyTimeout);
            c.kind = Component::Kind::None;
        }
        auto& sized = m_context.sites.site(site);
        sized.FTPRemoteSize = c.sizeReply.starts_with("213") ? int64_t(values::Val(c.sizeReply.substr(4))) : 0;
        if (!c.sizeReply.empty())
            code = CURLE_OK;  // the server answered; a file it does not have is the download's error
        if (!c.failure.empty())
            result.clear();
    }
    auto& after = m_context.sites.site(site);
    if (code != CURLE_OK) {
        m_context.errors.ReportError("frmFTP.FTPGetFileName", false, values::Error{int(code), describe(c, code)});
        dropConnection(c);
    }
    // The remote file was replaced by a shorter one: read it from its start. Read positions
    // count from 1, so a position one past the size is the end of the file, not beyond it.
    if (after.FTPRemoteSize > 0 && after.LastReadPos - 1 > after.FTPRemoteSize) {
        after.LastReadPos = 0;
        after.LastReadPosDay = 0;
    }
    return result;
}

// One entry of the listing: the newest matching file by listing time, or the greatest name.
void frmFTP::directoryEntry(int32_t site, const FtpListEntry& entry)
{
    auto& record = m_context.sites.site(site);
    if (entry.isFolder ||
        !core::WildcardMatch(values::toLower(entry.name), values::toLower(record.Mask), core::WildcardRules::Lists))
        return;
    if (!safeRemoteName(entry.name)) {
        trace(site, "FTP listing: refused name " + values::replaceControlChars(entry.name));
        return;
    }
    if (entry.timeText.empty() || record.SelectMethod != 0) {
        if (entry.name > record.FTPRemoteFile) {
            record.FTPRemoteFile = entry.name;
            record.FTPRemoteSize = entry.size;
        }
        trace(site, entry.name + " " + entry.timeText);
        return;
    }
    const values::Date time = listingTime(entry.timeText, m_context.clock.now());
    // Equal times: the later entry wins; the time never goes back, so an older file is never
    // chosen again after a newer one.
    if (time >= record.FTPRemoteTime) {
        record.FTPRemoteFile = entry.name;
        record.FTPRemoteTime = time;
        record.FTPRemoteSize = entry.size;
    }
    trace(site, entry.name + " " + values::GeneralDate(time));
}

}  // namespace ostrel::engine
