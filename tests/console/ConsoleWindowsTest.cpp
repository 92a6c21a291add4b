// SPDX-License-Identifier: GPL-3.0-or-later
// The tray summary and about windows (offscreen), and the event-log entry the console writes.
#include "ConsoleFixtures.h"

#include "console/mainwindow/TraySummary.h"
#include "console/mainwindow/frmAbout.h"
#include "console/mainwindow/frmTraySummary.h"
#include "core/ConsoleEvents.h"
#include "core/registry/RegSettings.h"
#include "core/registry/RegistryStore.h"
#include "platform/SyslogEventLog.h"
#include "platform/fakes/RecordingProcessLauncher.h"
#include "tests/support/SyslogSink.h"
#include "tests/support/TempDir.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ostrel;

namespace {

// Checks the small windows around the main one by the texts they show and the settings they leave
// behind. Summary lines are first tested as plain text and grid rows, then in a real window whose
// position goes through a registry kept in a temporary folder. The about window is tested the same
// way, texts first, with a recording launcher in place of a real program start. The last test
// sends log entries to a local syslog socket and to the program log.
core::SiteRecord site(const char* name, bool paused, int32_t total, int32_t now, int32_t today)
{
    core::SiteRecord s;
    s.Name = name;
    s.Paused = paused;
    s.TotalVisitors = total;
    s.CurrentVisitors = now;
    s.DayVisitors = today;
    return s;
}

struct Registry {
    explicit Registry(const std::filesystem::path& root)
        : store(platform::Paths{root / "home", root / "machine", root / "user"}), registry(store)
    {}
    // Declared before registry, which is built on it; the other order would hand over a store not
    // yet constructed.
    core::RegistryStore store;
    core::cRegistry registry;
};

}  // namespace

TEST(TraySummary, OneLinePerSiteWithPausedMarkNowAndToday)
{
    // The total decides between "None" and the counts, and today's part is dropped when it is
    // zero. A site with total 4 but nobody now or today therefore reads "Now 0", while one with
    // total 0 reads "None".
    EXPECT_EQ(console::traySummaryText(site("Main site", false, 20, 3, 12)), "Main site Now 3 Today 12");
    EXPECT_EQ(console::traySummaryText(site("Shop", true, 5, 0, 5)), "Shop(p) Now 0 Today 5");
    EXPECT_EQ(console::traySummaryText(site("Archive", false, 0, 0, 0)), "Archive None");
    EXPECT_EQ(console::traySummaryText(site("Old", false, 4, 0, 0)), "Old Now 0") << "no visitor today";

    core::SiteTable sites;
    core::Grid grid;
    console::fillTraySummary(grid, sites);
    EXPECT_EQ(grid.rowCount(), 0) << "no sites, no rows";
    // The middle site is marked deleted below, so row 1 must show the third site: row indexes do
    // not match site numbers here.
    sites.Sites = {site("a", false, 1, 1, 1), site("gone", false, 1, 1, 1), site("b", true, 0, 0, 0)};
    sites.Sites[1].Deleted = true;
    console::fillTraySummary(grid, sites);
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.text(0, 0), "a Now 1 Today 1");
    EXPECT_EQ(grid.text(1, 0), "b(p) None");
}

TEST(frmTraySummary, KeepsItsPlacePerUserAndItsCloseTurnsItOff)
{
    test::TempDir dir;
    Registry reg(dir.path());
    core::SiteTable sites;
    sites.Sites = {site("www.example.com", false, 9, 2, 9)};
    core::MainWindowState state;
    state.TraySummaryShown = true;
    const uikit::ImageList images = uikit::ImageList::builtIn();
    // Positions are stored in twips, 15 to a pixel: 1500 / 15 = 100 across and 3000 / 15 = 200
    // down.
    core::SaveSetting(reg.registry, state.UserSettingsName, "TraySummary", "Left", "1500");
    core::SaveSetting(reg.registry, state.UserSettingsName, "TraySummary", "Top", "3000");
    {
        console::frmTraySummary summary({sites, state, reg.registry, images, dir.path()});
        summary.show();
        EXPECT_EQ(summary.pos(), QPoint(100, 200));
        EXPECT_EQ(summary.grid().text(0, 0), "www.example.com Now 2 Today 9");
        // The window reads the same site table the test changes, but its text follows only once
        // Update is called.
        sites.site(1).CurrentVisitors = 3;
        summary.Update();
        EXPECT_EQ(summary.grid().text(0, 0), "www.example.com Now 3 Today 9");
        summary.move(60, 90);

        // In service mode closing from the box clears both flags without saving, so the stored
        // value stays 1500 although the window has moved to 60.
        state.ServiceMode = true;
        summary.closeFromBox();
        EXPECT_FALSE(state.TraySummaryShown);
        EXPECT_FALSE(state.TraySummaryVisible);
        EXPECT_EQ(core::GetSetting(reg.registry, state.UserSettingsName, "TraySummary", "Left", ""), "1500")
            << "a service does not unload it";
        state.ServiceMode = false;
        EXPECT_TRUE(summary.close());
    }
    // The close outside service mode saved the moved place: 60 * 15 = 900 and 90 * 15 = 1350.
    EXPECT_EQ(core::GetSetting(reg.registry, state.UserSettingsName, "TraySummary", "Left", ""), "900");
    EXPECT_EQ(core::GetSetting(reg.registry, state.UserSettingsName, "TraySummary", "Top", ""), "1350");
}

