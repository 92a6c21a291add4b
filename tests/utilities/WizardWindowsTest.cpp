// SPDX-License-Identifier: GPL-3.0-or-later
// The two wizard windows over their models, offscreen: what the user ticks reaches the model, and
// an unattended archiving run closes its window by itself.
#include "ArchiveFixture.h"
#include "CompanionFiles.h"

#include "utilities/archive/frmOTZIP.h"
#include "utilities/siteimport/frmSitelore.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace ostrel;
using namespace ostrel::siteimport;
using test::ArchiveRun;
namespace fs = std::filesystem;

TEST(frmSitelore, TicksOfTheListReachTheImport)
{
    test::CompanionFiles c;
    std::vector<IISSite> server(2);
    for (size_t n = 0; n < server.size(); ++n) {
        server[n].ServerComment = server[n].HostHeader = "host" + std::to_string(n) + ".example.com";
        server[n].LogFileDirectory = "/var/log/apache2/";
        server[n].LogFileMask = "host" + std::to_string(n) + ".log*";
        server[n].LogEnabled = server[n].LogFormatKnown = true;
        server[n].ServerState = SERVER_STARTED;
    }
    // The reader passed in copies the two prepared hosts, so no web server configuration is
    // needed. It holds them by reference, so they have to outlive the wizard.
    SiteImportWizard wizard{core::Branding{}, c.files, c.data.path(),
        [&](std::vector<IISSite>& s, std::vector<std::string>&) { s = server; }, c.prompter, c.errors};
    // Read before the window is built, so the window meets a model that already has its hosts.
    wizard.ReadIISSites();
    frmSitelore window(wizard);
    window.show();
    ASSERT_EQ(window.sitesGrid()->rowCount(), 2);
    EXPECT_EQ(window.sitesGrid()->item(1, 3)->text(), "host1.example.com");
    EXPECT_EQ(window.sitesGrid()->item(0, 0)->checkState(), Qt::Checked);
    // Without a name, findChild takes the first check box it meets, so a further one in the window
    // could change which is ticked. The ticks in the grid are table items, not widgets, and are
    // not found this way.
    window.findChild<QCheckBox*>()->setChecked(true);
    window.nextButton()->click();
    ASSERT_EQ(wizard.page(), 2);
    window.sitesGrid()->item(0, 0)->setCheckState(Qt::Unchecked);
    window.nextButton()->click();
    ASSERT_EQ(wizard.page(), 3);
    ASSERT_EQ(wizard.NewSites.SiteCount(), 1);
    // Sites count from 1 while grid rows count from 0: with row 0 unticked, row 1 becomes site 1.
    EXPECT_EQ(wizard.NewSites.site(1).Name, "host1.example.com");
    EXPECT_EQ(window.nextButton()->text(), "Next");
}

TEST_F(ArchiveRun, UnattendedWindowRunsAndClosesItself)
{
    addSite("Shop", logs1.folder(), "*.log");
    writeLog(logs1, "old.log", "old", 45);
    auto w = wizard(true);
    archive::frmOTZIP window(*w);
    window.show();
    // Waiting keeps the event loop turning, so the run and the closing can happen without a click;
    // after ten seconds the check fails.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 10000));
    // Tells a finished run from a dismissed window, as a dialog that is merely closed reports
    // Rejected.
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(fs::exists(logs1 / "old.log"));
    EXPECT_TRUE(prompter.shown.empty());
}
