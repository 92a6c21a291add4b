// SPDX-License-Identifier: GPL-3.0-or-later
// The window's grids while a scan catches up with its log: no visitor or page row per line, the
// alert, spider and exception rows drawn in batches, and every visitor still open at the end in
// the visitors grid, as a scan read line by line leaves it.
#include "DecoderFixture.h"

#include "engine/LiveGrids.h"

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

using engine::LiveGrids;
using engine::VISITOR_COL_PAGE;

/// Counts how often a grid is drawn again.
struct DrawCounter : core::GridObserver {
    void gridRedrawChanged(bool on) override { draws += on ? 1 : 0; }
    int draws = 0;
};

struct CatchUpGrids : ::testing::Test, DecoderFixture {
    /// A site past its first scan (its hits live), as a burst or a restart after downtime finds it.
    void openLive()
    {
        openW3c();
        monitor->site().LiveHits = true;
        monitor->site().ScanCount = 2;
    }

    /// Lines of `visitors` addresses, each asking for a missing page then a page of its own.
    void feed(int visitors, int64_t bytesAhead, const std::string& time = "10:00:00")
    {
        monitor->scan().BytesAhead = bytesAhead;
        for (int i = 1; i <= visitors; ++i)
            monitor->feedLine(
                w3c(time, "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250), "/missing.htm", 404));
        for (int i = 1; i <= visitors; ++i)
            monitor->feedLine(
                w3c(time.substr(0, 6) + "30", "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250),
                    "/page" + std::to_string(i) + ".htm"));
    }

    /// The visitors grid's rows as key and page, in order.
    std::vector<std::string> visitorRows()
    {
        const core::Grid& grid = monitor->grids().VsGrid;
        std::vector<std::string> rows;
        for (int row = grid.fixedRows(); row < grid.rowCount(); ++row)
            rows.push_back(grid.rowData(row) + " " + grid.text(row, VISITOR_COL_PAGE));
        return rows;
    }

    /// What the visitors grid would show if every line had refreshed it: each open visitor's row.
    std::vector<std::string> openVisitors()
    {
        std::vector<std::string> rows;
        for (const core::CurrentVisitor& visitor : monitor->visitors())
            rows.push_back(visitor.Key + " " + visitor.CurrentPage + visitor.QueryText);
        return rows;
    }

    static constexpr int64_t FAR_BEHIND = 8 << 20;
};

TEST_F(CatchUpGrids, ACatchUpAddsNoRowPerLineAndEveryOpenVisitorAtItsEnd)
{
    openLive();
    core::MainGrids& grids = monitor->grids();
    feed(3, 0);  // read live: rows as the lines come
    ASSERT_EQ(visitorRows().size(), 3u);
    const int pageRows = grids.pageGrid.rowCount();

    feed(40, FAR_BEHIND, "10:01:00");
    EXPECT_EQ(visitorRows().size(), 3u) << "no visitor row per line while catching up";
    EXPECT_EQ(grids.pageGrid.rowCount(), pageRows) << "no page row per line while catching up";
    EXPECT_FALSE(grids.VsGrid.redraw());
    EXPECT_FALSE(grids.exGrid.redraw());

    // The last MiB of the log is read live again: the open visitors are all in the grid.
    feed(1, 1000, "10:02:00");
    EXPECT_TRUE(grids.VsGrid.redraw());
    EXPECT_TRUE(grids.exGrid.redraw());
    EXPECT_EQ(visitorRows(), openVisitors());
    EXPECT_EQ(visitorRows().size(), 40u);
    for (const core::CurrentVisitor& visitor : monitor->visitors())
        EXPECT_FALSE(visitor.RowChanged) << visitor.Key;
}

TEST_F(CatchUpGrids, ExceptionRowsReachTheGridInBatches)
{
    openLive();
    core::MainGrids& grids = monitor->grids();
    DrawCounter counter;
    grids.exGrid.addObserver(&counter);
    const int before = grids.exGrid.rowCount();
    // Two lines each: one batch drawn, the rest waiting for the next.
    constexpr int VISITORS = LiveGrids::CATCH_UP_BATCH_LINES * 3 / 4;
    feed(VISITORS, FAR_BEHIND);
    // Every 404 has its row, drawn once a batch rather than once a row.
    EXPECT_EQ(grids.exGrid.rowCount() - before, VISITORS);
    EXPECT_EQ(counter.draws, 1);
    EXPECT_FALSE(grids.exGrid.redraw());
    grids.exGrid.removeObserver(&counter);
}

TEST_F(CatchUpGrids, AScanThatEndsWhileCatchingUpGivesTheWindowItsRows)
{
    openLive();
    feed(5, FAR_BEHIND);
    EXPECT_TRUE(visitorRows().empty());
    // A stop, a failure or a line held for the next day ends the scan before its last MiB.
    monitor->decoder().endScan(1, monitor->scan());
    EXPECT_EQ(visitorRows(), openVisitors());
    EXPECT_TRUE(monitor->grids().VsGrid.redraw());
    EXPECT_TRUE(monitor->grids().logGrid.redraw());
    // The next scan reads live.
    feed(6, 0, "10:05:00");
    EXPECT_EQ(visitorRows(), openVisitors());
}

}  // namespace
}  // namespace ostrel::test
