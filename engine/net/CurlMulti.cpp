// SPDX-License-Identifier: GPL-3.0-or-later
// libcurl multi-socket interface on the Qt event loop; see CurlMulti.h.
#include "CurlMulti.h"

#include "engine/EngineLog.h"

#include <QSocketNotifier>

#include <mutex>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace ostrel::engine {

namespace {
// How often quiet transfers are looked at; idle limits are whole seconds or more.
constexpr int WATCHDOG_MS = 250;
}  // namespace

// Notifiers for one socket. `watch` creates it, hands it to libcurl with curl_multi_assign, gets
// it back as `socketp` on later calls and deletes it on CURL_POLL_REMOVE.
struct CurlMulti::Watch {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;

    void drop()
    {
        // The notifier may be the one whose signal is being delivered right now.
        for (QSocketNotifier* n : {read, write}) {
            if (n) {
                // Disabled at once because deleteLater acts only back in the loop; until then
                // libcurl may close the socket and its number may be reused.
                n->setEnabled(false);
                n->deleteLater();
            }
        }
        read = write = nullptr;
    }
};

CurlMulti::CurlMulti(QObject* parent) : QObject(parent)
{
    static std::once_flag globalInit;
    // Kept static with the once-flag: global initialisation runs once per process, and later
    // instances must still see that it failed and leave m_multi null.
    static CURLcode initResult = CURLE_OK;
    std::call_once(globalInit, [] { initResult = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (initResult != CURLE_OK)
        return;
    m_multi = curl_multi_init();
    if (!m_multi)
        return;
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_timer.setSingleShot(true);
    // CURL_SOCKET_TIMEOUT stands for "no socket, time has passed"; libcurl then handles its due
    // timeouts and asks for the next wake-up through onTimer.
    connect(&m_timer, &QTimer::timeout, this, [this] { action(CURL_SOCKET_TIMEOUT, 0); });
    m_watchdog.setInterval(WATCHDOG_MS);
    connect(&m_watchdog, &QTimer::timeout, this, &CurlMulti::checkStalled);
}

CurlMulti::~CurlMulti()
{
    if (!m_multi)
        return;
    // Goes through m_openSockets, not m_socketOwner: an idle cached connection is not watched and
    // would be missed there. shutdown leaves the descriptors open; libcurl closes them through
    // onCloseSocket.
    for (curl_socket_t socket : m_openSockets)
        ::shutdown(socket, SHUT_RDWR);
    for (auto& [easy, done] : m_done)
        curl_multi_remove_handle(m_multi, easy);
    m_done.clear();
    curl_multi_cleanup(m_multi);  // calls onSocket with CURL_POLL_REMOVE for what is left
}

std::string CurlMulti::versionText() { return curl_version(); }

bool CurlMulti::add(CURL* easy, Done done, std::chrono::milliseconds idleLimit)
{
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &CurlMulti::onOpenSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CurlMulti::onCloseSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
    if (!m_multi || curl_multi_add_handle(m_multi, easy) != CURLM_OK)
        return false;
    // The idle clock starts now, so a transfer that never gets as far as a working socket runs
    // into its limit too.
    m_done[easy] = Running{std::move(done), idleLimit, std::chrono::steady_clock::now()};
    if (!m_watchdog.isActive())
        m_watchdog.start();
    return true;
}

void CurlMulti::remove(CURL* easy)
{
    if (m_done.erase(easy)) {
        // Must come before the handle is removed: removal can unwatch the sockets, and
        // m_socketOwner would no longer lead to them.
        shutDownSocketsOf(easy);
        curl_multi_remove_handle(m_multi, easy);
    }
    if (m_done.empty())
        m_watchdog.stop();
}

int CurlMulti::onSocket(CURL* easy, curl_socket_t socket, int what, void* userp, void* socketp)
{
    auto* self = static_cast<CurlMulti*>(userp);
    if (what == CURL_POLL_REMOVE)
        self->m_socketOwner.erase(socket);
    else
        self->m_socketOwner[socket] = easy;
    self->watch(socket, what, static_cast<Watch*>(socketp));
    return 0;
}

curl_socket_t CurlMulti::onOpenSocket(void* clientp, curlsocktype, curl_sockaddr* address)
{
    const curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket != CURL_SOCKET_BAD)
        static_cast<CurlMulti*>(clientp)->m_openSockets.insert(socket);
    return socket;
}

int CurlMulti::onCloseSocket(void* clientp, curl_socket_t socket)
{
    // The system may give a closed number to an unrelated descriptor, which the destructor would
    // shut down if it were still listed.
    static_cast<CurlMulti*>(clientp)->m_openSockets.erase(socket);
    return ::close(socket);
}

void CurlMulti::shutDownSocketsOf(CURL* easy)
{
    for (const auto& [socket, owner] : m_socketOwner) {
        if (owner == easy)
            ::shutdown(socket, SHUT_RDWR);
    }
}

int CurlMulti::onTimer(CURLM*, long timeoutMs, void* userp)
{
    // libcurl may not be re-entered from here; the timer calls back from the loop instead.
    auto* self = static_cast<CurlMulti*>(userp);
    // A negative time means that libcurl wants no wake-up; 0 fires on the next turn of the loop.
    // The cap of one day, 86,400,000 ms, keeps the cast to int in range.
    if (timeoutMs < 0)
        self->m_timer.stop();
    else
        self->m_timer.start(int(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
    return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what, Watch* existing)
{
    if (what == CURL_POLL_REMOVE) {
        if (existing) {
            existing->drop();
            delete existing;
            // Clears libcurl's copy of the pointer, so the deleted Watch cannot come back as
            // `socketp`.
            curl_multi_assign(m_multi, socket, nullptr);
        }
        return;
    }
    Watch* w = existing ? existing : new Watch;
    if (!existing)
        curl_multi_assign(m_multi, socket, w);
    const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    // A notifier is made when its direction is first wanted and afterwards only switched. With IN,
    // then INOUT, then IN, the write notifier is absent, created, then disabled; left enabled, it
    // would fire constantly on a writable socket.
    auto ensure = [&](QSocketNotifier*& n, QSocketNotifier::Type type, bool wanted, int event) {
        if (!n) {
            if (!wanted)
                return;
            n = new QSocketNotifier(socket, type, this);
            connect(n, &QSocketNotifier::activated, this, [this, socket, event] { action(socket, event); });
        }
        n->setEnabled(wanted);
    };
    ensure(w->read, QSocketNotifier::Read, wantRead, CURL_CSELECT_IN);
    ensure(w->write, QSocketNotifier::Write, wantWrite, CURL_CSELECT_OUT);
}

void CurlMulti::action(curl_socket_t socket, int events)
{
    // Stamped before libcurl runs, which may unwatch the socket. CURL_SOCKET_TIMEOUT matches no
    // entry, so timer wake-ups do not count as activity and cannot hide a stall.
    if (const auto owner = m_socketOwner.find(socket); owner != m_socketOwner.end()) {
        if (const auto it = m_done.find(owner->second); it != m_done.end())
            it->second.lastActivity = std::chrono::steady_clock::now();
    }
    int running = 0;
    const CURLMcode rc = curl_multi_socket_action(m_multi, socket, events, &running);
    if (rc != CURLM_OK)
        qCWarning(lcEngine) << "curl_multi_socket_action:" << curl_multi_strerror(rc);
    collectFinished();
}

void CurlMulti::collectFinished()
{
    // Results are copied out first: finish removes handles, which invalidates libcurl's messages,
    // and its callbacks may add transfers.
    std::vector<std::pair<CURL*, CURLcode>> finished;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_multi, &queued)) {
        if (msg->msg == CURLMSG_DONE)
            finished.emplace_back(msg->easy_handle, msg->data.result);
    }
    for (auto& [easy, result] : finished)
        finish(easy, result);
}

void CurlMulti::checkStalled()
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<CURL*> stalled;
    bool quiet = false;
    for (const auto& [easy, running] : m_done) {
        quiet = quiet || now - running.lastActivity >= std::chrono::milliseconds(WATCHDOG_MS);
        // Checked every 250 ms, so a limit of 10 s normally ends a silent transfer between 10 and
        // 10.25 s.
        if (now - running.lastActivity >= running.idleLimit)
            stalled.push_back(easy);
    }
    if (quiet && stalled.empty()) {
        // libcurl 7.88 can leave a passive FTP transfer about to open its data connection with
        // no socket and no timer to wake it; driving every handle once gets it going.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        int running = 0;
        // Does not touch lastActivity, so repeated nudges never extend a transfer's idle limit.
        curl_multi_socket_all(m_multi, &running);
#pragma GCC diagnostic pop
        collectFinished();
        return;
    }
    for (CURL* easy : stalled)
        finish(easy, CURLE_OPERATION_TIMEDOUT);
}

void CurlMulti::finish(CURL* easy, CURLcode result)
{
    auto it = m_done.find(easy);
    // An earlier callback of the same batch may have removed this transfer; its result is then
    // dropped.
    if (it == m_done.end())
        return;
    // Moved out and erased before the call, so the callback can add the same handle again without
    // its new entry being lost.
    Done done = std::move(it->second.done);
    m_done.erase(it);
    if (result == CURLE_OPERATION_TIMEDOUT)
        shutDownSocketsOf(easy);  // a stalled peer would not answer QUIT either
    curl_multi_remove_handle(m_multi, easy);
    if (m_done.empty())
        m_watchdog.stop();
    // The stack is consistent again; the callback may add the next transfer.
    done(result);
}

}  // namespace ostrel::engine
