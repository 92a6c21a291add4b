// SPDX-License-Identifier: GPL-3.0-or-later
// ReverseResolver over c-ares; see ReverseResolver.h.
#include "ReverseResolver.h"

#include "engine/EngineLog.h"
#include "values/FixedText.h"

#include <ares.h>
#include <arpa/inet.h>
#include <netdb.h>

#include <QSocketNotifier>

#include <mutex>

namespace ostrel::engine {

namespace {

/// c-ares wants its library set up once per process before the first channel.
void initLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { ares_library_init(ARES_LIB_INIT_ALL); });
}

// Returns a view into the caller's text. "[::1]" becomes "::1", while a bare "[]" keeps its
// brackets and is refused later by inet_pton.
std::string_view trimAddress(std::string_view text)
{
    text = values::trim(text);
    if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

// The argument c-ares carries for one look-up. It holds the id rather than the address, so
// onHost() can tell whether the look-up is still pending.
struct ReverseResolver::Query {
    ReverseResolver* owner;
    int64_t id;
};

std::string cleanHostName(std::string_view name)
{
    // RFC 1035 2.3.4: a name is at most 255 octets.
    return values::replaceControlChars(values::cutBytes(name, 255), '?');
}

ReverseResolver::ReverseResolver(std::chrono::milliseconds timeout, QObject* parent) : QObject(parent)
{
    initLibraryOnce();
    ares_options options{};
    options.sock_state_cb = &ReverseResolver::onSocketState;
    options.sock_state_cb_data = this;
    options.timeout = int(timeout.count());
    options.tries = 2;
    // c-ares reads only the option fields named in this mask; a field set above without its bit
    // would be ignored.
    const int mask = ARES_OPT_SOCK_STATE_CB | ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES;
    if (const int status = ares_init_options(&m_channel, &options, mask); status != ARES_SUCCESS) {
        // No callback can be set yet, so the failure is kept and start() or setServers() reports
        // it. The null channel is what the other methods test.
        m_channel = nullptr;
        m_setupError = status;
        m_setupDescription = ares_strerror(status);
        qCWarning(lcEngine) << "c-ares could not start:" << ares_strerror(status);
    }
    m_timer.setSingleShot(true);
    // With no socket named on either side, c-ares handles only the queries whose time has run out.
    connect(&m_timer, &QTimer::timeout, this, [this] { process(ARES_SOCKET_BAD, ARES_SOCKET_BAD); });
}

ReverseResolver::~ReverseResolver()
{
    // Must be set before ares_destroy, which calls onHost() for each pending look-up: the flag
    // makes it free its Query and deliver nothing.
    m_destroying = true;
    if (m_channel)
        ares_destroy(m_channel);  // calls every pending callback with ARES_EDESTRUCTION
    m_watches.clear();
}

bool ReverseResolver::setServers(std::string_view servers)
{
    if (!m_channel) {
        fail(m_setupError, m_setupDescription);
        return false;
    }
    const std::string list(servers);
    if (const int status = ares_set_servers_ports_csv(m_channel, list.c_str()); status != ARES_SUCCESS) {
        fail(status, std::string(ares_strerror(status)) + ": " + list);
        return false;
    }
    return true;
}

int64_t ReverseResolver::start(std::string_view address)
{
    if (!m_channel) {
        fail(m_setupError, m_setupDescription);
        return 0;
    }
    const std::string text(trimAddress(address));
    // Sized for IPv6, the longer form, so the same buffer serves both families; the length passed
    // on says how much counts.
    unsigned char binary[sizeof(in6_addr)];
    int family = AF_INET;
    int length = sizeof(in_addr);
    if (inet_pton(AF_INET, text.c_str(), binary) != 1) {
        family = AF_INET6;
        length = sizeof(in6_addr);
        if (inet_pton(AF_INET6, text.c_str(), binary) != 1)
            return 0;
    }
    const int64_t id = m_nextId++;
    // Entered before the query is sent, because onHost() may run inside that call and drops an id
    // it cannot find here.
    m_pending.emplace(id, std::string(address));
    // The callback may run inside this call (a cached failure); deliver() keeps it for the loop.
    ares_gethostbyaddr(m_channel, binary, length, family, &ReverseResolver::onHost, new Query{this, id});
    rearmTimer();
    return id;
}

void ReverseResolver::cancelAll()
{
    // onHost() runs for each look-up within this call, so pending() falls at once, while the
    // completions still arrive later through deliver().
    if (m_channel && !m_pending.empty())
        ares_cancel(m_channel);
    rearmTimer();
}

void ReverseResolver::onSocketState(void* data, int socket, int readable, int writable)
{
    auto* self = static_cast<ReverseResolver*>(data);
    if (self->m_destroying)
        return;
    // c-ares no longer needs this socket. The notifiers go with the entry, so none keeps watching
    // a descriptor number that may be reused.
    if (!readable && !writable) {
        self->m_watches.erase(socket);
        return;
    }
    Watch& watch = self->m_watches[socket];
    auto arm = [&](std::unique_ptr<QSocketNotifier>& notifier, QSocketNotifier::Type type, bool wanted) {
        if (!wanted) {
            notifier.reset();
            return;
        }
        if (notifier)
            return;
        notifier = std::make_unique<QSocketNotifier>(socket, type);
        const bool isRead = type == QSocketNotifier::Read;
        QObject::connect(notifier.get(), &QSocketNotifier::activated, self, [self, socket, isRead] {
            self->process(isRead ? socket : ARES_SOCKET_BAD, isRead ? ARES_SOCKET_BAD : socket);
        });
    };
    arm(watch.read, QSocketNotifier::Read, readable != 0);
    arm(watch.write, QSocketNotifier::Write, writable != 0);
}

void ReverseResolver::onHost(void* arg, int status, int /*timeouts*/, ::hostent* host)
{
    // Takes back the Query allocated in start(), so every return below frees it.
    std::unique_ptr<Query> query(static_cast<Query*>(arg));
    ReverseResolver* self = query->owner;
    if (self->m_destroying)
        return;
    const auto found = self->m_pending.find(query->id);
    if (found == self->m_pending.end())
        return;
    ReverseLookup lookup;
    lookup.id = query->id;
    lookup.address = std::move(found->second);
    self->m_pending.erase(found);
    // A success without a host name is turned into ARES_ENODATA, so status 0 is never reported for
    // a missing name.
    if (status == ARES_SUCCESS && host && host->h_name && *host->h_name) {
        lookup.name = cleanHostName(host->h_name);
    } else {
        lookup.status = status == ARES_SUCCESS ? ARES_ENODATA : status;
        lookup.description = ares_strerror(lookup.status);
    }
    self->m_finished.push_back(std::move(lookup));
    // Only the first result of a batch posts a delivery: 75 look-ups cancelled together make one
    // queued call that hands out all 75.
    if (self->m_finished.size() == 1)
        QMetaObject::invokeMethod(
            self, [self] { self->deliver(); }, Qt::QueuedConnection);
}

void ReverseResolver::process(int readSocket, int writeSocket)
{
    if (!m_channel)
        return;
    ares_process_fd(m_channel, readSocket, writeSocket);
    rearmTimer();
}

void ReverseResolver::rearmTimer()
{
    // With nothing pending no time-out can fall due, so the timer rests until the next start().
    if (!m_channel || m_pending.empty()) {
        m_timer.stop();
        return;
    }
    timeval wait{};
    if (const timeval* next = ares_timeout(m_channel, nullptr, &wait)) {
        const auto ms = int64_t(next->tv_sec) * 1000 + next->tv_usec / 1000;
        // Rounded down to milliseconds but at least 1: a wait of 2 s and 500000 us gives 2500, and
        // one of 300 us gives 1 instead of a timer that fires immediately.
        m_timer.start(int(std::max<int64_t>(ms, 1)));
    }
}

void ReverseResolver::deliver()
{
    std::vector<ReverseLookup> finished;
    // Emptied before any callback runs: a look-up that a callback starts and that ends at once
    // joins a new batch, which posts its own delivery.
    finished.swap(m_finished);
    for (const ReverseLookup& lookup : finished) {
        if (m_completed)
            m_completed(lookup);
    }
}

void ReverseResolver::fail(int code, const std::string& description)
{
    if (m_failed)
        m_failed(code, description);
}

}  // namespace ostrel::engine
