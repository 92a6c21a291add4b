// SPDX-License-Identifier: GPL-3.0-or-later
// See DBusDaemon.h.
#include "DBusDaemon.h"

#include "tests/support/PeerProcess.h"

#include <sys/stat.h>

namespace ostrel::test {

namespace {

// Builds a bus configuration as text, starts dbus-daemon on it and takes the bus address from the
// daemon's first output line. The constructor does all of this and throws nothing of its own: a
// failure leaves the address empty and the reason in m_error, so a test checks address() before
// using the bus. runProgram is independent of the class and runs client programs against such a
// bus.
constexpr const char* HEAD = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
)";

// As Debian's system.conf: nothing is owned or called without a policy that says so.
constexpr const char* SYSTEM_DEFAULTS = R"(  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Properties"/>
  </policy>
)";

constexpr const char* SESSION_DEFAULTS = R"(  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
)";

}  // namespace

DBusDaemon::DBusDaemon(Kind kind, const std::vector<std::string>& policies)
{
    // Other users (the refused caller of a test) must reach the socket.
    ::chmod(m_dir.path().c_str(), 0755);
    std::string config = HEAD;
    config += kind == Kind::System ? "  <type>system</type>\n" : "  <type>session</type>\n";
    config += "  <listen>unix:path=" + (m_dir / "bus").string() + "</listen>\n";
    // EXTERNAL identifies a client by the user id of its socket connection, which is what the
    // policy rules for users are matched against.
    config += "  <auth>EXTERNAL</auth>\n";
    config += kind == Kind::System ? SYSTEM_DEFAULTS : SESSION_DEFAULTS;
    // The included files come after the defaults because a later rule overrides an earlier one;
    // placed before them, their permissions would be denied again.
    for (size_t i = 0; i < policies.size(); ++i) {
        const auto file = m_dir.write("policy-" + std::to_string(i) + ".conf", policies[i]);
        config += "  <include>" + file.string() + "</include>\n";
    }
    config += "</busconfig>\n";
    const auto configFile = m_dir.write("bus.conf", config);

    // --nofork keeps the daemon itself as the child of m_process, so the destructor can stop it.
    // --print-address makes it write the line that is read below.
    m_process.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + QString::fromStdString(configFile.string()), QStringLiteral("--nofork"),
            QStringLiteral("--print-address")});
    if (!m_process.waitForStarted(10'000)) {
        m_error = "dbus-daemon did not start: " + m_process.errorString().toStdString();
        return;
    }
    // A daemon that rejects its configuration exits without an address line, so its end also
    // finishes the wait; the empty address then leads to its error output.
    waitUntil(
        [&] { return m_process.canReadLine() || m_process.state() != QProcess::Running; }, std::chrono::seconds(10));
    m_address = m_process.readLine().trimmed().toStdString();
    if (m_address.empty())
        m_error = "dbus-daemon: " + m_process.readAllStandardError().toStdString();
}

DBusDaemon::~DBusDaemon()
{
    // Asks first and kills after five seconds. The last wait collects a killed daemon, so it is
    // gone before the members, its folder among them, are destroyed.
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

ProgramRun runProgram(const QString& program, const QStringList& arguments, int limitMs)
{
    QProcess process;
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForStarted(10'000)) {
        run.err = process.errorString().toStdString();
        return run;
    }
    // A program still running at the limit is killed, and what it wrote until then is still
    // returned.
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::milliseconds(limitMs));
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    // An exit code means something only after a normal exit, so a crashed or killed program gives
    // -1, the same as one that did not start.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

}  // namespace ostrel::test
