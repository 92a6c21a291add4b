// SPDX-License-Identifier: GPL-3.0-or-later
// first_scan_bench: the first scan of a day's log into fresh tables, by the monitor's own scanner
// wired as the monitor wires it without a window (reverse DNS off, no notification, the open
// visits ended at the end as the idle sweep does), timed as a whole process by bench/first-scan
// against GoAccess and Webalizer reading the same file. Prints how many records each table got,
// so a run that decoded nothing shows.
//
//   first_scan_bench --type w3c|ncsa [--date yyyy-mm-dd] [--data FOLDER] [--live] [--dbus ADDRESS] LOGFILE
//
// --data keeps the tables in FOLDER (new or empty), so two builds' tables can be compared with
// ostrel-replay --tables. --live reads the day as live hits, so each raises its visitor events.
// --dbus puts the monitor's D-Bus objects on the bus at ADDRESS and scans once a client has read
// the connector, so every event becomes a signal. Prints the scan's own seconds ("scan_seconds=").
#include "ReplayMonitor.h"

#include "webaccess/interface/InterfaceBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

int usage(const std::string& problem)
{
    std::cerr << "first_scan_bench: " << problem << "\n"
              << "usage: first_scan_bench --type w3c|ncsa [--date yyyy-mm-dd] [--data FOLDER] LOGFILE\n";
    return 2;
}

/// The D-Bus objects on the bus at `address`, once a client has read the connector (30 s at most).
bool onTheBus(ostrel::webaccess::InterfaceBus& interfaceBus, const std::string& address)
{
    const QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(address), "bench");
    if (!interfaceBus.start(connection, ostrel::webaccess::InterfaceBus::Bus::Session)) {
        std::cerr << "first_scan_bench: no bus at " << address << "\n";
        return false;
    }
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (interfaceBus.eventsOn())
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!interfaceBus.eventsOn())
        std::cerr << "first_scan_bench: no client read the connector\n";
    return interfaceBus.eventsOn();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ostrel::tools::ReplaySite site;
    std::string type;
    std::string dateText = "2024-03-09";
    std::string file;
    std::string keep;
    std::string bus;
    bool live = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--live")
            live = true;
        else if (arg == "--dbus" && i + 1 < argc)
            bus = argv[++i];
        else if (arg == "--type" && i + 1 < argc)
            type = argv[++i];
        else if (arg == "--date" && i + 1 < argc)
            dateText = argv[++i];
        else if (arg == "--data" && i + 1 < argc)
            keep = argv[++i];
        else if (!arg.starts_with("--") && file.empty())
            file = arg;
        else
            return usage("unknown argument " + arg);
    }
    if (type == "w3c")
        site.Type = 0;
    else if (type == "ncsa")
        site.Type = 2;
    else
        return usage("--type names no log format");
    const auto day = ostrel::values::Date::parseIso(dateText + " 00:00:00");
    if (file.empty() || !day)
        return usage("no log file, or --date is not yyyy-mm-dd");

    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-first-scan-XXXXXX").string();
    std::error_code error;
    if (!keep.empty()) {
        std::filesystem::create_directories(keep, error);
        pattern = keep;
    } else if (!mkdtemp(pattern.data())) {
        std::cerr << "first_scan_bench: cannot make a temporary folder\n";
        return 1;
    }
    const std::filesystem::path folder = pattern;
    int result = 0;
    try {
        ostrel::tools::ReplayMonitor monitor(folder, *day, site);
        // A new site's first scan: its hits become live only after it.
        monitor.site().LiveHits = live;
        ostrel::webaccess::Interface shared(monitor.sites());
        ostrel::webaccess::InterfaceBus interfaceBus(shared, monitor.events(), monitor.programLog());
        if (!bus.empty() && !onTheBus(interfaceBus, bus))
            return 1;
        QElapsedTimer clock;
        clock.start();
        const bool scanned = monitor.scanFile(std::filesystem::absolute(file));
        if (scanned)
            monitor.finish();
        std::cout << "scan_seconds=" << double(clock.nsecsElapsed()) / 1e9 << "\n";
        if (!scanned) {
            std::cerr << "first_scan_bench: cannot scan " << file << ": " << monitor.site().StatusText << "\n";
            result = 1;
        } else {
            auto& db = monitor.database();
            std::cout << "Visitor=" << db.TBVIS.TotalRecords() << " Visits=" << db.TBVISITS.TotalRecords()
                      << " Pages=" << db.TBPG.TotalRecords() << " Downloads=" << db.TBDL.TotalRecords()
                      << " Exceptions=" << db.TBEXP.TotalRecords() << " Referrers=" << db.TBREF.TotalRecords() << "\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "first_scan_bench: " << e.what() << "\n";
        result = 1;
    }
    if (keep.empty())
        std::filesystem::remove_all(folder);
    return result;
}
