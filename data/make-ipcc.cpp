// SPDX-License-Identifier: GPL-3.0-or-later
// make-ipcc: builds the supplied country range table IPCC from the IPv4 ranges of Debian's
// tor-geoipdb. Run at build time; prints what it skipped and how many records it wrote.
//   make-ipcc [GEOIP_FILE] DATA_FOLDER
#include "data/IpccBuilder.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make-ipcc [geoip file] <data folder>\n");
        return 2;
    }
    const std::string source = argc == 3 ? argv[1] : "/usr/share/tor/geoip";
    const std::string folder = argv[argc - 1];
    std::ifstream in(source);
    if (!in) {
        std::fprintf(stderr, "make-ipcc: cannot read %s\n", source.c_str());
        return 1;
    }
    ostrel::data::GeoipParse parsed = ostrel::data::parseGeoip(in);
    for (const std::string& line : parsed.rejected)
        std::fprintf(stderr, "make-ipcc: %s: not a range, skipped: %s\n", source.c_str(), line.c_str());
    std::vector<std::string> dropped;
    const auto records = ostrel::data::ipccRecords(std::move(parsed.ranges), dropped);
    for (const std::string& range : dropped)
        std::fprintf(
            stderr, "make-ipcc: %s: range overlaps the one before, skipped: %s\n", source.c_str(), range.c_str());
    const auto written = ostrel::data::writeIpcc(folder, records);
    if (!written) {
        std::fprintf(stderr, "make-ipcc: %s\n", written.error().message.c_str());
        return 1;
    }
    std::printf("make-ipcc: %zu records written to %s\n", *written, folder.c_str());
    return 0;
}
