// SPDX-License-Identifier: GPL-3.0-or-later
// SmtpTraceMask: turns the SMTP dialogue into trace lines with the login hidden. Plain C++.
// AUTH may carry the credentials on its own line (PLAIN) or on the client lines that answer the
// server's 334 challenges (LOGIN, CRAM-MD5); all of them are masked until the server accepts or
// refuses the login.
#pragma once

#include <string>
#include <string_view>

namespace ostrel::engine {

class SmtpTraceMask {
public:
    /// The line as it may be traced; `fromClient` tells a command from a server reply.
    std::string line(std::string_view text, bool fromClient);

private:
    bool m_inAuth = false;
};

}  // namespace ostrel::engine
