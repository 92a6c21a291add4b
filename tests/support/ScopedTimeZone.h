// SPDX-License-Identifier: GPL-3.0-or-later
// ScopedTimeZone: runs a test's local-time expectations in a zone of its own, whatever zone the
// machine (or CI's second run) has, and gives the process its zone back afterwards.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace ostrel::test {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* was = std::getenv("TZ"))
            m_saved = was;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> m_saved;
};

}  // namespace ostrel::test
