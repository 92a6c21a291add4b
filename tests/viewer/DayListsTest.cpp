// SPDX-License-Identifier: GPL-3.0-or-later
#include "DayFixture.h"

#include "core/grid/GridPictures.h"
#include "core/registry/RegSettings.h"

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Drives the day-lists model through its commands, without a window, and compares grids, counts
// and header texts with the fixture day. openOn stores the wanted view in the registry and then
// calls Form_Load, which picks it up, so a test starts directly in that view. It acts on the
// current lists object, so a test that needs another site, more visits or a yield hook prepares
// these first. Row 0 of a grid is its heading: data rows count from 1, and an empty list has a row
// count of 1.
class DayListsTest : public DayListsFixture {
protected:
    /// Opens the window's model on the fixture day in a view.
    void openOn(int16_t view)
    {
        core::SaveSetting(viewer->registry(), "Quorvane", "OstrelViewer", "ViewType", std::to_string(view));
        lists->Form_Load();
    }
};

TEST_F(DayListsTest, VisitorListHoldsTheSitesPeopleOfTheDayInTimeOrder)
{
    openOn(viewer::VIEW_ALL_VISITORS);
    EXPECT_EQ(rowsOf(lists->logGrid),
        (std::vector<std::string>{
            "|2|1|host2.example|2024-03-09 08:30:00|/index.htm|0:00||",
            "||1|host1.example|2024-03-09 09:00:00|/a.htm|1:00|GB|http://search.example",
            "||1|Carol|2024-03-09 09:30:00|/index.htm|0:00||",
            "||1|Boss|2024-03-09 10:00:00|/index.htm|0:00||",
            "|1|2|host1.example|2024-03-09 11:00:00|/index.htm||GB|",
            "||1|host7.example|2024-03-09 11:30:00|/index.htm|||",
        }));
    EXPECT_EQ(lists->DayVisitors, 6);
    EXPECT_EQ(lists->DayNewVisitors, 5);
    EXPECT_EQ(lists->DayAlerts, 2);
    EXPECT_FALSE(lists->NoDayData);
    EXPECT_EQ(lists->logGrid.rowData(2), core::VisitTables::ipKey("10.0.0.1"));
    EXPECT_EQ(lists->headerLine, "alpha [6 Total Visitors - 5 New 1 Returning]");
    EXPECT_EQ(lists->headerTitle, "All Visitors");
}

TEST_F(DayListsTest, RowPicturesAndAlertColoursFollowTheVisit)
{
    openOn(viewer::VIEW_ALL_VISITORS);
    const core::Grid& grid = lists->logGrid;
    // First visit, first visit, friendly name, hacker (over the friendly name), returning.
    const int EXPECTED[] = {core::PICTURE_FIRST_VISIT, core::PICTURE_FIRST_VISIT, core::PICTURE_FRIENDLY,
        core::PICTURE_HACKER, core::PICTURE_RETURNING};
    for (int row = 1; row <= 5; ++row) {
        EXPECT_EQ(grid.cell(row, 0).picture, EXPECTED[row - 1]) << row;
        EXPECT_EQ(grid.cell(row, 0).pictureAlignment, core::GridAlignment::Center);
    }
    // Rule 2 of alpha is red; rule 1 has no colour.
    for (int col = 0; col < 9; ++col)
        EXPECT_EQ(grid.cell(1, col).backColour, std::optional<core::GridColour>(255)) << col;
    EXPECT_FALSE(grid.cell(5, 0).backColour);
}

// Choosing a rule hides rows of the same grid instead of loading it again. The visitor view shows
// all six rows once more, and the chosen rule is still in force on the way back to the alerts.
TEST_F(DayListsTest, AlertViewShowsOnlyTheChosenRulesRows)
{
    openOn(viewer::VIEW_ALERTS);
    EXPECT_EQ(lists->alertEntries, (std::vector<std::string>{"(all alerts)", "1. Everyone", "2. Bad hosts"}));
    auto shown = [&] {
        std::vector<std::string> alerts;
        for (int row : lists->logGrid.shownRows())
            alerts.push_back(lists->logGrid.text(row, 1));
        return alerts;
    };
    EXPECT_EQ(shown(), (std::vector<std::string>{"2", "1"}));
    lists->selectAlert(2);
    EXPECT_EQ(lists->alertLabel, "2. Bad hosts");
    EXPECT_EQ(shown(), (std::vector<std::string>{"2"}));
    lists->ToolClick("miVisitors");
    EXPECT_EQ(lists->logGrid.shownRows().size(), 6u);
    EXPECT_EQ(lists->headerLine, "alpha [6 Total Visitors - 5 New 1 Returning]");
    lists->ToolClick("miAlerts");
    EXPECT_EQ(shown(), (std::vector<std::string>{"2"}));
    // The header counts all alerts of the day, although the chosen rule leaves one row on show.
    EXPECT_EQ(lists->headerLine, "alpha [2 Alerts]");
}

