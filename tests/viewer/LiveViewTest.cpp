// SPDX-License-Identifier: GPL-3.0-or-later
#include "DayFixture.h"

#include "core/grid/GridPictures.h"
#include "core/registry/RegSettings.h"

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Drives the live list of visits in progress and checks its rows, pictures, header, selection and
// refresh countdown. SetUp loads the list once, so each test starts from the three open visits of
// site alpha. Tests that change the data write through a MonitorWriter, commit, and then make the
// model read again with miRefresh or a timer tick; until then the list keeps its old rows.
class LiveViewTest : public DayListsFixture {
protected:
    void SetUp() override
    {
        DayListsFixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // Form_Load could run on a model that was never built.
        if (HasFatalFailure())
            return;
        lists->Form_Load();  // no view kept yet: the live view
    }
};

TEST_F(LiveViewTest, ListsTodaysVisitsInProgressByTheirLastActivity)
{
    ASSERT_EQ(lists->ViewType, viewer::VIEW_CURRENT);
    // Column 0 holds only a picture, so its text is empty and each row begins with a bar. host7
    // started at 11:30 but its last activity at 11:32 decides its place.
    EXPECT_EQ(rowsOf(lists->CurrentGrid),
        (std::vector<std::string>{
            "|2|host1.example|/index.htm|11:00:00|11:00:00|6|GB|",
            "|1|crawl2.google.example|/index.htm|11:10:00|11:10:00|||",
            "|1|host7.example|/b.htm|11:30:00|11:32:00|4||",
        }));
    EXPECT_EQ(lists->LiveVisitors, 3);
    EXPECT_EQ(lists->headerLine, "alpha [3 Visitors]");
    EXPECT_EQ(lists->headerTitle, "Current Visitors");
    EXPECT_EQ(lists->statusText, "Live View. Data will refresh automatically");
    const core::Grid& grid = lists->CurrentGrid;
    // Row 0 is the heading, so grid row 1 is the first visit, host1; its visit number 2 gives the
    // returning picture, while number 1 in row 2 gives the first-visit one.
    EXPECT_EQ(grid.cell(1, 0).picture, core::PICTURE_RETURNING);
    EXPECT_EQ(grid.cell(2, 0).picture, core::PICTURE_FIRST_VISIT);
    EXPECT_EQ(grid.cell(1, 6).picture, core::PICTURE_EXPLORER);
    EXPECT_EQ(grid.cell(2, 6).picture, core::PICTURE_SPIDER);
    EXPECT_EQ(grid.cell(3, 6).picture, core::PICTURE_NETSCAPE);
    EXPECT_FALSE(lists->dayToolsEnabled());
}

TEST_F(LiveViewTest, BrowserCellsShowTheFamilyPictureAndVersion)
{
    struct Case {
        const char* code;
        int picture;
        const char* text;
    };
    // A picture of -1 means none. A code without a known family is shown as it stands, but "-" and
    // a family without a version, such as "IE", leave the cell empty.
    const Case CASES[] = {
        {"IE6", core::PICTURE_EXPLORER, "6"},
        {"OP7", core::PICTURE_OPERA, "7"},
        {"NS4", core::PICTURE_NETSCAPE, "4"},
        {"Lynx", -1, "Lynx"},
        {"-", -1, ""},
        {"IE", -1, ""},
    };
    auto m = monitor();
    int n = 0;
    for (const Case& c : CASES)
        m->visit({.site = "beta", .ip = "10.3.0." + std::to_string(++n), .start = at(11, n), .browser = c.code});
    m->commit();
    lists = dayLists(*viewer, 3);
    lists->Form_Load();
    ASSERT_EQ(lists->CurrentGrid.rowCount(), 1 + int(std::size(CASES)));
    for (int row = 1; row <= int(std::size(CASES)); ++row) {
        EXPECT_EQ(lists->CurrentGrid.cell(row, 6).picture, CASES[row - 1].picture) << CASES[row - 1].code;
        EXPECT_EQ(lists->CurrentGrid.text(row, 6), CASES[row - 1].text) << CASES[row - 1].code;
    }
}

TEST_F(LiveViewTest, EndedVisitsLeaveNewOnesComeAndTheSelectionFollowsTheVisitor)
{
    lists->CurrentGrid.selectRow(3);  // host7, who leaves
    clock.advanceSeconds(60);
    {
        auto m = monitor();
        m->visit({.site = "alpha", .ip = "10.0.0.8", .start = at(11, 50), .dns = "late.example"});
        m->end({.site = "alpha", .ip = "10.0.0.7", .start = at(11, 30)}, 1);
        m->commit();
    }
    lists->ToolClick("miRefresh");
    EXPECT_EQ(rowsOf(lists->CurrentGrid).back(), "|1|late.example|/index.htm|11:50:00|11:50:00|6||");
    EXPECT_EQ(lists->LiveVisitors, 3);
    // The selected visitor has left, so nothing is selected, although row 3 still exists and now
    // holds late.example.
    EXPECT_EQ(lists->CurrentGrid.currentRow(), -1);

    // Two refreshes with nothing changed give the same rows and keep the selection.
    lists->CurrentGrid.selectRow(1);
    const std::vector<std::string> before = rowsOf(lists->CurrentGrid);
    lists->ToolClick("miRefresh");
    lists->ToolClick("miRefresh");
    EXPECT_EQ(rowsOf(lists->CurrentGrid), before);
    EXPECT_EQ(lists->CurrentGrid.text(lists->CurrentGrid.currentRow(), 2), "host1.example");

    // Past midnight yesterday's visits are no longer current, whatever their flag.
    clock.set(fixtureDay().addDays(1).addSeconds(60));
    lists->ToolClick("miRefresh");
    // The clock stands at 00:01 of the next day. Two of these visits were never ended, so the date
    // alone removes them.
    EXPECT_EQ(lists->LiveVisitors, 0);
    EXPECT_EQ(lists->CurrentGrid.rowCount(), 1);
    EXPECT_EQ(lists->headerLine, "alpha [No Visitors]");
}

TEST_F(LiveViewTest, TheTimerRefreshesAtOnceThenEveryTenTicks)
{
    EXPECT_TRUE(lists->timerEnabled());
    {
        auto m = monitor();
        m->visit({.site = "alpha", .ip = "10.0.0.8", .start = at(11, 50)});
        m->commit();
    }
    lists->timerTick();  // the countdown starts at 0: the first tick refreshes
    EXPECT_EQ(lists->LiveVisitors, 4);
    EXPECT_EQ(lists->secsText, "10");
    {
        auto m = monitor();
        m->visit({.site = "alpha", .ip = "10.0.0.9", .start = at(11, 55)});
        m->commit();
    }
    // Nine ticks count down from 9 to 1 without reading the tables; the tenth refreshes and sets
    // the countdown back to 10.
    for (int tick = 9; tick >= 1; --tick) {
        lists->timerTick();
        EXPECT_EQ(lists->secsText, std::to_string(tick));
    }
    EXPECT_EQ(lists->LiveVisitors, 4);
    lists->timerTick();
    EXPECT_EQ(lists->LiveVisitors, 5);
    EXPECT_EQ(lists->secsText, "10");

    lists->ToolClick("miVisitors");
    EXPECT_FALSE(lists->timerEnabled());
    // A tick that still arrives after leaving the live view must not restart the countdown text.
    lists->timerTick();
    EXPECT_EQ(lists->secsText, "");
}

}  // namespace
