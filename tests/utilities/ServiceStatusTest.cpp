// SPDX-License-Identifier: GPL-3.0-or-later
// The status window's model: status payloads as the monitor sends them and as a broken or hostile
// peer might (cut, oversized, without separators) become grid rows as far as they are whole,
// numbered on across replies, with the grand total below.
#include "utilities/svccontrol/ServiceStatus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ostrel;
using svccontrol::ServiceStatus;

namespace {

// Kept apart from the texts it separates, because in a single literal "\x1b" would swallow a
// following hex digit: "\x1bB" is one character, not ESC and B.
const std::string E = "\x1b";

/// A site row as the monitor writes it.
std::string row(const std::string& name, const std::string& counts, const std::string& when = "2026-12-18 09:05:07")
{
    // The counts come with their own ESCs between them, so a full row needs four counts in that
    // one argument. The date is followed by an ESC too, before the LF that makes the row whole.
    return name + E + counts + E + when + E + "\n";
}

/// The shown rows below the heading, each as its cells joined by "|".
std::vector<std::string> shown(const ServiceStatus& status)
{
    std::vector<std::string> rows;
    const core::Grid& grid = status.grid();
    // Starting after the fixed rows leaves out the heading. The total row is an ordinary row and
    // comes last.
    for (int r = grid.fixedRows(); r < grid.rowCount(); ++r) {
        std::string text;
        for (int c = 0; c < grid.columnCount(); ++c)
            text += (c ? "|" : "") + grid.text(r, c);
        rows.push_back(text);
    }
    return rows;
}

}  // namespace

TEST(ServiceStatus, HeadingHasTheSevenColumns)
{
    ServiceStatus status;
    const core::Grid& grid = status.grid();
    ASSERT_EQ(grid.columnCount(), 7);
    // Before the first payload there is a heading and no total row.
    EXPECT_EQ(grid.rowCount(), 1);
    std::vector<std::string> heading;
    for (int c = 0; c < 7; ++c)
        heading.push_back(grid.text(0, c));
    // The blanks before "Site Name" and "Last Visit" belong to the captions.
    EXPECT_EQ(heading,
        (std::vector<std::string>{"No", " Site Name", "Current", "Alerts", "Spiders", "Exceptions", " Last Visit"}));
    EXPECT_EQ(grid.column(2).alignment, core::GridAlignment::Right);
    EXPECT_EQ(grid.column(6).alignment, core::GridAlignment::Center);
}

// Each case gives the payload, the rows it should show and what should stay in strData. Text up to
// the last LF is used up and the rest waits for more. Counts that are zero, negative or no number
// show as empty cells and add nothing. A fraction is shown as it came but the total is rounded:
// 2.5 in the row, 3 below.
TEST(ServiceStatus, PayloadsBecomeRowsAsFarAsTheyAreWhole)
{
    const std::string big(100 * 1024, 'x');
    // clang-format off
    const struct { const char* name; std::string payload; std::vector<std::string> rows; std::string rest; } CASES[] = {
        {"one site as the monitor sends it", row("Main", " 3" + E + " 0" + E + " 1" + E + " 0"),
            {"1|Main|3||1||2026-12-18 09:05:07", "|Grand Total|3||1||"}, ""},
        {"no site at all", "", {}, ""},
        {"a row without its LF is never shown", "Main" + E + " 3" + E, {}, "Main" + E + " 3" + E},
        {"a rest after the last LF waits", row("A", " 1" + E + " 0" + E + " 0" + E + " 0") + "B" + E + " 7",
            {"1|A|1||||2026-12-18 09:05:07", "|Grand Total|1||||"}, "B" + E + " 7"},
        {"a row without ESC is its site name only", "just a name\n", {"1|just a name|||||", "|Grand Total|||||"}, ""},
        {"a short row leaves the other cells empty", "Shop" + E + " 5\n", {"1|Shop|5||||", "|Grand Total|5||||"}, ""},
        {"fields beyond the sixth are left out", row("Shop", " 1" + E + " 2" + E + " 3" + E + " 4") + "",
            {"1|Shop|1|2|3|4|2026-12-18 09:05:07", "|Grand Total|1|2|3|4|"}, ""},
        {"negative, zero and non-numbers stay empty", "S" + E + "-4" + E + " 0" + E + "abc" + E + " 2.5" + E + "x" + E + "\n",
            {"1|S||||2.5|x", "|Grand Total||||3|"}, ""},
        {"a count beyond any number is no count", "S" + E + "1e999" + E + "9e300" + E + E + E + E + "\n",
            {"1|S||9E+300|||", "|Grand Total||" + std::string("9") + std::string(300, '0') + "|||"}, ""},
        {"a 100 KB site name is kept whole", big + E + " 1\n", {"1|" + big + "|1||||", "|Grand Total|1||||"}, ""},
        {"empty rows count as sites", "\n\n", {"1||||||", "2||||||", "|Grand Total|||||"}, ""},
    };
    // clang-format on
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        // A fresh model per case, since row numbers and totals carry on from one reply to the
        // next.
        ServiceStatus status;
        status.strData = c.payload;
        status.Activate();
        EXPECT_EQ(shown(status), c.rows);
        // strData is both input and remainder: Activate takes the whole rows out and leaves an
        // unfinished one at the front for later text to complete.
        EXPECT_EQ(status.strData, c.rest);
    }
}

TEST(ServiceStatus, LaterRepliesAreNumberedOnAndTheTotalStaysBelow)
{
    ServiceStatus status;
    status.strData = row("Main", " 3" + E + " 0" + E + " 1" + E + " 0") +
        row("Shop (Paused) ", " 2" + E + " 4" + E + " 0" + E + " 0");
    status.Activate();
    // Row 0 is the heading, 1 and 2 are the sites, so the total is row 3. It moves to 4 once a
    // third site comes in above it.
    ASSERT_EQ(status.totalRow(), 3);
    EXPECT_EQ(status.grid().cell(3, 2).backColour, core::GridColourOption(ServiceStatus::TOTAL_BACK_COLOUR));
    // The second reply can simply be assigned, as the first ended in an LF and left nothing
    // waiting. A name seen before gets a new row and is not merged: the totals become 3+2+1=6
    // current, 0+4+0=4 alerts and 1+0+0=1 spiders.
    status.strData = row("Main", " 1" + E + " 0" + E + " 0" + E + " 0");
    status.Activate();
    EXPECT_EQ(shown(status),
        (std::vector<std::string>{"1|Main|3||1||2026-12-18 09:05:07", "2|Shop (Paused) |2|4|||2026-12-18 09:05:07",
            "3|Main|1||||2026-12-18 09:05:07", "|Grand Total|6|4|1||"}));
    EXPECT_EQ(status.totalRow(), 4);
    // Activating again with nothing new changes nothing.
    status.Activate();
    // Heading, three sites and one total: the total row is moved, not added again.
    EXPECT_EQ(status.grid().rowCount(), 5);
}
