// SPDX-License-Identifier: GPL-3.0-or-later
// ReverseResolver: asynchronous reverse look-ups (address to host name) with c-ares, driven by the
// Qt event loop of the thread that owns it: c-ares names the sockets to watch, QSocketNotifier
// and one single-shot QTimer hand them back to ares_process_fd. Nothing here blocks. IPv4
// addresses resolve through in-addr.arpa, IPv6 ones through ip6.arpa. Knows nothing of visitors.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QSocketNotifier;
struct ares_channeldata;
struct hostent;

namespace ostrel::engine {

/// The outcome of one look-up. `status` is 0 for a name found, otherwise c-ares' status code
/// (not found, time-out, refused, cancelled) with its description.
struct ReverseLookup {
    int64_t id = 0;
    int status = 0;
    std::string description;
    std::string address;  ///< the address as it was given to start()
    std::string name;     ///< the host name found; empty on failure
};

/**
 * Reverse look-ups on the owning thread's loop. start() hands out ids that are never reused;
 * each started look-up ends in exactly one call of the completion callback, always from the
 * event loop (never inside start()). Failures of the resolver itself (it cannot be set up, a
 * server list it refuses) go to the error callback.
 */
class ReverseResolver : public QObject {
    Q_OBJECT
public:
    using Completed = std::function<void(const ReverseLookup&)>;
    using Failed = std::function<void(int code, const std::string& description)>;

    /// Uses the machine's resolver configuration, each query given up after `timeout` (two
    /// tries). Reports a set-up failure through onError once callbacks are set.
    explicit ReverseResolver(std::chrono::milliseconds timeout = std::chrono::seconds(5), QObject* parent = nullptr);
    ~ReverseResolver() override;
    ReverseResolver(const ReverseResolver&) = delete;
    ReverseResolver& operator=(const ReverseResolver&) = delete;

    void onCompleted(Completed completed) { m_completed = std::move(completed); }
    void onError(Failed failed) { m_failed = std::move(failed); }

    /// Sends the queries to these servers instead ("127.0.0.1:5353,[::1]:53"); false, and the
    /// error callback, when c-ares refuses the list.
    bool setServers(std::string_view servers);

    /// Starts the look-up of a textual IPv4 or IPv6 address (blanks and IPv6 brackets around it
    /// are ignored). The id of the look-up, or 0 when it cannot start (not an address, no
    /// resolver): nothing is then pending and no completion follows.
    int64_t start(std::string_view address);
    /// Look-ups started and not yet completed.
    int pending() const { return int(m_pending.size()); }
    /// Ends every pending look-up; each completes with c-ares' cancelled status.
    void cancelAll();

private:
    struct Query;
    struct Watch {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };
    static void onSocketState(void* data, int socket, int readable, int writable);
    static void onHost(void* arg, int status, int timeouts, ::hostent* host);
    void process(int readSocket, int writeSocket);
    void rearmTimer();
    void deliver();
    void fail(int code, const std::string& description);

    ares_channeldata* m_channel = nullptr;
    bool m_destroying = false;
    int64_t m_nextId = 1;
    std::map<int64_t, std::string> m_pending;  // id -> address
    std::vector<ReverseLookup> m_finished;     // waiting for deliver()
    std::map<int, Watch> m_watches;
    QTimer m_timer;
    Completed m_completed;
    Failed m_failed;
    int m_setupError = 0;
    std::string m_setupDescription;
};

/// A host name as the monitor keeps it: at most 255 bytes, control characters replaced by "?",
/// since names come from outside and go into grids, tables, pages and mail.
std::string cleanHostName(std::string_view name);

}  // namespace ostrel::engine
