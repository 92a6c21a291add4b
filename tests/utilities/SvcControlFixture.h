// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor started as the service manager starts it (its notification socket and event log
// stood in for by the test), with its web access on a free port and two sites, one with three
// visitors now; and the folders the service controller reads beside it.
#pragma once

#include "utilities/svccontrol/SvcControlApp.h"

#include "WebAccessProgram.h"

#include "core/registry/RegSettings.h"
#include "platform/fakes/RecordingPrompter.h"
#include "tests/support/SyslogSink.h"
#include "uikit/GridPrinter.h"

#include <QCoreApplication>
#include <QPrinter>

#include <ctime>
#include <functional>

namespace ostrel::test {

struct NoPrinter final : uikit::PrinterChooser {
    bool choosePrinter(QPrinter&) override { return false; }
};

/// Runs the Qt loop until `done` holds or 30 s have passed.
inline bool runUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

/// An NCSA line of now in the local zone, from `address`.
inline std::string lineOfNow(const std::string& address, const std::string& page)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The log's month names are English whatever the locale (strftime's %b follows it).
    static const char* const MONTHS[] = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char day[8];
    char rest[48];
    std::strftime(day, sizeof day, "%d", &local);
    std::strftime(rest, sizeof rest, "%Y:%H:%M:%S %z", &local);
    return address + " - - [" + day + "/" + MONTHS[local.tm_mon] + "/" + rest + "] \"GET " + page +
        " HTTP/1.1\" 200 512 \"-\" \"Mozilla/5.0\"\n";
}

struct ServiceAndController {
    WebAccessProgram program;
    // The service manager's notification socket and the event log, stood in for by the test.
    SyslogSink notify{(program.folders.root / "notify").string()};
    SyslogSink eventLog{(program.folders.root / "eventlog").string()};
    platform::RecordingPrompter prompter;
    NoPrinter printers;
    platform::Paths paths{
        program.folders.home, program.folders.root / "machine", program.folders.root / "xdg" / "ostrel"};

    bool startMonitor()
    {
        const std::filesystem::path logs = program.folders.root / "logs";
        program.folders.root.write("logs/access.log",
            lineOfNow("192.0.2.10", "/index.html") + lineOfNow("2001:db8::7", "/index.html") +
                lineOfNow("192.0.2.11", "/about.html"));
        QProcessEnvironment serviceManager;
        serviceManager.insert("NOTIFY_SOCKET", QString::fromStdString(notify.path()));
        serviceManager.insert("OSTREL_SYSLOG_SOCKET", QString::fromStdString(eventLog.path()));
        return program.start("",
            "[Main]\nType=2\nUnix=True\nFolder=" + logs.string() +
                "/\nMask=access.log\nDomain=www.main.example\nFrequency=2\nPaused=False\n"
                "[Shop]\nType=2\nUnix=True\nFolder=/nonexistent/\nMask=access.log\nDomain=shop.example\n"
                "Frequency=60\nPaused=True\n",
            serviceManager);
    }

    /// The user's last host and port, as a earlier session would have kept them.
    void keep(const std::string& host, uint16_t port)
    {
        core::RegistryStore store(paths);
        core::cRegistry registry(store);
        core::SaveSetting(registry, "ostrel", "Settings", "SVCControlHost", host);
        core::SaveSetting(registry, "ostrel", "Settings", "SVCControlPort", std::to_string(port));
    }

    std::string serviceRunning()
    {
        core::RegistryStore store(paths);
        core::cRegistry registry(store);
        return core::GetRegSetting(
            registry, "Ostrel", "Settings", "ServiceRunning", values::Variant(std::string("(none)")))
            .toString();
    }
};

}  // namespace ostrel::test
