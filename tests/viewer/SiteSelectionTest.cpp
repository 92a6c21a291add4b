// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewerFixture.h"

#include "core/registry/RegSettings.h"
#include "viewer/program/SiteSelection.h"

using namespace ostrel;
using namespace ostrel::test;
using viewer::SiteSelection;

namespace {

// Checks the start page, where a user picks a site and a view. Tests put earlier choices in the
// registry with store(), build a SiteSelection over the running viewer's state, and call Load() to
// preselect from them; Start() then writes the new choices back, which stored() reads.
class SiteSelectionTest : public ViewerTest {
protected:
    void SetUp() override
    {
        // The sites file and tables must exist before the viewer starts over them.
        prepareInstall();
        viewer = startViewer();
    }
    void store(const char* key, const char* value)
    {
        core::SaveSetting(viewer->registry(), "Quorvane", "OstrelViewer", key, value);
    }
    std::string stored(const char* key)
    {
        // The default "(none)" tells a value that was never saved from one saved as empty.
        return core::GetSetting(viewer->registry(), "Quorvane", "OstrelViewer", key, "(none)");
    }

    std::unique_ptr<viewer::ViewerProgram> viewer;
};

TEST_F(SiteSelectionTest, TheLastSiteAndViewArePreselectedByExactName)
{
    struct Case {
        const char* lastSite;
        int expected;
    };
    // Indexes count from 0. A name that differs in case, is unknown or is empty falls back to the
    // first site, and "alpha2" is not taken for "alpha".
    const Case CASES[] = {{"alpha2", 1}, {"beta", 2}, {"Beta", 0}, {"gone", 0}, {"", 0}};
    for (const Case& c : CASES) {
        store("LastSite", c.lastSite);
        SiteSelection page(viewer->state(), viewer->registry(), viewer->reporter(), true);
        page.Load();
        EXPECT_EQ(page.selectedIndex, c.expected) << c.lastSite;
        EXPECT_EQ(page.siteNames, (std::vector<std::string>{"alpha", "alpha2", "beta"}));
    }
}

TEST_F(SiteSelectionTest, TwoSitesOfTheLastNameSelectTheLaterOne)
{
    // The copy goes to the end, giving alpha, alpha2, beta, alpha, so the later match is index 3.
    viewer->state().Sites.Sites.push_back(viewer->state().Sites.Sites[0]);
    store("LastSite", "alpha");
    SiteSelection page(viewer->state(), viewer->registry(), viewer->reporter(), true);
    page.Load();
    EXPECT_EQ(page.selectedIndex, 3);
}

TEST_F(SiteSelectionTest, StartSetsTheSiteAndKeepsTheChoice)
{
    store("LastSelect", "1");
    SiteSelection page(viewer->state(), viewer->registry(), viewer->reporter(), true);
    page.Load();
    EXPECT_EQ(page.view, SiteSelection::View::Charts);
    EXPECT_EQ(page.title, "Welcome To The Ostrel Database Query Tool");
    page.selectedIndex = 2;
    page.view = SiteSelection::View::DayLists;
    EXPECT_EQ(page.Start(), SiteSelection::View::DayLists);
    // The page counts sites from 0 and the state from 1, so index 2 becomes site 3.
    EXPECT_EQ(viewer->state().SelectedSite, 3);
    EXPECT_EQ(stored("LastSite"), "beta");
    EXPECT_EQ(stored("LastSelect"), "0");

    // Without a chart window the charts cannot be preselected.
    store("LastSelect", "1");
    SiteSelection noCharts(viewer->state(), viewer->registry(), viewer->reporter(), false);
    noCharts.Load();
    EXPECT_EQ(noCharts.view, SiteSelection::View::DayLists);
}

TEST_F(SiteSelectionTest, TheWelcomeIsShownOncePerUser)
{
    SiteSelection page(viewer->state(), viewer->registry(), viewer->reporter(), true);
    page.Load();
    page.Activate();
    page.Activate();
    ASSERT_EQ(prompter.shown.size(), 1u);
    // The first 53 characters are the 49 of the title line and two line ends of two characters
    // each.
    EXPECT_EQ(prompter.shown[0].text.substr(0, 53), "Welcome To The Ostrel View Historical Data Wizard\r\n\r\n");
    EXPECT_EQ(stored("FirstRun"), "False");
}

}  // namespace
