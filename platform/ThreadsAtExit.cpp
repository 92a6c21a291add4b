// SPDX-License-Identifier: GPL-3.0-or-later
// See ThreadsAtExit.h.
#include "ThreadsAtExit.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define OSTREL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTREL_LEAK_CHECKED 1
#endif
#endif

namespace ostrel::platform {

namespace {

/// The process's threads, from /proc; 0 when it cannot be read.
[[maybe_unused]] int threadCount()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            return std::atoi(line.c_str() + 8);
    return 0;
}

}  // namespace

void awaitOtherThreadsAtExit()
{
#ifdef OSTREL_LEAK_CHECKED
    // Handlers run in the reverse order of their registration: registered before Qt's static
    // objects exist, this one runs after their destructors and before the leak check, which the
    // sanitizer registered when the process began.
    std::atexit([] {
        using namespace std::chrono_literals;
        const auto end = std::chrono::steady_clock::now() + 1s;
        while (threadCount() > 1 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
    });
#endif
}

}  // namespace ostrel::platform
