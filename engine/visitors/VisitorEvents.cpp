// SPDX-License-Identifier: GPL-3.0-or-later
// VisitorEvents; see VisitorEvents.h.
#include "VisitorEvents.h"

#include <algorithm>

namespace ostrel::engine {

// A second subscription changes nothing: the listener keeps its place and gets each event once.
// Only the pointer is kept, so a listener must unsubscribe before it is destroyed.
void VisitorEvents::subscribe(VisitorEventListener& listener)
{
    if (std::find(m_listeners.begin(), m_listeners.end(), &listener) == m_listeners.end())
        m_listeners.push_back(&listener);
}

// Does nothing for a listener that is not in the list.
void VisitorEvents::unsubscribe(VisitorEventListener& listener) { std::erase(m_listeners, &listener); }

template <class Call>
void VisitorEvents::raise(Call&& call)
{
    // A copy, so that a listener leaving during the event does not upset the walk.
    const std::vector<VisitorEventListener*> listeners = m_listeners;
    for (VisitorEventListener* listener : listeners) {
        // Looked up again in the live list before each call: if A unsubscribes B during an event,
        // B is skipped. A listener that joins meanwhile is not in the copy and waits for the next
        // event.
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            call(*listener);
    }
}

void VisitorEvents::RaiseVisitorArrived(const VisitorArrival& arrival)
{
    raise([&](VisitorEventListener& l) { l.VisitorArrived(arrival); });
}

void VisitorEvents::RaiseVisitorPageMove(
    std::string_view domain, std::string_view address, values::Date moveTime, std::string_view page)
{
    raise([&](VisitorEventListener& l) { l.VisitorPageMove(domain, address, moveTime, page); });
}

void VisitorEvents::RaiseVisitorLeft(std::string_view domain, std::string_view address)
{
    raise([&](VisitorEventListener& l) { l.VisitorLeft(domain, address); });
}

void VisitorEvents::RaiseDNSResolved(std::string_view address, std::string_view dns)
{
    raise([&](VisitorEventListener& l) { l.DNSResolved(address, dns); });
}

}  // namespace ostrel::engine
