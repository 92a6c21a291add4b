// SPDX-License-Identifier: GPL-3.0-or-later
// rebuild_runner: a rebuild run without a window, for the tests that kill it midway.
//   rebuild_runner PROGRAMFOLDER LOGFOLDER TYPE
// Rebuilds PROGRAMFOLDER/Data from the logs of one site in LOGFOLDER; prints "reading" once the
// first lines are being read and, slowed down from then on, gives a killer time to strike.
#include "RebuildInputs.h"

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
    platform::SystemClock clock;
    platform::HeadlessPrompter prompter;
    test::RebuildInputs inputs(argv[1], clock, prompter);
    inputs.addSite(int16_t(std::atoi(argv[3])), std::string(argv[2]) + "/");
    bool announced = false;
    rebuild::RebuildRun run(inputs.parts(),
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
