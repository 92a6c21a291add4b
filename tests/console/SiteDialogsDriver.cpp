// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor as ostrel20 runs it without a window (one line per scan on standard output), with
// the site dialogs' models driven by lines on standard input, as a user at the window would:
//   add NAME DOMAIN FOLDER   the new-site wizard creates the site; then it is started
//   folder SITE FOLDER       site properties: the site's log folder changed, OK
//   quit                     the monitor's normal shut-down
// Prints "added N", "saved" or "refused" for each line, so a program test can follow what the
// dialogs did to the running monitor through its scans, files and logs.
#include "console/monitor/MonitorApp.h"

#include "dialogs/NewSiteWizard.h"
#include "dialogs/SiteProperties.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace ostrel;

namespace {

/// No FTP site is added here.
class NoFtp final : public dialogs::FtpProbe {
public:
    bool run(const dialogs::FtpProbeRequest&, const dialogs::FtpProbeEvents&) override { return false; }
};

void command(console::MonitorApp& monitor, const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    dialogs::DialogParts& parts = monitor.dialogParts();
    if (word == "add") {
        std::string name, domain, folder;
        in >> name >> domain >> folder;
        NoFtp ftp;
        dialogs::NewSiteWizard wizard(parts, ftp);
        wizard.Load();
        wizard.controls().txtName = name;
        wizard.controls().txtDomain = domain;
        wizard.optTypeClick(2);
        wizard.controls().txtMask = "*.log";
        wizard.controls().txtLoc = folder;
        for (int page = 1; page <= 8 && !wizard.closed(); ++page)
            wizard.btnNext();
        if (!wizard.closed()) {
            std::cout << "refused" << std::endl;
            return;
        }
        // "Start Monitoring" on the new site.
        parts.sites.site(parts.sites.SiteCount()).Paused = false;
        std::cout << "added " << parts.sites.SiteCount() << std::endl;
    } else if (word == "folder") {
        int32_t site = 0;
        std::string folder;
        in >> site >> folder;
        dialogs::SiteProperties dialog(parts, site);
        dialog.Load();
        dialog.controls().txtLog = folder;
        std::cout << (dialog.btnOK() == dialogs::SiteProperties::Outcome::Saved ? "saved" : "refused") << std::endl;
    } else if (word == "quit") {
        ::raise(SIGTERM);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    console::MonitorApp::installSignalHandlers();
    console::MonitorApp monitor(platform::Paths::fromEnvironment(), {"USER"}, false);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, size_t(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            command(monitor, line);
        }
    });
    return monitor.run();
}
