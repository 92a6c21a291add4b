// SPDX-License-Identifier: GPL-3.0-or-later
// FakeClock: a Clock that tells the time a test sets, for stamped lines and schedules.
#pragma once

#include "platform/Clock.h"

namespace ostrel::platform {

/** A settable clock; starts at 2024-01-02 03:04:05. */
class FakeClock final : public Clock {
public:
    FakeClock();
    explicit FakeClock(values::Date now) : m_now(now) {}

    values::Date now() const override { return m_now; }
    void set(values::Date now) { m_now = now; }
    void advanceSeconds(int64_t seconds) { m_now = m_now.addSeconds(seconds); }

private:
    values::Date m_now;
};

}  // namespace ostrel::platform
