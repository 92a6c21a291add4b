// SPDX-License-Identifier: GPL-3.0-or-later
// ServiceNotifier: what the monitor tells the service manager (systemd, Type=notify) through the
// socket named by NOTIFY_SOCKET: that it is ready, that it is stopping, and a one-line status.
// Outside a service manager every call does nothing.
#pragma once

#include <string_view>

namespace ostrel::platform {

class ServiceNotifier {
public:
    /// Started by a service manager that waits for our notifications (NOTIFY_SOCKET set).
    static bool underServiceManager();
    /// Start-up is complete: READY=1 with the status line.
    static void ready(std::string_view status);
    /// The shut-down has begun: STOPPING=1.
    static void stopping();
    /// The status line `systemctl status` shows (control characters become blanks).
    static void status(std::string_view text);
};

}  // namespace ostrel::platform
