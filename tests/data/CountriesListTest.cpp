// SPDX-License-Identifier: GPL-3.0-or-later
// The countries list the build makes from iso-codes, read back by the monitor's own reader.
#include "core/ProgramLog.h"
#include "core/settings/CountryNames.h"
#include "core/settings/LookupLists.h"
#include "platform/fakes/FakeClock.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(CountriesList, BuiltListReadsWholeAndNamesTheCodesOfTheRangeTable)
{
    const std::filesystem::path built = std::filesystem::path(OSTREL_BUILT_DATA_DIR) / "Countries.txt";
    if (!std::filesystem::exists(built))
        GTEST_SKIP() << built << " was not built (iso-codes missing?)";
    test::TempDir logFolder;
    platform::FakeClock clock;
    core::ProgramLog log(logFolder.path(), clock);

    std::vector<core::CountryEntry> countries;
    const auto read = core::readCountries(built, countries, log);
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(test::TempDir::read(log.filePath()), "");  // no line refused
    EXPECT_GE(countries.size(), 240u);
    for (const core::CountryEntry& entry : countries) {
        EXPECT_EQ(entry.code.size(), 2u) << entry.code;
        EXPECT_FALSE(entry.name.empty()) << entry.code;
    }

    core::CountryNames names(countries);
    EXPECT_EQ(names.CountryName("NL"), "Netherlands");
    EXPECT_EQ(names.CountryName("kr"), "South Korea");  // "Korea, Republic of" would lose its tail
    EXPECT_EQ(names.CountryName("VG"), "British Virgin Islands");
    EXPECT_EQ(names.CountryName("US"), "United States");
}
