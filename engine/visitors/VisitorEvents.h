// SPDX-License-Identifier: GPL-3.0-or-later
// VisitorEvents: the four visitor events the monitor raises for other programs (a visitor
// arrived, moved to a page, left, got its host name). Listeners subscribe here; the D-Bus
// interface of the web-access side is one of them. Nothing is built or sent while no one listens.
#pragma once

#include "values/Date.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::engine {

struct VisitorArrival {
    std::string Domain;
    std::string IPAddress;
    values::Date StartTime;
    std::string StartPage;
    std::string Browser;
    std::string Spider;
    std::string Referrer;
    bool Alert = false;
};

/** A listener of the visitor events; every call comes on the main thread, synchronously. */
class VisitorEventListener {
public:
    virtual ~VisitorEventListener() = default;
    virtual void VisitorArrived(const VisitorArrival& /*arrival*/) {}
    virtual void VisitorPageMove(
        std::string_view /*domain*/, std::string_view /*address*/, values::Date /*moveTime*/, std::string_view /*page*/)
    {}
    virtual void VisitorLeft(std::string_view /*domain*/, std::string_view /*address*/) {}
    virtual void DNSResolved(std::string_view /*address*/, std::string_view /*dns*/) {}
};

/**
 * The listeners of the visitor events, in the order they subscribed. Owned by the wiring class;
 * main thread only. A listener may unsubscribe (itself or another) while an event is delivered:
 * it then gets no further call.
 */
class VisitorEvents {
public:
    void subscribe(VisitorEventListener& listener);
    void unsubscribe(VisitorEventListener& listener);
    /// How many listeners there are; the events are raised only while this is above 0.
    int32_t InterfaceInstances() const { return int32_t(m_listeners.size()); }

    void RaiseVisitorArrived(const VisitorArrival& arrival);
    void RaiseVisitorPageMove(
        std::string_view domain, std::string_view address, values::Date moveTime, std::string_view page);
    void RaiseVisitorLeft(std::string_view domain, std::string_view address);
    void RaiseDNSResolved(std::string_view address, std::string_view dns);

private:
    template <class Call>
    void raise(Call&& call);

    std::vector<VisitorEventListener*> m_listeners;
};

}  // namespace ostrel::engine
