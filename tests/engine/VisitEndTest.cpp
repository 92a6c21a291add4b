// SPDX-License-Identifier: GPL-3.0-or-later
#include "MonitorFixture.h"

#include "core/grid/GridPictures.h"
#include "engine/visitors/VisitEnd.h"

#include <gtest/gtest.h>

using namespace ostrel;
using engine::VisitEnd;

namespace {

// Tests how VisitEnd marks quiet visitors idle, ends their visits and clears them out of the
// visitor table and the grids. Each test opens visits through the fixture, then moves the clock or
// sets Ended by hand, and calls ScanToRemove(), which judges quiet time as well, or
// RemoveInactive(), which is used here for visits already marked. Visitors are reached by their
// place in the table, counted from 1, and places shift when a visit is removed, while Key stays
// with the visitor and links it to its grid rows.
values::Date at(int hour, int minute, int second) { return *values::Date::fromParts(2024, 3, 9, hour, minute, second); }

struct VisitEndTest : ::testing::Test, test::MonitorFixture {
    VisitEndTest()
    {
        addSite("www.example.com");
        settings.InactivityMins = 10;
    }
    // Built from the members of the MonitorFixture base, which exist by the time this member is
    // initialised.
    VisitEnd visitEnd{{settings, sites, seams.visitors, seams.grids, live, db, events, seams.clock, seams.errors}};
};

// With InactivityMins at 10, half is 5 minutes. 299 seconds count as 4 and change nothing, 300 as
// 5 and turn the visitor idle, 600 as 10 and still keep the visit open, and 660 as 11 and end it.
TEST_F(VisitEndTest, QuietVisitorsTurnIdleAtHalfTheTimeAndEndPastIt)
{
    struct Case {
        int quietSeconds;
        bool idle;
        bool ended;
    };
    // Minutes count boundaries: 10:00:00 to 10:04:59 is 4, to 10:05:00 is 5.
    for (const Case c :
        {Case{299, false, false}, Case{300, true, false}, Case{600, true, false}, Case{660, true, true}}) {
        SCOPED_TRACE(c.quietSeconds);
        seams.clock.set(at(10, 0, 0));
        const int32_t i = openVisit(1, "192.0.2.10", at(10, 0, 0));
        seams.clock.advanceSeconds(c.quietSeconds);
        visitEnd.ScanToRemove();
        const int32_t still = seams.visitors.find(1, "192.0.2.10");
        // find() gives 0 for an address that is not in the table.
        EXPECT_EQ(still == 0, c.ended);
        if (still) {
            EXPECT_EQ(seams.visitors[still].Idle, c.idle);
            const int row = seams.grids.VsGrid.findRow(seams.visitors[still].Key);
            EXPECT_EQ(seams.grids.VsGrid.cell(row, engine::VISITOR_COL_KEY).picture == core::PICTURE_IDLE, c.idle);
            seams.visitors[i].Ended = true;  // clear the table for the next case
            visitEnd.RemoveInactive();
        }
        EXPECT_EQ(seams.visitors.CurrentVisitorCount(), 0);
        // The one row left is the heading, which the grid counts as a row.
        EXPECT_EQ(seams.grids.VsGrid.rowCount(), 1);
    }
}

TEST_F(VisitEndTest, TheSitesLogTimeEndsAVisitTheClockStillCallsFresh)
{
    const int32_t i = openVisit(1, "192.0.2.10", at(8, 0, 0));
    // From 8:00 to 8:11 in the log is 11 minutes, past the limit of 10, while the clock has not
    // moved since the visit was opened.
    sites.site(1).LastReadDateTime = at(8, 11, 0);  // a catching-up scan read on past the visitor
    ASSERT_EQ(seams.visitors[i].LastSeenClock, seams.clock.now());
    visitEnd.ScanToRemove();
    EXPECT_EQ(seams.visitors.CurrentVisitorCount(), 0);
    EXPECT_EQ(sites.site(1).LastIP, "192.0.2.10");
    EXPECT_EQ(sites.site(1).LastTime, at(8, 0, 0));
}

TEST_F(VisitEndTest, TwoVisitsEndInOnePassAndTheOthersKeepTheirOrder)
{
    for (const char* address : {"192.0.2.1", "192.0.2.2", "192.0.2.3", "2001:db8::4"})
        openVisit(1, address, at(10, 0, 0));
    // Two page rows belong to visitor 2 and one to visitor 3, so the removal must find rows on
    // both sides of one that stays.
    seams.grids.pageGrid.addRow(seams.visitors[2].Key);
    seams.grids.pageGrid.addRow(seams.visitors[3].Key);
    seams.grids.pageGrid.addRow(seams.visitors[2].Key);
    // The selected visitor is third now and second after the pass; the selection has to follow the
    // key, not the row number.
    seams.grids.VsGrid.setCurrentRow(seams.grids.VsGrid.findRow(seams.visitors[3].Key));
    // A copy, because visitor 3 moves into place 2 when this visit is removed.
    const core::CurrentVisitor second = seams.visitors[2];
    seams.visitors[2].Ended = true;
    seams.visitors[4].Ended = true;

    visitEnd.ScanToRemove();

    ASSERT_EQ(seams.visitors.CurrentVisitorCount(), 2);
    EXPECT_EQ(seams.visitors[1].IPAddress, "192.0.2.1");
    EXPECT_EQ(seams.visitors[2].IPAddress, "192.0.2.3");
    EXPECT_EQ(listener.lines,
        (std::vector<std::string>{"left www.example.com 192.0.2.2", "left www.example.com 2001:db8::4"}));
    EXPECT_EQ(seams.grids.VsGrid.rowCount(), 3);
    // The heading and the single row of the visitor who stayed.
    EXPECT_EQ(seams.grids.pageGrid.rowCount(), 2);  // the ended visitor's pages went
    EXPECT_EQ(seams.grids.VsGrid.rowData(seams.grids.VsGrid.currentRow()), seams.visitors[2].Key);
    EXPECT_EQ(sites.site(1).CurrentVisitors, 2);
    // Both visits end in the same pass, and the later one in the table leaves its address.
    EXPECT_EQ(sites.site(1).LastIP, "2001:db8::4");
    EXPECT_EQ(visitRecord(second), "Active=N MinsOn=0:00");
    EXPECT_EQ(captions.treeTexts.count("lf1"), 1u);  // the site's text refreshed

    // The last visits ending empty the table; the next one starts it again from 1.
    seams.visitors[1].Ended = seams.visitors[2].Ended = true;
    visitEnd.RemoveInactive();
    EXPECT_TRUE(seams.visitors.empty());
    EXPECT_EQ(openVisit(1, "192.0.2.9", at(10, 30, 0)), 1);
}

TEST_F(VisitEndTest, NoListenerNoEventEverythingElseHappens)
{
    events.unsubscribe(listener);
    const int32_t i = openVisit(1, "192.0.2.1", at(10, 0, 0));
    seams.visitors[i].Ended = true;
    visitEnd.RemoveInactive();
    EXPECT_TRUE(listener.lines.empty());
    EXPECT_TRUE(seams.visitors.empty());
}

TEST_F(VisitEndTest, AnAlertRowGetsTheTimeOnSiteAndTheHackerMark)
{
    struct Case {
        int seconds;
        int hackLevel;
        const char* shown;
    };
    // 605 seconds are 10 minutes and 5 seconds, shown as "10:05". The mark needs a HackLevel above
    // 3, so 4 gets it and 3 does not.
    for (const Case c : {Case{59, 0, "0:59"}, Case{60, 4, "1:00"}, Case{605, 3, "10:05"}}) {
        SCOPED_TRACE(c.shown);
        const int32_t i = openVisit(1, "192.0.2.7", at(10, 0, 0));
        seams.visitors[i].LastHitTime = at(10, 0, 0).addSeconds(c.seconds);
        seams.visitors[i].HackLevel = c.hackLevel;
        core::Grid& alerts = seams.grids.logGrid;
        // Both alert rows carry the same key, so the key alone cannot tell them apart; the newer
        // row must be filled in and the older one keep its "3:00".
        const int earlier = alerts.addRow(seams.visitors[i].Key);  // an earlier visit of the day
        alerts.setText(earlier, 8, "3:00");
        const int row = alerts.addRow(seams.visitors[i].Key);
        alerts.setText(row, 8, "-");
        seams.visitors[i].Ended = true;
        visitEnd.RemoveInactive();
        EXPECT_EQ(alerts.text(earlier, 8), "3:00");
        EXPECT_EQ(alerts.text(row, 8), c.shown);
        EXPECT_EQ(alerts.cell(row, 5).picture == core::PICTURE_HACKER, c.hackLevel > 3);
        EXPECT_EQ(alerts.cell(row, 5).foreColour == core::GridColour(255), c.hackLevel > 3);
        // Rows of this case would otherwise be found again by the next one, which uses the same
        // address.
        alerts.clearRows();
    }
    // A last hit before the start gives a negative length, which is shown as zero.
    EXPECT_EQ(VisitEnd::minsOnSite(-5), "0:00");
}

}  // namespace
