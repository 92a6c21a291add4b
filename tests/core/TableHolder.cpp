// SPDX-License-Identifier: GPL-3.0-or-later
// A second program for the tests: opens one table of a data folder with the given open mode,
// writes "held" (or "failed <status>") to standard output, and keeps the table until its
// standard input closes. Lets a test meet a table held by another process, as the monitor does
// when the rebuild utility or the viewer has it.
//   table_holder <data folder> <table name> <open mode 0|1|2>
#include "tablestore/TBDBF.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: table_holder <data folder> <table> <open mode>\n");
        return 2;
    }
    ostrel::tablestore::TBDBF table;
    if (table.Init() == 0) {
        std::printf("failed engine\n");
        return 1;
    }
    table.setDDFPath(argv[1]);
    table.setTableName(argv[2]);
    table.setOpenMode(ostrel::tablestore::TBOpenMode(std::atoi(argv[3])));
    const int32_t status = table.OpenRecordSet();
    if (status != 0) {
        std::printf("failed %d\n", int(status));
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {}
    table.CloseRecordSet();
    table.Shutdown();
    return 0;
}
