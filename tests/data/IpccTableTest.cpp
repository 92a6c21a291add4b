// SPDX-License-Identifier: GPL-3.0-or-later
// The IPCC table as the builder writes it, read back through the monitor's country look-up.
#include "data/IpccBuilder.h"

#include "core/fakes/RecordingDatabaseSeams.h"
#include "core/registry/RegistryStore.h"
#include "core/registry/cRegistry.h"
#include "core/visits/VisitDatabase.h"
#include "platform/fakes/FakeClock.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ostrel;

namespace {

/// A database layer over a data folder holding an IPCC table; the seven created tables go there too.
class CountryLookup {
public:
    explicit CountryLookup(const test::TempDir& data) : m_data(data)
    {
        m_settings.DDFPath = data.folder();
        m_db.emplace(m_seams.context(m_settings, m_sites, m_state, m_log, m_registry, m_branding));
        EXPECT_TRUE(m_db->InitDatabase());
        EXPECT_TRUE(m_db->IPCCOpen());
    }
    std::string country(std::string_view address) { return m_db->LookupCountryCode(address); }

private:
    const test::TempDir& m_data;
    test::TempDir m_stores;
    platform::FakeClock m_clock;
    core::ProgramLog m_log{m_data.path(), m_clock};
    core::RegistryStore m_store{m_stores / "machine", m_stores / "user"};
    core::cRegistry m_registry{m_store};
    core::Branding m_branding;
    core::GlobalSettings m_settings;
    core::SiteTable m_sites;
    core::MainWindowState m_state;
    core::RecordingDatabaseSeams m_seams{m_log};
    std::optional<core::VisitDatabase> m_db;
};

}  // namespace

TEST(IpccTable, BuiltFromRangesGivesEachAddressItsRangeAndGapsNoCountry)
{
    std::istringstream geoip("# ranges\n"
                             "16777216,16777471,AU\n"    // 1.0.0.0-1.0.0.255
                             "16777472,16778239,CN\n"    // 1.0.1.0-1.0.3.255
                             "33554432,33554687,FR\n"    // 2.0.0.0-2.0.0.255
                             "50331648,50331903,??\n");  // 3.0.0.0-3.0.0.255, country unknown
    data::GeoipParse parsed = data::parseGeoip(geoip);
    std::vector<std::string> dropped;
    test::TempDir folder;
    const auto written = data::writeIpcc(folder.path(), data::ipccRecords(parsed.ranges, dropped));
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(*written, 7u);  // four starts (the unknown one blank) and a gap after CN, FR and the last
    EXPECT_FALSE(std::filesystem::exists(folder / "IPCC.building"));

    CountryLookup lookup(folder);
    EXPECT_EQ(lookup.country("1.0.0.7"), "AU");
    EXPECT_EQ(lookup.country("1.0.3.255"), "CN");
    EXPECT_EQ(lookup.country("1.0.4.0"), "");
    EXPECT_EQ(lookup.country("2.0.0.128"), "FR");
    EXPECT_EQ(lookup.country("2.0.1.0"), "");
    EXPECT_EQ(lookup.country("3.0.0.1"), "");
    EXPECT_EQ(lookup.country("0.1.2.3"), "");
    EXPECT_EQ(lookup.country("200.0.0.1"), "");
}

TEST(IpccTable, RebuildingReplacesTheOlderTable)
{
    test::TempDir folder;
    std::vector<std::string> dropped;
    ASSERT_TRUE(data::writeIpcc(folder.path(), data::ipccRecords({{0x01000000, 0x010000FF, "AU"}}, dropped)));
    ASSERT_TRUE(data::writeIpcc(folder.path(), data::ipccRecords({{0x01000000, 0x010000FF, "NZ"}}, dropped)));
    CountryLookup lookup(folder);
    EXPECT_EQ(lookup.country("1.0.0.1"), "NZ");
}

// The table the build makes from tor-geoipdb: a few addresses whose country is well known.
TEST(IpccTable, BuiltTableKnowsWellKnownAddresses)
{
    const std::filesystem::path built = std::filesystem::path(OSTREL_BUILT_DATA_DIR) / "IPCC.DBF";
    if (!std::filesystem::exists(built))
        GTEST_SKIP() << built << " was not built (tor-geoipdb missing?)";
    test::TempDir folder;
    std::filesystem::copy_file(built, folder / "IPCC.DBF");

    CountryLookup lookup(folder);
    struct Case {
        const char* address;
        const char* country;
    };
    const Case cases[] = {
        {"8.8.8.8", "US"},        // a public resolver in the United States
        {"193.0.6.139", "NL"},    // the RIPE NCC, Amsterdam
        {"202.12.29.205", "AU"},  // APNIC, Brisbane
        {"200.3.14.10", "UY"},    // LACNIC, Montevideo
        {"133.11.0.1", "JP"},     // the University of Tokyo
        {"127.0.0.1", ""},        // loopback and private addresses have no country
        {"10.0.0.1", ""},
        {"192.168.1.1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookup.country(c.address), c.country) << c.address;
}
