// SPDX-License-Identifier: GPL-3.0-or-later
// A second program that writes visits the way the monitor does, for the tests that read the
// tables while they are being written. Arguments: the data folder, the machine and user stores,
// the number of visits and the day (yyyymmdd). Prints "READY" after its first commit and "DONE"
// at the end; commits every few visits so a reader meets records of every age.
#include "MonitorWriter.h"

#include <cstdio>
#include <string>

using namespace ostrel;

int main(int argc, char** argv)
{
    if (argc != 6)
        return 2;
    const int visits = std::stoi(argv[4]);
    const std::string dayText = argv[5];
    const auto day = values::Date::fromParts(
        std::stoi(dayText.substr(0, 4)), std::stoi(dayText.substr(4, 2)), std::stoi(dayText.substr(6, 2)));
    test::MonitorWriter writer(argv[1], argv[2], argv[3], {"alpha", "alpha2", "beta"});
    if (!writer.open() || !day)
        return 1;
    for (int i = 0; i < visits; ++i) {
        test::FixtureVisit visit{.site = i % 3 == 2 ? "alpha2" : "alpha",
            .ip = "10.9." + std::to_string(i / 200) + "." + std::to_string(i % 200),
            .start = day->addSeconds(8 * 3600 + i * 7),
            .dns = "writer" + std::to_string(i) + ".example",
            .referrer = "http://ref.example/" + std::to_string(i),
            .pages = {{"/p" + std::to_string(i) + ".htm", 30}}};
        const int32_t number = writer.visit(visit);
        if (i % 4 == 1)
            writer.end(visit, number);
        if (i % 5 == 0) {
            writer.exception("alpha", 404, visit.start, values::Variant("/x" + std::to_string(i)), visit.ip, number);
        }
        if (i % 10 == 0) {
            writer.commit();
            if (i == 0) {
                std::puts("READY");
                std::fflush(stdout);
            }
        }
    }
    writer.commit();
    std::puts("DONE");
    std::fflush(stdout);
    return 0;
}