// A spider's visit is listed whether it has ended or not; the second one is still in progress.
TEST_F(DayListsTest, SpiderListHoldsTheSpidersOnly)
{
    openOn(viewer::VIEW_SPIDERS);
    EXPECT_EQ(rowsOf(lists->spiderGrid),
        (std::vector<std::string>{
            "1|crawl.google.example|Google|2024-03-09 07:00:00|/index.htm||",
            "1|crawl2.google.example|Google|2024-03-09 11:10:00|/index.htm||",
        }));
    EXPECT_EQ(lists->DaySpiders, 2);
    EXPECT_EQ(lists->headerLine, "alpha [2 Spiders]");
}

TEST_F(DayListsTest, ExceptionDetailsFillThePlaceholdersAndNameHostAndVisit)
{
    openOn(viewer::VIEW_EXCEPTIONS);
    // Rows stand in time order, although the fixture writes the 404 first. The exception without
    // an address gets no host or visit text.
    EXPECT_EQ(rowsOf(lists->EXGrid),
        (std::vector<std::string>{
            "122|2024-03-09 06:00:00|No visitors for 60 minutes",
            "404|2024-03-09 09:05:00|HTTP Page /missing.htm not found 404 error DNS: host1.example Visit No: 1",
        }));
    EXPECT_EQ(lists->DayExceptions, 2);
    EXPECT_EQ(lists->headerLine, "alpha [2 Exceptions]");

    // selectException takes a place in the exception type table, not the exception's number, and 0
    // stands for all types.
    const int32_t index404 = core::FindExceptionType(viewer->state().ExTypes, 404);
    lists->selectException(index404);
    EXPECT_EQ(lists->EXGrid.shownRows(), std::vector<int>{2});
    lists->selectException(0);
    EXPECT_EQ(lists->EXGrid.shownRows().size(), 2u);
}

TEST_F(DayListsTest, ADayWithoutDataSaysSoAndTheNextDayCommandsMoveTheDay)
{
    openOn(viewer::VIEW_ALL_VISITORS);
    lists->ToolClick("miNext");
    EXPECT_EQ(lists->ViewDate, fixtureDay().addDays(1));
    EXPECT_TRUE(lists->NoDayData);
    EXPECT_EQ(lists->logGrid.rowCount(), 1);
    EXPECT_EQ(lists->headerLine, "alpha [No Visitors] no data for this day");
    EXPECT_EQ(lists->statusText, "Sunday 10 March 2024");

    // The day before has an open visit but no summary: its visitor row clears the flag.
    lists->ToolClick("miPrev");
    // Two steps are needed, from 10 March over the fixture day to the 8th.
    lists->ToolClick("miPrev");
    EXPECT_FALSE(lists->NoDayData);
    EXPECT_EQ(lists->DayVisitors, 1);
}

TEST_F(DayListsTest, ASiteWithNoDataThatDayShowsEmptyListsAndTheLiveViewNeverSaysNoData)
{
    lists = dayLists(*viewer, 3);  // beta: a day summary of zeros, no records
    openOn(viewer::VIEW_ALL_VISITORS);
    EXPECT_EQ(lists->logGrid.rowCount(), 1);
    EXPECT_FALSE(lists->NoDayData);  // the monitor's summary of the day exists
    EXPECT_EQ(lists->headerLine, "beta [No Visitors]");
    lists->pickDate(fixtureDay().addDays(-5));
    EXPECT_EQ(lists->headerLine, "beta [No Visitors] no data for this day");
    // The picked day stays without data, but the live view is not about that day and leaves the
    // remark out.
    lists->ToolClick("miCurrent");
    EXPECT_EQ(lists->headerLine, "beta [No Visitors]");
}

