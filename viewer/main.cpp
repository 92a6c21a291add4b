// SPDX-License-Identifier: GPL-3.0-or-later
// OTView, the statistics viewer: start-up, then the start page until the user closes it. The
// optional argument is the program folder (the whole command line, as the monitor passes it).
#include "viewer/program/ViewerProgram.h"
#include "viewer/program/ViewerWindows.h"

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/PosixProcessLauncher.h"
#include "platform/XdgUrlOpener.h"
#include "uikit/MessageBoxPrompter.h"

#include <QApplication>

#include <string>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName("OTView");

    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }

    const ostrel::platform::Paths paths = ostrel::platform::Paths::fromEnvironment();
    ostrel::platform::SystemClock clock;
    ostrel::uikit::MessageBoxPrompter prompter;
    ostrel::platform::PosixProcessLauncher launcher;
    ostrel::platform::XdgUrlOpener opener(launcher);
    ostrel::viewer::ViewerProgram program(paths, clock, prompter, opener);
    if (!program.Main(commandLine))
        return 0;

    ostrel::viewer::ViewerWindows windows(program);
    QObject::connect(&windows, &ostrel::viewer::ViewerWindows::finished, &app, &QApplication::quit);
    windows.showStartPage();
    return app.exec();
}
