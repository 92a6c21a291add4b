// SPDX-License-Identifier: GPL-3.0-or-later
// rebuild_bench: otDBCreate's run over one log file, without its window, into fresh tables (reverse
// DNS off), timed as a whole process by bench/first-scan beside the monitor's first scan of the
// same day. Prints how many records the run counted, so a run that decoded nothing shows.
//
//   rebuild_bench --type w3c|ncsa LOGFILE
#include "tests/rebuild/RebuildInputs.h"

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
    const std::filesystem::path logs = home / "logs";
    std::filesystem::create_directories(logs);
    std::filesystem::create_symlink(std::filesystem::absolute(argv[3]), logs / "day.log");

    platform::SystemClock clock;
    platform::HeadlessPrompter prompter;
    test::RebuildInputs inputs(home, clock, prompter);
    inputs.addSite(type, logs.string() + "/");
    rebuild::RebuildRun run(inputs.parts(), rebuild::RebuildView{});
    const auto outcome = run.RunScan(false);
    const auto& s = run.statistics();
    std::cout << "lines=" << s.LinesRead << " visits=" << s.VisitsAdded << " pages=" << s.PagesAdded
              << " exceptions=" << s.ExceptionsAdded << " refused=" << s.RefusedInserts << "\n";
    std::filesystem::remove_all(home);
    return outcome == rebuild::RebuildRun::Outcome::Finished ? 0 : 1;
}
