// SPDX-License-Identifier: GPL-3.0-or-later
// See CurlFtpProbe.h.
#include "CurlFtpProbe.h"

// The engine's scan headers first: they use names Qt defines as macros.
#include "engine/ftp/FtpListing.h"
#include "engine/ftp/FtpUrl.h"
#include "engine/ftp/frmFTP.h"
#include "engine/net/CurlMulti.h"

#include "core/WildcardMatch.h"
#include "values/FixedText.h"

#include <QEventLoop>

#include <chrono>
#include <memory>

namespace ostrel::dialogs {

namespace {

/// A listing longer than this is no log folder (as the log retrieval's limit).
constexpr size_t LISTING_LIMIT = 16u << 20;

// State shared by the two libcurl callbacks and run, which passes its address as their user
// pointer. onWrite gathers the listing here, onDebug reaches the caller's trail through events,
// and run parses the listing once the transfer has succeeded. It lives on run's stack, so the
// transfer must end before run returns.
struct Transfer {
    const FtpProbeEvents* events = nullptr;
    std::string listing;
    bool tooLong = false;
};

// libcurl delivers the listing in pieces of any size, so they are only joined here and split into
// lines later.
size_t onWrite(char* data, size_t size, size_t count, void* userp)
{
    auto* t = static_cast<Transfer*>(userp);
    const size_t bytes = size * count;
    // Taking fewer bytes than offered makes libcurl abort with a write error. The flag lets run
    // report the real cause instead of that general one. A listing of exactly 16 MiB still passes.
    if (t->listing.size() + bytes > LISTING_LIMIT) {
        t->tooLong = true;
        return 0;
    }
    t->listing.append(data, bytes);
    return bytes;
}

// Direction is 0 for commands sent, 1 for server replies and 2 for libcurl's own remarks. Payload
// and raw TLS data keep -1 and are left out. The text is not null-terminated, hence the view with
// its size. libcurl expects 0 back in every case.
int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* userp)
{
    auto* t = static_cast<Transfer*>(userp);
    int direction = -1;
    if (type == CURLINFO_HEADER_OUT)
        direction = 0;
    else if (type == CURLINFO_HEADER_IN)
        direction = 1;
    else if (type == CURLINFO_TEXT)
        direction = 2;
    if (direction < 0 || !t->events->trail)
        return 0;
    for (std::string_view line : values::split(std::string_view(data, size), "\r\n")) {
        if (line.empty())
            continue;
        // RFC 959 4.1.1: PASS carries the password; the trail never shows it.
        t->events->trail(direction, direction == 0 ? engine::FtpTraceText(line) : std::string(line));
    }
    return 0;
}

// Returns false in every case so that run can report and leave in one statement.
bool fail(const FtpProbeEvents& events, int code, std::string_view text)
{
    if (events.error)
        events.error(code, text);
    return false;
}

}  // namespace

bool CurlFtpProbe::run(const FtpProbeRequest& request, const FtpProbeEvents& events)
{
    const std::string server = engine::ftpServerUrl(request.host);
    if (server.empty())
        return fail(
            events, CURLE_URL_MALFORMAT, "Invalid FTP server name: " + values::replaceControlChars(request.host));
    // FTP commands are lines, so a line break inside one of these values would end its command and
    // begin another.
    if (engine::ftpHasControl(request.user) || engine::ftpHasControl(request.password) ||
        engine::ftpHasControl(request.path))
        return fail(events, CURLE_URL_MALFORMAT, "The FTP folder, user name or password holds a control character");
    CURL* easy = curl_easy_init();
    if (!easy)
        return fail(events, CURLE_FAILED_INIT, "libcurl could not be started");
    // Frees the handle on every way out below.
    std::unique_ptr<CURL, void (*)(CURL*)> owner(easy, curl_easy_cleanup);
    Transfer transfer;
    transfer.events = &events;
    char errorText[CURL_ERROR_SIZE] = {};
    const std::string url = server + "/" + engine::ftpFolderPath(easy, request.path);
    // "*": a server without HELP still passes the test (its reply is in the trail).
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> help(curl_slist_append(nullptr, "*HELP"), curl_slist_free_all);
    // Zero or a negative time-out becomes 15 seconds. The value bounds the connection, each server
    // reply and the wait for an active data connection separately, the last one in milliseconds.
    const long seconds = request.timeoutSeconds > 0 ? request.timeoutSeconds : 15;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    // Keeps libcurl from using signals for time-outs, which do not suit a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // libcurl keeps this pointer, so the buffer must last as long as the transfer.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
    // RFC 4217: explicit TLS whenever the server offers it, as the log retrieval will use it.
    curl_easy_setopt(easy, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(easy, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    if (!m_caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, m_caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, seconds);
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    curl_easy_setopt(easy, CURLOPT_ACCEPTTIMEOUT_MS, seconds * 1000);
    // A null port means passive mode; "-" asks for active mode on the machine's default address.
    curl_easy_setopt(easy, CURLOPT_FTPPORT, request.passive ? nullptr : "-");
    // Sent after the listing. libcurl does not copy the list, so help must stay alive until the
    // transfer is over.
    curl_easy_setopt(easy, CURLOPT_POSTQUOTE, help.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    // Without verbose mode libcurl never calls the debug function and the trail would stay empty.
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &onDebug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &transfer);

    // The multi stack goes before the handle: its end drops the connection without waiting for
    // a goodbye a stuck server would never answer.
    auto multi = std::make_unique<engine::CurlMulti>();
    bool finished = false;
    CURLcode result = CURLE_OK;
    QEventLoop loop;
    if (!multi->add(
            easy,
            [&](CURLcode code) {
                finished = true;
                result = code;
                loop.quit();
            },
            std::chrono::seconds(seconds)))
        return fail(events, CURLE_FAILED_INIT, "libcurl refused the transfer");
    // The flag is tested before each wait: a quit that comes before exec would be lost, and a loop
    // ended for another reason must start again while the transfer still uses these locals.
    while (!finished)
        loop.exec();
    multi.reset();
    // The error buffer has the more exact text but can be empty, in which case libcurl's general
    // text for the code is used.
    if (result != CURLE_OK)
        return fail(events, int(result),
            transfer.tooLong ? std::string("The folder's listing is too long")
                             : std::string(errorText[0] ? errorText : curl_easy_strerror(result)));
    for (std::string_view line : values::split(transfer.listing, "\r\n")) {
        const std::optional<engine::FtpListEntry> entry = engine::parseListLine(line);
        // Skips lines that do not parse as an entry. An empty mask lets every entry through;
        // otherwise folders must match it too.
        if (!entry ||
            (!request.mask.empty() && !core::WildcardMatch(entry->name, request.mask, core::WildcardRules::FileMask)))
            continue;
        if (events.dirEntry)
            events.dirEntry(line, entry->name, entry->isFolder);
    }
    return true;
}

}  // namespace ostrel::dialogs
