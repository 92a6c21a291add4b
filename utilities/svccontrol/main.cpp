// SPDX-License-Identifier: GPL-3.0-or-later
// otSVCControl: shows and steers the monitor running as a service, over its web-access port.
#include "SvcControlApp.h"

#include "uikit/GridPrinter.h"
#include "uikit/MessageBoxPrompter.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ostrel::uikit::MessageBoxPrompter prompter;
    ostrel::uikit::PrintDialogChooser printers(nullptr);
    ostrel::svccontrol::SvcControlApp wiring(ostrel::platform::Paths::fromEnvironment(), prompter, printers);
    return wiring.run();
}
