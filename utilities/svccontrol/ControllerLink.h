// SPDX-License-Identifier: GPL-3.0-or-later
// ControllerLink: the service controller's TCP client to the monitor's web-access port, as the
// model sees it: connect, disconnect, send a line; the results come back through
// ControllerLinkEvents on the UI thread. Plain C++, so the model runs against a fake in tests.
#pragma once

#include "values/Result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::svccontrol {

/** What the link reports, always on the UI thread and never from inside a call of the link. */
class ControllerLinkEvents {
public:
    virtual ~ControllerLinkEvents() = default;
    /// The result of connectTo: code 0 connected, anything else failed with the description.
    virtual void onConnected(int code, const std::string& description) = 0;
    /// One reply line without its CR LF; `cut` when the line was longer than the link keeps and
    /// only its start arrives.
    virtual void onDataIn(const std::string& line, bool cut) = 0;
    /// The peer closed the connection or it broke; not raised for disconnect().
    virtual void onDisconnected(int code, const std::string& description) = 0;
};

class ControllerLink {
public:
    virtual ~ControllerLink() = default;
    virtual void setEvents(ControllerLinkEvents* events) = 0;
    /// Starts connecting (a host name or an IPv4 or IPv6 address, brackets allowed); the outcome
    /// arrives as onConnected, also for a port outside 1..65535 or a time-out.
    virtual void connectTo(const std::string& host, int64_t port) = 0;
    virtual bool connected() const = 0;
    /// Drops the connection or the attempt without an event.
    virtual void disconnect() = 0;
    /// Sends the text and CR LF; an error with its description when not connected or the write
    /// failed.
    virtual values::Result<void> send(std::string_view text) = 0;
};

}  // namespace ostrel::svccontrol
