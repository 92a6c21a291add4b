// SPDX-License-Identifier: GPL-3.0-or-later
// DBusDaemon: a private message bus for a test, dbus-daemon in the foreground on a socket in a
// folder of its own, stopped with the test. A session-like bus lets everyone do everything; a
// system-like bus has the system bus's default rules (no one owns a name or calls a method
// unless a policy allows it) plus the policy files given.
#pragma once

#include "tests/support/TempDir.h"

#include <QProcess>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::test {

class DBusDaemon {
public:
    enum class Kind { Session, System };

    /// `policies`: texts of policy files included in a system-like bus.
    explicit DBusDaemon(Kind kind, const std::vector<std::string>& policies = {});
    ~DBusDaemon();
    DBusDaemon(const DBusDaemon&) = delete;
    DBusDaemon& operator=(const DBusDaemon&) = delete;

    /// "unix:path=...", empty when the daemon did not start (error() says why).
    const std::string& address() const { return m_address; }
    const std::string& error() const { return m_error; }
    QString qAddress() const { return QString::fromStdString(m_address); }

private:
    TempDir m_dir;
    QProcess m_process;
    std::string m_address;
    std::string m_error;
};

/// A program run to its end while the event loop runs (an in-process bus peer keeps answering).
struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};
ProgramRun runProgram(const QString& program, const QStringList& arguments, int limitMs = 15000);

}  // namespace ostrel::test
