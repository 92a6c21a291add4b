// SPDX-License-Identifier: GPL-3.0-or-later
// CurlMulti: libcurl's multi-socket interface driven by the Qt event loop of the thread that owns
// it. libcurl tells us which sockets to watch (CURLMOPT_SOCKETFUNCTION) and when to wake it
// (CURLMOPT_TIMERFUNCTION); QSocketNotifier and a single-shot QTimer report back through
// curl_multi_socket_action. Nothing here blocks: a transfer to a silent peer only keeps a socket
// watched until it times out. libcurl does not wake a transfer that waits for a reply on a silent
// socket, so this class keeps its own stall guard: a transfer whose sockets show no activity for
// its idle limit ends with CURLE_OPERATION_TIMEDOUT. Taking out an unfinished transfer (stall,
// abort, destruction) first shuts its sockets down: libcurl would otherwise say goodbye to the
// server (SMTP QUIT, FTP QUIT) and wait for the answer right here, blocking the loop. Knows
// nothing of SMTP or FTP; the owners of the easy handles set them up and clean them up.
#pragma once

#include <curl/curl.h>

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>

class QSocketNotifier;

namespace ostrel::engine {

/**
 * Runs easy handles on the owning thread's event loop. `add` hands over a configured handle; the
 * completion callback runs on the loop (never inside a libcurl callback) after the handle has
 * been taken out of the multi stack, with libcurl's result code. The caller keeps the handle and
 * everything its options point to alive until then, and cleans the handle up afterwards.
 */
class CurlMulti : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(CURLcode)>;

    explicit CurlMulti(QObject* parent = nullptr);
    ~CurlMulti() override;
    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;

    /// False when libcurl could not be initialised; nothing can be sent then.
    bool valid() const { return m_multi != nullptr; }
    /// libcurl's version text, for the log line of a failed start.
    static std::string versionText();

    /// Starts a transfer; false (and no callback) when libcurl refuses the handle. The transfer
    /// fails once its sockets stay quiet for `idleLimit`.
    bool add(CURL* easy, Done done, std::chrono::milliseconds idleLimit);
    /// Takes a transfer out without calling its callback (the caller then cleans it up).
    void remove(CURL* easy);
    size_t transfers() const { return m_done.size(); }

private:
    struct Watch;
    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* userp, void* socketp);
    static int onTimer(CURLM* multi, long timeoutMs, void* userp);
    static curl_socket_t onOpenSocket(void* clientp, curlsocktype purpose, curl_sockaddr* address);
    static int onCloseSocket(void* clientp, curl_socket_t socket);
    void shutDownSocketsOf(CURL* easy);
    void watch(curl_socket_t socket, int what, Watch* existing);
    void action(curl_socket_t socket, int events);
    void collectFinished();
    void checkStalled();
    void finish(CURL* easy, CURLcode result);

    struct Running {
        Done done;
        std::chrono::milliseconds idleLimit;
        std::chrono::steady_clock::time_point lastActivity;
    };
    CURLM* m_multi = nullptr;
    QTimer m_timer;     // libcurl's own wake-up
    QTimer m_watchdog;  // the stall guard, running while transfers are
    std::map<CURL*, Running> m_done;
    std::map<curl_socket_t, CURL*> m_socketOwner;  // the transfer each watched socket serves
    std::set<curl_socket_t> m_openSockets;         // every socket libcurl holds, cached ones too
};

}  // namespace ostrel::engine
