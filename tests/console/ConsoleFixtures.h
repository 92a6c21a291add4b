// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor's state as the main window shows it, with fixture sites, visitors, alerts, spiders
// and exceptions, for the window's tests, its screenshot program and its benchmark.
#pragma once

#include "console/mainwindow/CaptionsRelay.h"
#include "console/mainwindow/MainCommands.h"
#include "console/mainwindow/frmLog.h"
#include "engine/fakes/RecordingGridSeams.h"
#include "platform/fakes/RecordingProcessLauncher.h"
#include "platform/fakes/RecordingUrlOpener.h"
#include "uikit/ImageList.h"

#include <filesystem>
#include <memory>
#include <string>

namespace ostrel::test {

/// Sites 1 "www.example.com" (two alert rules), 2 "shop.example.org" (fetched over FTP, paused,
/// one rule), 3 removed, 4 "proxy.example.net" (an ISA Server log in several folders).
void addConsoleSites(core::SiteTable& sites);
/// Four exception types: 110, 130, 161, 180.
void addConsoleExTypes(std::vector<core::ExType>& exTypes);
/// Alert, spider and exception rows of sites 1 and 2 (and one exception of no site), as the
/// engine adds them.
void addConsoleRows(core::MainGrids& grids);
/// One row of each kind, by its site.
void addAlertRow(core::Grid& grid, int32_t site, const std::string& siteName, int rule, const std::string& referrer);
void addSpiderRow(core::Grid& grid, int32_t site, const std::string& siteName, const std::string& referrer);
void addExceptionRow(core::Grid& grid, int32_t site, const std::string& siteName, int number);

/// Notes each start in a list of steps, then hands it to the recording launcher.
class StepLauncher final : public platform::ProcessLauncher {
public:
    StepLauncher(platform::RecordingProcessLauncher& inner, std::vector<std::string>& steps)
        : m_inner(inner), m_steps(steps)
    {}
    values::Result<int> start(const platform::LaunchRequest& request) override
    {
        m_steps.push_back("start " + std::filesystem::path(request.program).filename().string());
        return m_inner.start(request);
    }

private:
    platform::RecordingProcessLauncher& m_inner;
    std::vector<std::string>& m_steps;
};

/**
 * The engine's state with fixture data and a main window over it, its commands working on
 * recording fakes (prompts, program starts, opened addresses, the sites file's writes). The
 * window is made by makeWindow, after a test has set up the state it needs.
 */
struct ConsoleFixture {
    explicit ConsoleFixture(std::filesystem::path appFolder, std::string appTitle = "Ostrel");
    /// Opens the fixture visitors and adds the rows of the other grids.
    void fillGrids();
    console::frmLog& makeWindow();

    std::filesystem::path appFolder;
    std::string appTitle;
    engine::RecordingGridSeams seams;
    console::CaptionsRelay relay;
    engine::LiveGrids live;
    uikit::ImageList images;
    platform::RecordingProcessLauncher launcher;
    platform::RecordingUrlOpener opener;
    /// What the commands did, in order: "write sites" for each write of the sites file, "start
    /// <program>" for each start, "unload" when the window closed without asking.
    std::vector<std::string> steps;
    StepLauncher stepLauncher{launcher, steps};
    /// The companions are looked for here.
    std::vector<std::filesystem::path> companionFolders;
    /// When set, writing the sites file fails with it.
    std::optional<values::Error> sitesWriteError;
    std::unique_ptr<console::frmLog> window;
    std::unique_ptr<console::MainCommands> commands;
};

}  // namespace ostrel::test
