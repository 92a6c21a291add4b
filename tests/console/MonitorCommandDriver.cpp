// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor as ostrel20 runs it, with its main window on the offscreen platform, clicking the
// tools named on the command line once it is up and answering every message box with Yes, so a
// program test can watch what the commands do to the processes, files and logs.
//   monitor_command_driver [--service] TOOL...
// --service starts it as the service manager does (no arguments; NOTIFY_SOCKET must be set).
// Prints "window <name>\t<caption>" for each window shown, then "clicked", once the tools have run.
// The monitor's wiring first: the engine's headers name a member "slots", which Qt's keyword
// macro would otherwise swallow.
#include "console/monitor/MonitorApp.h"

#include "console/mainwindow/frmLog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

using namespace ostrel;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    console::MonitorApp::installSignalHandlers();
    int first = 1;
    const bool service = argc > 1 && std::strcmp(argv[1], "--service") == 0;
    if (service)
        ++first;
    const std::vector<std::string> tools(argv + first, argv + argc);
    console::MonitorApp monitor(platform::Paths::fromEnvironment(),
        service ? std::vector<std::string>{} : std::vector<std::string>{"USER"}, true);

    // The user's answer to every box the commands show.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            (yes ? yes : box->buttons().value(0))->click();
        }
    });
    answer.start(50);
    QTimer::singleShot(0, [&monitor, tools] {
        if (console::frmLog* window = monitor.window())
            for (const std::string& tool : tools)
                window->ActiveBar_ToolClick(tool);
        // The windows the clicks opened, then the line the test waits for.
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (shown->isVisible())
                std::cout << "window " << shown->objectName().toStdString() << '\t'
                          << shown->windowTitle().toStdString() << '\n';
        std::cout << "clicked" << std::endl;
    });
    return monitor.run();
}
