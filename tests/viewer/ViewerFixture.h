// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up of the viewer tests: a program folder with its data folder, the registry and
// user stores, a sites file, a fixed clock and recording seams; the monitor's database layer
// writes the fixture days (MonitorWriter), and the viewer starts over them as a user would.
#pragma once

#include "MonitorWriter.h"

#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingPrompter.h"
#include "platform/fakes/RecordingUrlOpener.h"
#include "tests/support/TempDir.h"
#include "viewer/daylists/DayLists.h"
#include "viewer/program/ViewerProgram.h"
#include "viewer/program/ViewerWindows.h"
#include "viewer/program/frmSelect.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ostrel::test {

/// The fixture day: Saturday 9 March 2024.
inline values::Date fixtureDay() { return *values::Date::fromParts(2024, 3, 9); }
inline values::Date at(int hour, int minute, int second = 0)
{
    return fixtureDay().addSeconds(hour * 3600 + minute * 60 + second);
}

/// Two sites whose names share a prefix (their records lie next to each other in the tables),
/// and a third; "alpha" has two alert rules, the second coloured red.
inline constexpr const char* SITES_INI =
    "[alpha]\r\nDomain=alpha.example\r\n\r\nAlert=Everyone\r\nAlertNo=1\r\n\r\n"
    "Alert=Bad hosts\r\nAlertNo=2\r\nAlertColor=255\r\n\r\n"
    "[alpha2]\r\nDomain=alpha2.example\r\n\r\n[beta]\r\nDomain=beta.example\r\n\r\n";

/// A viewer's folders and seams: the program folder with its data folder, the registry and user
/// stores, a fixed clock and recording seams.
struct ViewerInstall {
    explicit ViewerInstall(values::Date now = at(12, 0)) : clock(now) {}

    std::filesystem::path dataFolder() const { return program.path() / "Data"; }
    platform::Paths paths() const { return {program.path(), machine.path(), user.path()}; }

    /// The monitor's database layer over the data folder, with the three sites.
    std::unique_ptr<MonitorWriter> monitor()
    {
        std::filesystem::create_directories(dataFolder());
        return std::make_unique<MonitorWriter>(
            dataFolder(), machine.path(), user.path(), std::vector<std::string>{"alpha", "alpha2", "beta"});
    }
    /// A data folder with every table, as after the monitor's first day, and the sites file.
    void prepareInstall()
    {
        program.write("OSTREL.INI", SITES_INI);
        monitor();
        writeIpcc(dataFolder(), {{"010000000000", "GB"}});
    }
    /// The viewer over the folders, not yet started.
    std::unique_ptr<viewer::ViewerProgram> makeViewer()
    {
        return std::make_unique<viewer::ViewerProgram>(paths(), clock, prompter, opener);
    }
    std::string log() const { return TempDir::read(dataFolder() / "QVM.LOG"); }

    TempDir program;
    TempDir machine;
    TempDir user;
    platform::FakeClock clock;
    platform::RecordingPrompter prompter;
    platform::RecordingUrlOpener opener;
};

class ViewerTest : public ::testing::Test, public ViewerInstall {
protected:
    /// Starts the viewer; the test fails when start-up does not open the tables.
    std::unique_ptr<viewer::ViewerProgram> startViewer()
    {
        auto viewer = makeViewer();
        EXPECT_TRUE(viewer->Main("")) << log();
        return viewer;
    }
    /// The day-lists model of a started viewer for the site (1-based).
    std::unique_ptr<viewer::DayLists> dayLists(viewer::ViewerProgram& viewer, int32_t site = 1)
    {
        viewer.state().SelectedSite = site;
        return std::make_unique<viewer::DayLists>(viewer::DayListsContext{
            viewer.state(), *viewer.database(), viewer.reporter(), viewer.registry(), viewer.clock()});
    }
};

/// Presses the start page's Start button.
inline void pressStart(viewer::ViewerWindows& windows)
{
    for (QPushButton* button : windows.startPage()->findChildren<QPushButton*>()) {
        if (button->text() == "Start >")
            button->click();
    }
}

/// The texts of a grid's data rows, one string per row with "|" between the cells.
std::vector<std::string> rowsOf(const core::Grid& grid);

}  // namespace ostrel::test
