// SPDX-License-Identifier: GPL-3.0-or-later
// Saves of the site dialogs that the disk refuses: the dialog says so and stays open with the
// user's entries, the sites file on disk stays the old one whole, and the site table is as it was.
#include "dialogs/NewSiteWizard.h"
#include "dialogs/SiteProperties.h"

#include "DialogsFixture.h"
#include "OptionsFixture.h"

#include "tests/support/FileSizeLimit.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace ostrel;
using namespace ostrel::dialogs;
using namespace ostrel::dialogs::test;

namespace {

class DialogsFaultTest : public DialogsFixture {
protected:
    ScriptedFtp ftp;
    std::string oldFile;

    void SetUp() override
    {
        logs.write("a/access.log", "x\n");
        logs.write("b/access.log", "x\n");
        sites.Sites.resize(1);
        sites.Sites[0].Name = "Shop";
        sites.Sites[0].Domain = "www.shop.example";
        sites.Sites[0].Folder = (logs / "a").string();
        sites.Sites[0].Mask = "*.log";
        ASSERT_TRUE(core::WriteINI(files, sites));
        oldFile = sitesFile();
    }

    /// Makes the program folder read-only for this process, as a read-only mount does; false
    /// when this machine allows neither.
    bool programFolderReadOnly()
    {
        if (::geteuid() != 0) {
            std::filesystem::permissions(
                program.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            return true;
        }
        // Root writes through any permission: a read-only bind mount in a mount space of our own.
        const std::string folder = program.path().string();
        return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    void expectRefusedSave(const std::function<void()>& fault)
    {
        const core::SiteTable before = sites;
        // An edit that changes the log source, so the scan state would be reset too.
        SiteProperties dialog(parts, 1);
        dialog.Load();
        dialog.controls().txtLog = (logs / "b").string();
        dialog.controls().cmboFreq = 5;
        fault();
        EXPECT_EQ(dialog.btnOK(), SiteProperties::Outcome::Failed);
        EXPECT_EQ(dialog.controls().txtLog, (logs / "b").string());
        EXPECT_TRUE(sites.Sites == before.Sites);

        NewSiteWizard wizard(parts, ftp);
        wizard.Load();
        wizard.controls().txtDomain = "www.new.example";
        wizard.controls().txtLoc = (logs / "b").string();
        wizard.SavelogFile();
        EXPECT_FALSE(wizard.closed());
        EXPECT_EQ(sites.SiteCount(), 1);
        EXPECT_TRUE(sites.AlertRules.empty());
        EXPECT_EQ(state.CurrentSite, 0);
        EXPECT_EQ(treeRebuilt, 0);

        const std::vector<std::string> shown = boxes();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_NE(shown[0].find("The site was not saved"), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find("frmProperties.btnOK_Click"), std::string::npos) << shown[0];
        EXPECT_NE(shown[1].find("frmWizard.SaveLogFile"), std::string::npos) << shown[1];
        EXPECT_EQ(sitesFile(), oldFile);
    }
};

}  // namespace

// 2026-12-18, issue 41: a site dialog's save on a full disk.
TEST_F(DialogsFaultTest, ASaveOnAFullDiskKeepsTheOldSitesFileAndTheDialogOpen)
{
    std::unique_ptr<ostrel::test::FileSizeLimit> full;
    expectRefusedSave([&] { full = std::make_unique<ostrel::test::FileSizeLimit>(64); });
}

// 2026-12-18, issue 41: a site dialog's save into a read-only program folder.
TEST_F(DialogsFaultTest, ASaveIntoAReadOnlyProgramFolderKeepsTheOldSitesFileAndTheDialogOpen)
{
    if (!programFolderReadOnly())
        GTEST_SKIP() << "no way to make a folder read-only here";
    expectRefusedSave([] {});
    // Writable again, so the folder can be cleaned up.
    if (::geteuid() == 0)
        ::umount(program.path().string().c_str());
    else
        std::filesystem::permissions(program.path(), std::filesystem::perms::owner_all);
}

namespace {

using OptionsFaultTest = OptionsFixture;

// 2026-12-18, issue 42: the options dialog's OK on a full disk, failing at either file.
TEST_F(OptionsFaultTest, OkOnAFullDiskKeepsTheOldFilesTheSettingsAndTheDialogOpen)
{
    ASSERT_TRUE(dialog().btnOK());
    const std::string oldSettings = ostrel::test::TempDir::read(program / "SETTINGS.INI");
    const std::string oldEngines = ostrel::test::TempDir::read(data / "Search engines.txt");
    // The first limit stops the search engines' file, the second only SETTINGS.INI.
    for (rlim_t limit : {rlim_t(64), rlim_t(1000)}) {
        const core::GlobalSettings before = settings;
        OptionsDialog model = dialog();
        model.controls().txtMins = "30";
        model.controls().refGrid[1].Name = "Renamed";
        {
            ostrel::test::FileSizeLimit full(limit);
            EXPECT_FALSE(model.btnOK()) << limit;
        }
        EXPECT_TRUE(settings == before) << limit;
        EXPECT_EQ(model.controls().txtMins, "30");
        const std::vector<std::string> shown = boxes();
        ASSERT_EQ(shown.size(), 1u) << limit;
        EXPECT_NE(shown[0].find("The settings were not saved"), std::string::npos) << shown[0];
        EXPECT_EQ(ostrel::test::TempDir::read(program / "SETTINGS.INI"), oldSettings) << limit;
        if (limit < 100) {
            EXPECT_EQ(ostrel::test::TempDir::read(data / "Search engines.txt"), oldEngines);
            EXPECT_EQ(engines[1].Name, "Yahoo!");
        }
    }
    EXPECT_EQ(sqlSwitched.size(), 1u);
}

}  // namespace
