// SPDX-License-Identifier: GPL-3.0-or-later
// Clock: the one place the system reads the current local date and time. Everything that stamps,
// schedules or compares against "now" takes a Clock, so tests run on a settable clock
// (platform/fakes/FakeClock.h). Reads no settings and keeps no state.
#pragma once

#include "values/Date.h"

namespace ostrel::platform {

/** Source of the current local wall-clock time. Called on the UI thread; implementations are cheap. */
class Clock {
public:
    virtual ~Clock() = default;
    /// The current local date and time, to the whole second.
    virtual values::Date now() const = 0;
};

/** The machine's clock in its local time zone (TZ rules applied by the C library). */
class SystemClock final : public Clock {
public:
    values::Date now() const override;
};

}  // namespace ostrel::platform
