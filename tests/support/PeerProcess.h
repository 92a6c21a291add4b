// SPDX-License-Identifier: GPL-3.0-or-later
// Loopback peers for tests that use Qt: a Python server from tests/servers/ started on a free
// port (it prints "PORT <n>" once listening) and stopped with the test, plus helpers that let the
// event loop run while a test waits for something to happen.
#pragma once

#include <QProcess>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace ostrel::test {

class PeerProcess {
public:
    /// Starts /usr/bin/python3 with tests/servers/<script> and `arguments`; port() is 0 when the
    /// peer did not report a port in time (its stderr is then in error()).
    PeerProcess(const std::string& script, const QStringList& arguments);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    uint16_t port() const { return m_port; }
    std::string error() const { return m_error; }

private:
    QProcess m_process;
    uint16_t m_port = 0;
    std::string m_error;
};

/// Runs the event loop until `done` is true or `limit` passes; returns `done()`.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));
/// Runs the event loop for `span`.
void runLoopFor(std::chrono::milliseconds span);
/// Starts a single-shot timer of `interval` and runs the loop until it fires; the milliseconds
/// from start to firing (-1 when it did not fire within 5 s). Close to `interval` unless something
/// blocked the loop.
int64_t singleShotDelay(std::chrono::milliseconds interval);
/// A loopback TCP port that nothing listens on (bound, then released).
uint16_t unusedTcpPort();

}  // namespace ostrel::test
