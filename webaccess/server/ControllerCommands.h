// SPDX-License-Identifier: GPL-3.0-or-later
// ControllerCommands: the "@" lines of the service controller on the web-access port. "@HELLO"
// answers whether monitoring runs, "@STATUS" the sites with their live counters; "@SHOW",
// "@HIDE", "@PAUSE", "@CONTINUE" ("OK") and "@@STOP" ("XXX", then the shut-down) act only for a
// controller on this machine. Plain C++: the web server hands each line in with what it knows of
// the peer and sends the reply it gets back.
//
// Wire format: a reply is one line; the server adds CR LF. Inside "@STATUS" ESC (27) separates
// fields and LF (10) ends a site row:
//   "rST" ESC { name [" (Paused) "] ESC " n" ESC " n" ESC " n" ESC " n" ESC date " " hh:mm:ss ESC LF }
#pragma once

#include "core/settings/SiteTable.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::webaccess {

/// What the commands read and do, owned by the wiring class.
struct ControllerParts {
    const core::SiteTable& sites;
    /// Monitoring is paused (the scan timer is off).
    std::function<bool()> paused;
    std::function<void()> show;
    std::function<void()> hide;
    /// The same path as the service's pause and continue.
    std::function<void()> pause;
    std::function<void()> resume;
    /// The normal shut-down; called after the "XXX" reply has gone out.
    std::function<void()> stop;
};

/** UI thread. */
class ControllerCommands {
public:
    /// The caption the controller's "@HELLO" reply starts with.
    static constexpr const char* CAPTION = "Form1";

    explicit ControllerCommands(ControllerParts parts) : m_parts(std::move(parts)) {}

    struct Answer {
        std::optional<std::string> reply;  ///< nothing: no reply
        bool stop = false;                 ///< run parts.stop once the reply is sent
    };

    /// One "@" line. `local`: the peer is on this machine (loopback); `loginOn`: web-access login
    /// is on, so a peer elsewhere gets nothing at all (the status would bypass the login).
    Answer onLine(std::string_view line, bool local, bool loginOn);

    /// The shut-down a "@@STOP" asked for.
    void stop() const
    {
        if (m_parts.stop)
            m_parts.stop();
    }

    std::string helloReply() const;
    std::string statusReply() const;

private:
    ControllerParts m_parts;
};

}  // namespace ostrel::webaccess
