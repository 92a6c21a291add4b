// SPDX-License-Identifier: GPL-3.0-or-later
// See ServiceNotifier.h. libsystemd's sd_notify speaks the datagram protocol, abstract sockets
// and credentials included.
#include "ServiceNotifier.h"

#include "values/FixedText.h"

#include <systemd/sd-daemon.h>

#include <cstdlib>
#include <string>

namespace ostrel::platform {

namespace {

void send(const std::string& message)
{
    if (ServiceNotifier::underServiceManager())
        (void)sd_notify(0, message.c_str());  // a manager that went away is no reason to stop
}

std::string statusLine(std::string_view text)
{
    // One line: a newline would start another assignment of the protocol.
    return "STATUS=" + values::replaceControlChars(text);
}

}  // namespace

bool ServiceNotifier::underServiceManager()
{
    const char* socket = std::getenv("NOTIFY_SOCKET");
    return socket && *socket;
}

void ServiceNotifier::ready(std::string_view status) { send("READY=1\n" + statusLine(status)); }

void ServiceNotifier::stopping() { send("STOPPING=1"); }

void ServiceNotifier::status(std::string_view text) { send(statusLine(text)); }

}  // namespace ostrel::platform
