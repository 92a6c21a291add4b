// SPDX-License-Identifier: GPL-3.0-or-later
// The rebuild's tables against the monitor's own: the same generated days read by otDBCreate's
// run and by the monitor's first scan leave the same records.
#include "RebuildFixture.h"

namespace ostrel::test {
namespace {

TEST(RebuildEquality, EachFormatLeavesTheMonitorsTables)
{
    for (int16_t type = 0; type < 6; ++type) {
        SCOPED_TRACE(FORMATS[type]);
        RebuildSetup setup;
        const auto day = setup.dir / "logs" / "day.log";
        generateDay(FORMATS[type], day);
        setup.addSite(type, (setup.dir / "logs").string() + "/");
        ASSERT_EQ(setup.run(), rebuild::RebuildRun::Outcome::Finished);

        TempDir monitor;
        Dump expected = monitorFirstScan(monitor, type, {day}, setup.exTypes);
        Dump got = dumpFolder(setup.data);
        const std::vector<std::string> days = got["DaySum"];
        got.erase("DaySum");
        EXPECT_EQ(firstDifference(got, expected), "");
        EXPECT_GT(got["Visits"].size(), 10u);
        EXPECT_EQ(int64_t(got["Visits"].size()), setup.statistics.VisitsAdded);
        EXPECT_EQ(int64_t(got["Pages"].size()), setup.statistics.PagesAdded);
        EXPECT_EQ(setup.statistics.RefusedInserts, 0);
        ASSERT_EQ(days.size(), 1u);
        EXPECT_NE(days[0].find("Visitors=" + std::to_string(got["Visits"].size())), std::string::npos) << days[0];
        EXPECT_FALSE(std::filesystem::exists(setup.data / "Rebuild"));
        if (getenv("REBUILD_SHOW"))
            std::cerr << got["Visits"].size() << " visits " << got["Pages"].size() << " pages "
                      << got["Exceptions"].size() << " exceptions; " << days[0] << "\n"
                      << got["Visits"][0] << "\n";
    }
}

}  // namespace
}  // namespace ostrel::test