TEST_F(DayListsTest, PrintTitlesAndThePopupReferrer)
{
    openOn(viewer::VIEW_ALL_VISITORS);
    // Titles name the site by its domain, while the header line uses its short name.
    EXPECT_EQ(lists->printTitle(), "Visitors: alpha.example For Saturday 9 March 2024");
    EXPECT_TRUE(lists->printShowsDialog());
    EXPECT_FALSE(lists->popupReferrer());  // no current row
    lists->logGrid.setCurrentRow(2);
    EXPECT_EQ(lists->popupReferrer(), "http://search.example");
    lists->ToolClick("miReferrer");
    EXPECT_EQ(opener.openedAddresses, std::vector<std::string>{"http://search.example"});
    lists->ToolClick("miSpiders");
    EXPECT_EQ(lists->printTitle(), "Spiders:alpha.example For Saturday 9 March 2024");
    lists->ToolClick("miExceptions");
    // Exceptions have no referrer to offer, even though a row of the visitor list is still
    // current.
    EXPECT_FALSE(lists->popupReferrer());
    lists->ToolClick("miCurrent");
    EXPECT_EQ(lists->printTitle(), "Current Visitors: alpha.example");
    EXPECT_FALSE(lists->printShowsDialog());
}

TEST_F(DayListsTest, ViewAndPlacementAreKeptPerUser)
{
    openOn(viewer::VIEW_SPIDERS);
    EXPECT_EQ(lists->placement().width, 10500);
    // The first number is the top and the third the width, as the checks below read them back.
    lists->Form_Unload(true, {100, 200, 9000, 6000});
    core::cRegistry& reg = viewer->registry();
    EXPECT_EQ(core::GetSetting(reg, "Quorvane", "OstrelViewer", "ViewType", ""), "2");
    EXPECT_EQ(core::GetSetting(reg, "Quorvane", "OstrelViewer", "FormWidth", ""), "9000");
    // Maximised: the placement stays, the view is saved.
    lists->ViewType = viewer::VIEW_EXCEPTIONS;
    lists->Form_Unload(false, {1, 1, 1, 1});
    EXPECT_EQ(core::GetSetting(reg, "Quorvane", "OstrelViewer", "FormWidth", ""), "9000");
    EXPECT_EQ(core::GetSetting(reg, "Quorvane", "OstrelViewer", "ViewType", ""), "3");
    lists->readPlacement();
    EXPECT_EQ(lists->placement().top, 100);
}

TEST_F(DayListsTest, ALoadYieldsToTheWindowAndShowsItsProgress)
{
    int yields = 0;
    int maxSeen = 0;
    {
        auto m = monitor();
        // The two last parts of the address run from 0.0 to 2.99, which gives 600 different
        // visitors. Beta has no other visits that day, so the count is exact.
        for (int i = 0; i < 600; ++i)
            m->visit({.site = "beta",
                .ip = "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250),
                .start = at(13, 0, i % 60),
                .ended = true});
        m->commit();
    }
    lists = dayLists(*viewer, 3);
    // Has to be set before openOn, as the load runs inside Form_Load. The hook is called in the
    // middle of that load, when the model must already be marked busy.
    lists->yield = [&] {
        ++yields;
        maxSeen = std::max(maxSeen, lists->progressValue);
        EXPECT_TRUE(lists->busy());
        EXPECT_TRUE(lists->progressVisible);
        lists->ToolClick("miNext");  // a command during the load is ignored
    };
    openOn(viewer::VIEW_ALL_VISITORS);
    EXPECT_EQ(lists->DayVisitors, 600);
    EXPECT_GE(yields, 2);
    EXPECT_GT(maxSeen, 0);
    // The day would have moved to 10 March if the command sent from the hook had been taken.
    EXPECT_EQ(lists->ViewDate, fixtureDay());
    EXPECT_FALSE(lists->busy());
    EXPECT_FALSE(lists->progressVisible);
}

TEST_F(DayListsTest, ClosingDuringALoadStopsIt)
{
    {
        auto m = monitor();
        for (int i = 0; i < 600; ++i)
            m->visit({.site = "beta",
                .ip = "10.2." + std::to_string(i / 250) + "." + std::to_string(i % 250),
                .start = at(14, 0, i % 60),
                .ended = true});
        m->commit();
    }
    lists = dayLists(*viewer, 3);
    // Asks for the stop at the first yield, from inside the running load.
    lists->yield = [&] { lists->cancelLoad(); };
    openOn(viewer::VIEW_ALL_VISITORS);
    // Rows read before the stop may stay counted, so the check is for fewer than 600 and not for
    // none.
    EXPECT_LT(lists->DayVisitors, 600);
    EXPECT_FALSE(lists->busy());
}

}  // namespace
