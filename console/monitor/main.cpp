// SPDX-License-Identifier: GPL-3.0-or-later
// ostrel20: the visitor monitor. Runs with its main window on a screen, or headless (no display,
// or QT_QPA_PLATFORM=offscreen) with the same scanning, tables and logs.
#include "MonitorApp.h"

#include "platform/ThreadsAtExit.h"

#include <QApplication>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

bool hasDisplay()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

/// Keeps freed heap memory for the next page instead of giving it back to the kernel at once.
/// Every web reply builds and frees a page of up to a few MiB; with glibc's defaults each one
/// is mmapped or trimmed away and touched afresh, and those page faults cost more than building
/// the page (several times more in a virtual machine).
void keepHeapForPages()
{
    // Pages below 32 MiB (glibc's largest threshold) come from the heap, not from mmap.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // Up to 64 MiB free at the top of the heap stays mapped; the heap grows 16 MiB at a time.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
}

bool headlessPlatform(const char* platform)
{
    return platform && (std::strncmp(platform, "offscreen", 9) == 0 || std::strncmp(platform, "minimal", 7) == 0);
}

}  // namespace

int main(int argc, char** argv)
{
    ostrel::platform::awaitOtherThreadsAtExit();
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::cout << "Usage: ostrel20 [ARGUMENT...]\n"
                         "Follows the access logs of the sites in OSTREL.INI and records their visitors.\n\n"
                         "  --help     show this text and end\n"
                         "  --version  show the version and end\n\n"
                         "Folders: OSTREL_HOME (program folder, settings and sites), OSTREL_MACHINE_STORE\n"
                         "(machine settings, default /var/lib/ostrel), XDG_CONFIG_HOME (per-user settings).\n"
                         "Without a display, or with QT_QPA_PLATFORM=offscreen, it runs without a window.\n"
                         "SIGTERM or Ctrl-C ends it through the normal shut-down, SIGUSR1 pauses and\n"
                         "SIGUSR2 continues it; QVM.LOG in the data folder records the run. Started by\n"
                         "systemd without arguments it runs as a service (see dist/ostrel20.service).\n";
            return 0;
        }
        if (argument == "--version") {
            std::cout << "ostrel20 "
                      << ostrel::console::versionText(OSTREL_VERSION_MAJOR, OSTREL_VERSION_MINOR, OSTREL_VERSION_PATCH)
                      << '\n';
            return 0;
        }
    }
    if (!hasDisplay() && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const bool windowed = !headlessPlatform(std::getenv("QT_QPA_PLATFORM"));

    keepHeapForPages();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ostrel::console::MonitorApp::installSignalHandlers();
    ostrel::console::MonitorApp monitor(
        ostrel::platform::Paths::fromEnvironment(), std::vector<std::string>(argv + 1, argv + argc), windowed);
    return monitor.run();
}
