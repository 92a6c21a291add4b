// SPDX-License-Identifier: GPL-3.0-or-later
// See frmTouch.h.
#include "frmTouch.h"

#include "values/FixedText.h"

#include <algorithm>

namespace ostrel::engine {

// One running check. libcurl writes into errorText during the transfer, so the object stays at one
// heap address until the handle is cleaned up.
struct frmTouch::Request {
    CURL* easy = nullptr;
    std::string url;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Request()
    {
        if (easy)
            curl_easy_cleanup(easy);
    }
};

namespace {

// Only the answer's arrival counts, not its body.
size_t discardBody(char*, size_t size, size_t count, void*) { return size * count; }

// Enough hops for a site that moved to https and to a "www." host; a loop fails.
constexpr long MAX_REDIRECTS = 5;

}  // namespace

frmTouch::frmTouch(core::SiteTable& sites, const platform::Clock& clock, core::ProgramLog& programLog,
    AddException addException, QObject* parent)
    : QObject(parent), m_sites(sites), m_clock(clock), m_programLog(programLog), m_addException(std::move(addException))
{
    m_timer.setInterval(TOUCH_TIMER_MS);
    connect(&m_timer, &QTimer::timeout, this, &frmTouch::TouchTimer_Timer);
}

frmTouch::~frmTouch() { stop(); }

std::string frmTouch::touchAddress(const core::SiteRecord& site)
{
    std::string address(values::trim(site.Domain));
    // Four letters cover both http and https. A bare host name that itself begins with "http"
    // passes too and gets its scheme from CURLOPT_DEFAULT_PROTOCOL in startNext.
    if (values::toLower(address.substr(0, 4)) != "http")
        address = "http://" + address;
    if (!address.ends_with('/'))
        address += '/';
    return address + site.TouchPage;
}

void frmTouch::TouchTimer_Timer()
{
    const values::Date now = m_clock.now();
    for (int32_t s = 1; s <= m_sites.SiteCount(); ++s) {
        core::SiteRecord& site = m_sites.site(s);
        // A site due within DUE_SLACK_S seconds counts as due now, so a tick that comes slightly
        // early does not put the check off to the next one.
        if (site.Deleted || !site.Touch || now.addSeconds(DUE_SLACK_S) < site.NextTouchTime)
            continue;
        // Counted from this tick, not from the missed time or the end of the check: after a long
        // pause a site gets one check, not one for each interval missed.
        site.NextTouchTime = now.addMinutes(site.TouchEvery);
        // A site still waiting from an earlier tick (a slow server ahead of it) is not asked twice.
        if (s != m_site && std::find(m_waiting.begin(), m_waiting.end(), s) == m_waiting.end())
            m_waiting.push_back(s);
    }
    // While a request runs, its completion callback calls startNext, which takes up what was
    // queued here.
    if (!m_request)
        startNext();
}

// Runs one check at a time. The loop goes on only past sites whose request could not be started;
// one accepted request leaves m_request set and ends it.
void frmTouch::startNext()
{
    while (!m_request && !m_waiting.empty()) {
        const int32_t s = m_waiting.front();
        m_waiting.pop_front();
        // The number may have waited through a slow check, so it is tested against the table as it
        // is now.
        if (s < 1 || s > m_sites.SiteCount())
            continue;
        m_site = s;
        auto request = std::make_unique<Request>();
        request->url = touchAddress(m_sites.site(s));
        request->easy = curl_easy_init();
        if (!request->easy || !m_curl.valid()) {
            finish(s, false, "HTTP client could not start (libcurl " + CurlMulti::versionText() + ")");
            continue;
        }
        CURL* e = request->easy;
        curl_easy_setopt(e, CURLOPT_URL, request->url.c_str());
        // A domain written without its scheme is a web address all the same.
        curl_easy_setopt(e, CURLOPT_DEFAULT_PROTOCOL, "http");
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are held to the same two schemes, so a server cannot send the check on to a
        // file or FTP address.
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, request->errorText);
        // A page the server refuses (404, 500) is a failed check, as a browser user would see it.
        curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(m_timeout.count()));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(m_timeout.count()));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &discardBody);
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Ostrel availability check");
        // Taken before the move: ownership passes to m_request, but the object stays where it is,
        // so the callback can use this pointer until the reset.
        Request* raw = request.get();
        m_request = std::move(request);
        const bool added = m_curl.add(
            e,
            [this, s, raw](CURLcode code) {
                // The text is built before m_request is reset, because errorText and url die with
                // the request.
                std::string description;
                if (code != CURLE_OK)
                    description = raw->errorText[0] ? raw->errorText : curl_easy_strerror(code);
                if (code == CURLE_OPERATION_TIMEDOUT && !raw->errorText[0])
                    description = "Timed out waiting for " + raw->url;
                // Must come before startNext, whose loop does nothing while m_request is set.
                m_request.reset();
                finish(s, code == CURLE_OK, description);
                startNext();
            },
            m_timeout);
        if (!added) {
            const std::string url = raw->url;
            m_request.reset();
            finish(s, false, "HTTP client refused the request for " + url);
        }
    }
}

void frmTouch::finish(int32_t site, bool ok, const std::string& description)
{
    // Cleared even when the site number is out of range, so later ticks can queue that number
    // again.
    m_site = 0;
    if (site < 1 || site > m_sites.SiteCount())
        return;
    core::SiteRecord& record = m_sites.site(site);
    if (ok) {
        // Resumption is recorded only on the change, failure at each failed check: three failures
        // and then two answers give three TOUCH_FAILED and one TOUCH_RESUMED.
        if (record.TouchFailed) {
            m_programLog.WriteProgramLog(
                "Availability check of " + record.Name + ": " + touchAddress(record) + " answers again");
            m_addException(site, TOUCH_RESUMED, m_clock.now(), std::nullopt, "", 0);
        }
        record.TouchFailed = false;
    } else {
        m_programLog.WriteProgramLog(
            "Availability check of " + record.Name + " failed: " + touchAddress(record) + ": " + description);
        m_addException(site, TOUCH_FAILED, m_clock.now(), values::Variant(description), "", 0);
        record.TouchFailed = true;
    }
    emit checked(site, ok);
}

void frmTouch::stop()
{
    m_waiting.clear();
    if (m_request) {
        // The handle leaves the multi before the reset, since the Request destructor cleans it up
        // and libcurl wants it detached by then.
        m_curl.remove(m_request->easy);
        m_request.reset();
    }
    m_site = 0;
}

}  // namespace ostrel::engine
