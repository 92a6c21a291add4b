// SPDX-License-Identifier: GPL-3.0-or-later
// Masking of the login in SMTP traces; see SmtpTraceMask.h.
#include "SmtpTraceMask.h"

#include "values/FixedText.h"

namespace ostrel::engine {

namespace {
constexpr char MASK[] = "****";
}

std::string SmtpTraceMask::line(std::string_view text, bool fromClient)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    const std::string clean = values::replaceControlChars(text);
    if (!fromClient) {
        // RFC 4954 4: 334 asks for more; any other reply ends the exchange.
        if (m_inAuth && !clean.starts_with("334"))
            m_inAuth = false;
        return clean;
    }
    if (values::startsWithNoCase(clean, "AUTH ")) {
        m_inAuth = true;
        const size_t mechanismEnd = clean.find(' ', 5);
        return mechanismEnd == std::string::npos ? clean : clean.substr(0, mechanismEnd) + " " + MASK;
    }
    return m_inAuth ? MASK : clean;
}

}  // namespace ostrel::engine
