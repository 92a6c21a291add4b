// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's clock; see Clock.h.
#include "Clock.h"

#include <chrono>

namespace ostrel::platform {

values::Date SystemClock::now() const { return values::Date::fromTimePoint(std::chrono::system_clock::now()); }

}  // namespace ostrel::platform
