// SPDX-License-Identifier: GPL-3.0-or-later
// otDBCreate: rebuilds the visit tables from every log file of the sites with local logs.
#include "RebuildApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ostrel::rebuild::RebuildApp wiring(
        ostrel::platform::Paths::fromEnvironment(), std::vector<std::string>(argv + 1, argv + argc));
    return wiring.run();
}
