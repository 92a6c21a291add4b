// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a process built for the leak checker (ASan's LeakSanitizer): Qt ends its own threads
// (the D-Bus connection manager, the host look-up pool) in its static destructors, and
// QThread::wait() returns before such a thread has let go of its thread data and the events still
// posted to it; a leak check in that moment reports them as lost. Nothing here in other builds.
#pragma once

namespace ostrel::platform {

/**
 * Call first thing in main, before Qt starts a thread: at exit, after every static destructor,
 * the process waits (at most a second) until it has no thread but its own, so the leak check that
 * follows sees Qt's threads gone. Does nothing unless built with AddressSanitizer.
 */
void awaitOtherThreadsAtExit();

}  // namespace ostrel::platform
