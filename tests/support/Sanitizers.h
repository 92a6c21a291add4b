// SPDX-License-Identifier: GPL-3.0-or-later
// Whether this test program (and the programs it starts, built in the same tree) runs under
// AddressSanitizer: there a program does several times the work and keeps freed memory for a
// while, so a test whose whole point is speed or idleness measures the instrumentation instead.
#pragma once

namespace ostrel::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool UNDER_SANITIZERS = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool UNDER_SANITIZERS = true;
#else
inline constexpr bool UNDER_SANITIZERS = false;
#endif
#else
inline constexpr bool UNDER_SANITIZERS = false;
#endif

}  // namespace ostrel::test
