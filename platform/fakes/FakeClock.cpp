// SPDX-License-Identifier: GPL-3.0-or-later
// See FakeClock.h.
#include "FakeClock.h"

namespace ostrel::platform {

FakeClock::FakeClock() : m_now(*values::Date::fromParts(2024, 1, 2, 3, 4, 5)) {}

}  // namespace ostrel::platform
