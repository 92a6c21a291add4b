// SPDX-License-Identifier: GPL-3.0-or-later
// otSiteImport: adds the sites of the local web servers to the monitor's sites file.
#include "SiteImportApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ostrel::siteimport::SiteImportApp wiring(ostrel::platform::Paths::fromEnvironment());
    return wiring.run();
}
