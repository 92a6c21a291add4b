// SPDX-License-Identifier: GPL-3.0-or-later
// rebuild_bench: otDBCreate's run over one log file, without its window, into fresh tables (reverse
// DNS off), timed as a whole process by bench/first-scan beside the monitor's first scan of the
// same day. Prints how many records the run counted, so a run that decoded nothing shows.
//
//   rebuild_bench --type w3c|ncsa LOGFILE
#include "rebuild/RebuildRun.h"

#include "core/ErrorsLog.h"
#include "core/registry/RegistryStore.h"
#include "platform/Clock.h"

#include <QCoreApplication>

#include <cstdlib>
#include <iostream>

using namespace ostrel;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4 || std::string(argv[1]) != "--type") {
        std::cerr << "usage: rebuild_bench --type w3c|ncsa LOGFILE\n";
        return 2;
    }
    const int16_t type = std::string(argv[2]) == "ncsa" ? 2 : 0;
    char pattern[] = "/tmp/rebuild-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const std::filesystem::path home = pattern;
    const std::filesystem::path data = home / "Data";
    const std::filesystem::path logs = home / "logs";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(logs);
    const std::filesystem::path day = std::filesystem::absolute(argv[3]);
    std::filesystem::create_symlink(day, logs / "day.log");

    platform::SystemClock clock;
    core::GlobalSettings settings;
    settings.DDFPath = data.string() + "/";
    settings.PageExtensions = core::defaultPageExtensions();
    core::SiteTable sites;
    core::SiteRecord site;
    site.Name = "Replay";
    site.Type = type;
    site.Folder = logs.string() + "/";
    site.Mask = "*.log";
    site.Domain = "www.shop.example";
    site.HomePage = "default.htm";
    site.Unix = true;
    sites.Sites.push_back(site);
    std::vector<core::ExType> exTypes;
    core::AddDefaultExTypes(exTypes);
    std::vector<core::CountryEntry> countries;
    engine::RobotsCache robots;
    core::ProgramLog log(data, clock);
    platform::HeadlessPrompter prompter;
    core::ErrorsLog errors(data, clock, prompter, "", "Ostrel");
    errors.setShowBox(false);
    core::RegistryStore store(home / "machine", home / "user");
    core::cRegistry registry(store);
    core::Branding branding;
    rebuild::RebuildRun run(rebuild::RebuildParts{settings, sites, exTypes, countries, robots, log, errors, registry,
                                branding, clock, prompter, home, 0},
        rebuild::RebuildView{});
    const auto outcome = run.RunScan(false);
    const auto& s = run.statistics();
    std::cout << "lines=" << s.LinesRead << " visits=" << s.VisitsAdded << " pages=" << s.PagesAdded
              << " exceptions=" << s.ExceptionsAdded << " refused=" << s.RefusedInserts << "\n";
    std::filesystem::remove_all(home);
    return outcome == rebuild::RebuildRun::Outcome::Finished ? 0 : 1;
}
