// SPDX-License-Identifier: GPL-3.0-or-later
// ostrel-replay: a site's first scan of a log file by the monitor's own scanner and line decoder
// (the same reader, line ends and column rules), into fresh tables in a temporary data folder
// (reverse DNS off, no action run); prints what the tables hold.
//
//   ostrel-replay --type w3c|iis|ncsa|proxy|firewall|isa [--date yyyy-mm-dd] [--include-query]
//                 [--crlf] [--domain NAME] [--home PAGE] [--keep | --data FOLDER] LOGFILE
//
// --crlf reads the file as a site with Unix line ends off does: only CR LF ends a line.
//   ostrel-replay --tables DATAFOLDER     prints the tables of a monitor's data folder, read-only
//
// --data keeps the tables in FOLDER (which must be empty or new) instead of a temporary folder.
#include "ReplayMonitor.h"
#include "TableDump.h"

#include <QCoreApplication>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

constexpr const char* TYPES[] = {"w3c", "iis", "ncsa", "proxy", "firewall", "isa"};

int usage(const std::string& problem)
{
    std::cerr << "ostrel-replay: " << problem << "\n"
              << "usage: ostrel-replay --type w3c|iis|ncsa|proxy|firewall|isa [--date yyyy-mm-dd] "
                 "[--include-query] [--crlf] [--domain NAME] [--home PAGE] [--keep | --data FOLDER] LOGFILE\n"
              << "       ostrel-replay --tables DATAFOLDER\n";
    return 2;
}

/// What a monitor's tables hold now; they may be in use by it.
int printTables(const std::filesystem::path& dataFolder)
{
    namespace tables = ostrel::core::VisitTables;
    // A wrong folder would otherwise print empty tables, as if the monitor had recorded nothing.
    std::error_code error;
    if (!std::filesystem::exists(dataFolder / (std::string(tables::Visitor.TableName) + ".DBF"), error)) {
        std::cerr << "ostrel-replay: no tables in " << dataFolder.string()
                  << " (a monitor's data folder, such as <program folder>/Data, holds Visitor.DBF)\n";
        return 1;
    }
    for (const auto* table :
        {&tables::Visitor, &tables::Visits, &tables::Pages, &tables::Downloads, &tables::Exceptions, &tables::DaySum}) {
        const auto lines = ostrel::tools::readTableRecords(dataFolder, *table);
        std::cout << "[" << table->TableName << "] " << lines.size() << "\n";
        for (const auto& line : lines)
            std::cout << line << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ostrel::tools::ReplaySite site;
    int type = -1;
    std::string dateText = "2024-03-09";
    std::string file;
    bool keep = false;
    std::string dataFolder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--tables" && i + 1 < argc) {
            return printTables(argv[i + 1]);
        } else if (arg == "--type") {
            const std::string name = value();
            for (int t = 0; t < 6; ++t)
                if (name == TYPES[t])
                    type = t;
        } else if (arg == "--date") {
            dateText = value();
        } else if (arg == "--include-query") {
            site.IncludeQuery = true;
        } else if (arg == "--crlf") {
            site.Unix = false;
        } else if (arg == "--domain") {
            site.Domain = value();
        } else if (arg == "--home") {
            site.HomePage = value();
        } else if (arg == "--keep") {
            keep = true;
        } else if (arg == "--data") {
            dataFolder = value();
        } else if (!arg.starts_with("--") && file.empty()) {
            file = arg;
        } else {
            return usage("unknown argument " + arg);
        }
    }
    if (type < 0)
        return usage("--type names no log format");
    if (file.empty())
        return usage("no log file");
    const auto day = ostrel::values::Date::parseIso(dateText + " 00:00:00");
    if (!day)
        return usage("--date is not yyyy-mm-dd");
    site.Type = int16_t(type);

    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-replay-XXXXXX").string();
    if (!dataFolder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dataFolder, ec);
        pattern = dataFolder;
        keep = true;
    } else if (!mkdtemp(pattern.data())) {
        std::cerr << "ostrel-replay: cannot make a temporary folder\n";
        return 1;
    }
    const std::filesystem::path folder = pattern;
    int result = 0;
    try {
        ostrel::tools::ReplayMonitor monitor(folder, *day, site);
        if (!monitor.scanFile(std::filesystem::absolute(file))) {
            std::cerr << "ostrel-replay: cannot read " << file << ": " << monitor.site().StatusText << "\n";
            result = 1;
        } else {
            monitor.finish();
            std::cout << monitor.dump();
        }
    } catch (const std::exception& e) {
        std::cerr << "ostrel-replay: " << e.what() << "\n";
        result = 1;
    }
    if (keep)
        std::cerr << "ostrel-replay: tables kept in " << folder.string() << "\n";
    else
        std::filesystem::remove_all(folder);
    return result;
}
