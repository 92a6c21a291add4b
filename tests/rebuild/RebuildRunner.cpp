// SPDX-License-Identifier: GPL-3.0-or-later
// rebuild_runner: a rebuild run without a window, for the tests that kill it midway.
//   rebuild_runner PROGRAMFOLDER LOGFOLDER TYPE
// Rebuilds PROGRAMFOLDER/Data from the logs of one site in LOGFOLDER; prints "reading" once the
// first lines are being read and, slowed down from then on, gives a killer time to strike.
#include "rebuild/RebuildRun.h"

#include "core/ErrorsLog.h"
#include "core/registry/RegistryStore.h"
#include "platform/Clock.h"

#include <QCoreApplication>

#include <chrono>
#include <iostream>
#include <thread>

using namespace ostrel;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const std::filesystem::path program = argv[1];
    const std::filesystem::path data = program / "Data";
    platform::SystemClock clock;
    core::GlobalSettings settings;
    settings.DDFPath = data.string() + "/";
    settings.PageExtensions = core::defaultPageExtensions();
    core::SiteTable sites;
    core::SiteRecord site;
    site.Name = "Replay";
    site.Type = int16_t(std::atoi(argv[3]));
    site.Folder = std::string(argv[2]) + "/";
    site.Mask = "*.log";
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
    core::RegistryStore store(program / "machine", program / "user");
    core::cRegistry registry(store);
    core::Branding branding;
    bool announced = false;
    rebuild::RebuildRun run(rebuild::RebuildParts{settings, sites, exTypes, countries, robots, log, errors, registry,
                                branding, clock, prompter, program, 0},
        rebuild::RebuildView{.fileBegins =
                                 [&](size_t, int64_t) {
                                     std::cout << "reading" << std::endl;
                                     announced = true;
                                 },
            .yield =
                [&] {
                    if (announced)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    return true;
                }});
    const auto outcome = run.RunScan(false);
    std::cout << "done " << int(outcome) << std::endl;
    return outcome == rebuild::RebuildRun::Outcome::Finished ? 0 : 1;
}
