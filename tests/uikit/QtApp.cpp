// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtApp.h"

#include <QApplication>

#include <cstdlib>

namespace ostrel::test {

void ensureQtApp()
{
    if (QApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "uikit_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives until the process ends
}

}  // namespace ostrel::test
