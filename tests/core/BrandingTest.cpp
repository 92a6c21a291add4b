// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/registry/Branding.h"
#include "core/registry/RegSettings.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::core;
using values::Variant;

namespace {

// Checks how program settings and branding values are read from and written to a registry kept in
// files. Each test gets two fresh folders, one for the machine-wide root and one for the per-user
// root, so nothing saved by one test is met by another. GetRegSetting, SaveRegSetting and
// readBranding work in the machine root, GetSetting and SaveSetting in the user root. They share
// one registry object, whose class, section and value keys some tests also set by hand.
class RegSettingsTest : public ::testing::Test {
protected:
    // The order of these members matters: the store is built from the two folder paths and the
    // registry object from the store, and they are destroyed in reverse.
    test::TempDir machine, user;
    RegistryStore store{machine.path(), user.path()};
    cRegistry reg{store};
};

}  // namespace

TEST_F(RegSettingsTest, WithNoProductKeyEveryValueIsItsDefaultAndTheFirstSaveCreatesTheKey)
{
    for (const RegSettingDefault& v : regSettingDefaults())
        EXPECT_EQ(GetRegSetting(reg, "Ostrel", v.section, v.name, Variant(v.fallback)), Variant(v.fallback)) << v.name;

    SaveRegSetting(reg, "Ostrel", "Settings", "DatabaseVersion", Variant(int16_t(1)));
    // A number was saved, yet the text "1" is expected back. The fallback "0" differs from it, so
    // a value that was not found would show.
    EXPECT_EQ(GetRegSetting(reg, "Ostrel", "Settings", "DatabaseVersion", Variant("0")), Variant("1"));
    reg.setSectionKey("Software\\Quorvane\\Ostrel\\Settings");
    EXPECT_TRUE(reg.KeyExists());
}

TEST_F(RegSettingsTest, AnEmptyStoredTextIsReturnedNotTheDefault)
{
    SaveRegSetting(reg, "Ostrel", "Settings", "EmailAddresses", Variant(""));
    EXPECT_EQ(GetRegSetting(reg, "Ostrel", "Settings", "EmailAddresses", Variant("x@y")), Variant(""));
    SaveRegSetting(reg, "Ostrel", "Settings", "ShowTraceView", Variant(false));
    // A boolean comes back as the word "False". The fallback "True" tells the stored value from a
    // missing one.
    EXPECT_EQ(GetRegSetting(reg, "Ostrel", "Settings", "ShowTraceView", Variant("True")), Variant("False"));
}

TEST_F(RegSettingsTest, AnotherTitleKeepsItsOwnValues)
{
    SaveRegSetting(reg, "Ostrel", "Settings", "DDFPath", Variant("/a/"));
    SaveRegSetting(reg, "WebWatch", "Settings", "DDFPath", Variant("/b/"));
    EXPECT_EQ(GetRegSetting(reg, "Ostrel", "Settings", "DDFPath", Variant()), Variant("/a/"));
    EXPECT_EQ(GetRegSetting(reg, "WebWatch", "Settings", "DDFPath", Variant()), Variant("/b/"));
}

TEST_F(RegSettingsTest, AFailedSaveChangesNothingAndIsNotReported)
{
    machine.write("machine.reg", "");
    std::filesystem::create_directory(machine / "machine.reg.lock");  // the lock cannot be taken
    SaveRegSetting(reg, "Ostrel", "Settings", "DDFPath", Variant("/a/"));
    // Getting the fallback back is the proof that nothing was stored, as the failed save neither
    // throws nor says so.
    EXPECT_EQ(GetRegSetting(reg, "Ostrel", "Settings", "DDFPath", Variant("none")), Variant("none"));
}

TEST_F(RegSettingsTest, BrandingValuesComeFromTheFixedKeyWithDefaults)
{
    Branding b = readBranding(reg);
    EXPECT_EQ(b.AppTitle, "Ostrel");
    EXPECT_EQ(b.AppDomain, Branding::DEFAULT_APP_DOMAIN);

    // setValue writes to the place and type chosen by the setters before it. Class and section
    // stay in force for AppDomain below, so only the name and type are set again there.
    reg.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
    reg.setSectionKey(Branding::BRANDING_KEY);
    reg.setValueKey("AppTitle");
    reg.setValueType(cRegistry::REG_SZ);
    ASSERT_TRUE(reg.setValue(Variant("WebWatch")));
    reg.setValueKey("AppDomain");
    reg.setValueType(cRegistry::REG_DWORD);
    ASSERT_TRUE(reg.setValue(Variant(int32_t(0))));  // a number 0 counts as missing
    b = readBranding(reg);
    EXPECT_EQ(b.AppTitle, "WebWatch");
    EXPECT_EQ(b.AppDomain, Branding::DEFAULT_APP_DOMAIN);
}

TEST_F(RegSettingsTest, PerUserSettingsLiveInTheUserRootAndFallBackWhenMissing)
{
    EXPECT_EQ(GetSetting(reg, "Quorvane", "OstrelViewer", "ViewType", "4"), "4");
    SaveSetting(reg, "Quorvane", "OstrelViewer", "ViewType", "2");
    SaveSetting(reg, "Quorvane", "OstrelViewer", "LastSite", "");
    EXPECT_EQ(GetSetting(reg, "Quorvane", "OstrelViewer", "ViewType", "4"), "2");
    EXPECT_EQ(GetSetting(reg, "Quorvane", "OstrelViewer", "LastSite", "x"), "");  // stored empty, not missing
    // The same value name under another application is still missing, so its fallback "4" is given
    // and not the "2" saved for OstrelViewer.
    EXPECT_EQ(GetSetting(reg, "Quorvane", "OstrelCharts", "ViewType", "4"), "4");
    EXPECT_TRUE(std::filesystem::exists(user.path() / "user.reg"));
    EXPECT_FALSE(std::filesystem::exists(machine.path() / "machine.reg"));
}

TEST(ReplaceAppPlaceholders, ReplacesEveryExactPlaceholder)
{
    Branding b;
    b.AppTitle = "Ostrel";
    b.AppDomain = "https://example.org/";
    // Placeholders are matched with their case, so [apptitle] stays as it is while both [APPTITLE]
    // are replaced.
    EXPECT_EQ(ReplaceAppPlaceholders("[APPTITLE] and [APPTITLE] at [APPDOMAIN]; [apptitle]", b),
        "Ostrel and Ostrel at https://example.org/; [apptitle]");
    b.AppTitle = "[APPDOMAIN]";  // the title is put in first, so its text is replaced too
    EXPECT_EQ(ReplaceAppPlaceholders("[APPTITLE]", b), "https://example.org/");
}
