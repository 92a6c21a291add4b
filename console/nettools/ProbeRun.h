// SPDX-License-Identifier: GPL-3.0-or-later
// ProbeRun: a ping or a trace route on a thread of its own, its answers handed to the UI thread.
// The thread resolves the host, opens the ICMP socket and sends the probes; nothing it does can
// hold up the window. A cancel (or the owner's end) stops it within about 50 ms and drops whatever
// it still finds.
#pragma once

#include "IcmpProbe.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace ostrel::console {

struct ProbePlan {
    enum class Mode { Ping, Trace };
    Mode mode = Mode::Ping;
    std::string host;
    int probes = 5;    ///< ping: echo requests sent
    int maxHops = 30;  ///< trace: the hop limit is raised up to this
    int payloadBytes = 32;
    std::chrono::milliseconds timeout{2000};  ///< per probe
    bool resolveNames = false;                ///< trace: look up each hop's host name
};

/// What a run reports, each call on the UI thread.
struct ProbeEvents {
    std::function<void(int number, const ProbeResult&)> probed;                      ///< ping: each probe
    std::function<void(int hop, const std::string& address, int milliseconds)> hop;  ///< trace
    std::function<void(int hop, const std::string& hostName)> hopResolved;           ///< trace
    /// The run cannot go on: the host does not resolve, ICMP is not permitted, a socket failed,
    /// or the host is unreachable.
    std::function<void(int error, const std::string& description)> failed;
    std::function<void()> finished;  ///< after the last report, failed or not
};

/** One run at a time; a new start cancels the one before. UI thread. */
class ProbeRun final : public QObject {
    Q_OBJECT
public:
    explicit ProbeRun(ProbeEvents events, QObject* parent = nullptr);
    ~ProbeRun() override;

    void start(const ProbePlan& plan);
    void cancel();
    bool running() const { return m_running; }

private:
    struct Shared;
    ProbeEvents m_events;
    std::shared_ptr<Shared> m_current;
    bool m_running = false;
};

}  // namespace ostrel::console
