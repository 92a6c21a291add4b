// SPDX-License-Identifier: GPL-3.0-or-later
// ProbeRun: the probe thread and the hand-over of its answers.
#include "ProbeRun.h"

#include <QMetaObject>
#include <QPointer>

#include <cerrno>
#include <mutex>
#include <thread>

namespace ostrel::console {

// What the thread and the UI share. The thread posts to `target` only while `alive`, under the
// lock, so nothing is posted to a run that was cancelled or to an owner that is gone.
struct ProbeRun::Shared {
    std::mutex lock;
    bool alive = true;
    QPointer<ProbeRun> target;
    std::atomic<bool> cancel{false};

    // Called on the probe thread. Test and post share one lock, so once cancel() has cleared alive
    // this thread can queue nothing more.
    void post(std::function<void(ProbeRun&)> report)
    {
        std::lock_guard guard(lock);
        if (!alive || !target)
            return;
        // Queued, so the report runs in the ProbeRun's own thread when its event loop gets to it;
        // the pointer is tested again there because the object may be gone by then.
        QMetaObject::invokeMethod(
            target.data(),
            [self = target, report = std::move(report)] {
                if (self)
                    report(*self);
            },
            Qt::QueuedConnection);
    }
};

namespace {

// Sends the probes one after another, each as soon as the last is answered or timed out. A
// time-out is reported like an answer and the run goes on; a failed socket or an unreachable host
// ends it with an error, and a cancel ends it without a report.
void runPing(const ProbePlan& plan, IcmpProbe& socket, const ProbeAddress& address,
    const std::function<void(std::function<void(ProbeRun&)>)>& post, const std::atomic<bool>& cancel,
    const ProbeEvents& events)
{
    // A ping goes out with the usual hop limit of a host.
    constexpr int PING_HOPS = 64;
    for (int number = 1; number <= plan.probes; ++number) {
        ProbeResult result = socket.probe(address, PING_HOPS, plan.payloadBytes, plan.timeout, cancel);
        if (result.kind == ProbeResult::Kind::Cancelled)
            return;
        if (result.kind == ProbeResult::Kind::Failed) {
            post([&events, result](ProbeRun&) { events.failed(result.error, result.reason); });
            return;
        }
        if (result.kind == ProbeResult::Kind::Unreachable) {
            std::string text = "Destination host unreachable" + (result.from.empty() ? "" : " (" + result.from + ")");
            post([&events, text](ProbeRun&) { events.failed(EHOSTUNREACH, text); });
            return;
        }
        post([&events, number, result](ProbeRun&) { events.probed(number, result); });
    }
}

// Raises the hop limit by one per probe, so the routers on the way answer in turn: limit 1 runs
// out at the first, limit 2 at the second. A hop that times out does not end the trace; it stops
// at the host's reply, an unreachable answer, a failure, a cancel or maxHops.
void runTrace(const ProbePlan& plan, IcmpProbe& socket, const ProbeAddress& address,
    const std::function<void(std::function<void(ProbeRun&)>)>& post, const std::atomic<bool>& cancel,
    const ProbeEvents& events)
{
    for (int hop = 1; hop <= plan.maxHops; ++hop) {
        ProbeResult result = socket.probe(address, hop, plan.payloadBytes, plan.timeout, cancel);
        using Kind = ProbeResult::Kind;
        if (result.kind == Kind::Cancelled)
            return;
        if (result.kind == Kind::Failed) {
            post([&events, result](ProbeRun&) { events.failed(result.error, result.reason); });
            return;
        }
        const bool answered = result.kind != Kind::TimedOut;
        // -1 marks a hop without an answer, as 0 can be a measured time.
        const int ms = answered ? result.milliseconds : -1;
        post([&events, hop, from = result.from, ms](ProbeRun&) { events.hop(hop, from, ms); });
        // Looked up after the hop is posted, so its row need not wait for DNS; the next probe
        // does.
        if (answered && plan.resolveNames && !result.from.empty()) {
            ProbeAddress hopAddress;
            std::string reason;
            if (resolveProbeAddress(result.from, hopAddress, reason)) {
                std::string name = reverseName(hopAddress.address);
                if (!name.empty() && !cancel.load())
                    post([&events, hop, name](ProbeRun&) { events.hopResolved(hop, name); });
            }
        }
        if (result.kind == Kind::Reply)
            return;
        if (result.kind == Kind::Unreachable) {
            post([&events](ProbeRun&) { events.failed(EHOSTUNREACH, "Destination host unreachable"); });
            return;
        }
    }
}

}  // namespace

ProbeRun::ProbeRun(ProbeEvents events, QObject* parent) : QObject(parent), m_events(std::move(events)) {}

ProbeRun::~ProbeRun() { cancel(); }

void ProbeRun::cancel()
{
    if (!m_current)
        return;
    {
        std::lock_guard guard(m_current->lock);
        // Cleared before the cancel flag, so a thread that stops on the flag cannot get its
        // finished report through.
        m_current->alive = false;
    }
    m_current->cancel = true;
    // The thread is not joined: it holds its own reference to Shared and ends by itself.
    m_current.reset();
    m_running = false;
}

void ProbeRun::start(const ProbePlan& plan)
{
    cancel();
    // Each run has its own Shared, so an old thread still winding down keeps its cancel flag set.
    auto shared = std::make_shared<Shared>();
    shared->target = this;
    m_current = shared;
    m_running = true;
    // The thread owns copies of what it needs; the events live in this object, reached only
    // through posts that check it still exists.
    std::thread([shared, plan, events = &m_events] {
        auto post = [&shared](std::function<void(ProbeRun&)> report) { shared->post(std::move(report)); };
        auto finish = [&shared] {
            shared->post([](ProbeRun& run) {
                run.m_running = false;
                // Reset before finished() is called, so a handler that starts a new run does not
                // have it cleared here.
                run.m_current.reset();
                if (run.m_events.finished)
                    run.m_events.finished();
            });
        };
        ProbeAddress address;
        std::string reason;
        // Resolved on this thread because DNS can block, and before open(), which needs the
        // address family.
        if (!resolveProbeAddress(plan.host, address, reason)) {
            post([events, reason](ProbeRun&) { events->failed(EHOSTUNREACH, "Unknown host: " + reason); });
            finish();
            return;
        }
        IcmpProbe socket;
        if (!socket.open(address.family())) {
            int error = socket.error();
            std::string why = socket.reason();
            post([events, error, why](ProbeRun&) { events->failed(error, why); });
            finish();
            return;
        }
        if (plan.mode == ProbePlan::Mode::Ping)
            runPing(plan, socket, address, post, shared->cancel, *events);
        else
            runTrace(plan, socket, address, post, shared->cancel, *events);
        finish();
    }).detach();
}

}  // namespace ostrel::console