TEST(frmAbout, ShowsVersionBuildAndOffsetAndStartsTheSystemInformationProgram)
{
    // The build text joins the second and third number, the latter padded to three digits: 2 and 5
    // give "2.005". The window below, made with 2, 0 and 7, shows "0.007", so the first number
    // plays no part in it.
    EXPECT_EQ(console::aboutTexts("Ostrel", 2, 2, 5, -18000),
        (console::AboutTexts{"About Ostrel", "Ostrel", "Version 2.2", "2.005", "-18000"}));
    EXPECT_EQ(console::aboutTexts("Ostrel", 2, 2, 229, 3600).buildNo, "2.229");

    test::TempDir dir;
    // The trailing colon adds an empty entry to the search path; neither it nor the missing folder
    // may yield a program.
    EXPECT_FALSE(console::findSystemInfoProgram((dir / "none").string() + ":"));
    const std::filesystem::path program = dir.write("bin/hardinfo", "#!/bin/sh\n");
    EXPECT_FALSE(console::findSystemInfoProgram((dir / "bin").string())) << "not executable";
    ::chmod(program.c_str(), 0755);
    // The missing folder stands first to show that the search goes on to the next entry.
    const auto found = console::findSystemInfoProgram("/nonexistent:" + (dir / "bin").string());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->program, program.string());

    platform::RecordingProcessLauncher launcher;
    console::frmAbout about({"Ostrel", 2, 0, 7, 19800, launcher, found});
    EXPECT_EQ(about.windowTitle().toStdString(), "About Ostrel");
    EXPECT_EQ(about.labelText("lblVersion").toStdString(), "Version 2.0");
    EXPECT_EQ(about.labelText("lblBuildNo").toStdString(), "0.007");
    EXPECT_EQ(about.labelText("lblGMT").toStdString(), "19800");
    EXPECT_FALSE(about.labelText("lblDate").isEmpty());
    ASSERT_TRUE(about.sysInfoButton().isEnabled());
    about.sysInfoButton().click();
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].program, program.string());

    console::frmAbout without({"Ostrel", 2, 0, 7, 0, launcher, std::nullopt});
    EXPECT_FALSE(without.sysInfoButton().isEnabled());
}

TEST(AddLogEvent, ReachesSyslogInEveryModeAndTheProgramLogEvenWhenSyslogIsGone)
{
    test::TempDir dir;
    test::SyslogSink sink((dir / "log").string());
    platform::SyslogEventLog syslog("ostrel20", sink.path());
    platform::FakeClock clock;
    core::ProgramLog log(dir.folder(), clock);
    core::writeLogEvent(syslog, log, "Scanning resumed", platform::EventLevel::Information);
    const std::string entry = sink.receive();
    // A syslog priority is facility times 8 plus severity: daemon 3 * 8 + information 6 = 30.
    EXPECT_TRUE(entry.starts_with("<30>")) << entry;
    EXPECT_TRUE(entry.ends_with("ostrel20[" + std::to_string(::getpid()) + "]: Scanning resumed")) << entry;

    // No socket exists at this path, so the warning can only be found in the program log.
    platform::SyslogEventLog gone("ostrel20", (dir / "nothing-here").string());
    core::writeLogEvent(gone, log, "Log file missing", platform::EventLevel::Warning);
    const std::string lines = test::TempDir::read(dir / "QVM.LOG");
    EXPECT_NE(lines.find(" Scanning resumed"), std::string::npos) << lines;
    EXPECT_NE(lines.find(" Log file missing"), std::string::npos) << lines;
}
