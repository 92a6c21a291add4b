// SPDX-License-Identifier: GPL-3.0-or-later
// OTArchive: moves old log files of the monitored sites into ARCHIVE.ZIP in their folders.
#include "ArchiveApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ostrel::archive::ArchiveApp wiring(
        ostrel::platform::Paths::fromEnvironment(), std::vector<std::string>(argv + 1, argv + argc));
    return wiring.run();
}
