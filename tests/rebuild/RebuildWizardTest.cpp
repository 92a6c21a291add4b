// SPDX-License-Identifier: GPL-3.0-or-later
// The wizard's refusals, its confirmation and its end, on the model and on the window.
#include "RebuildFixture.h"

#include "rebuild/RebuildWizard.h"
#include "rebuild/frmLog.h"

#include "core/registry/RegSettings.h"
#include "tablestore/TBDBF.h"

#include <QLabel>
#include <QPushButton>

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;
using platform::PromptAnswer;

// The smallest setup that a wizard can complete: one site of type 2 and a log with one line, which
// gives the exact counts of 1 in the final statistics.
struct WizardSetup : RebuildSetup {
    WizardSetup()
    {
        dir.write("logs/day.log",
            "10.0.0.1 - - [09/Mar/2024:10:00:00 +0000] \"GET /a.htm HTTP/1.1\" 200 5 \"-\" \"Mozilla/4.0\"\n");
        addSite(2, (dir / "logs").string() + "/");
    }
    // Texts in the order the boxes were shown, so that comparing the whole vector also catches an
    // additional box.
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& prompt : prompter.shown)
            texts.push_back(prompt.text);
        return texts;
    }
};

// Both refusals come from Form_Load, before any confirmation is asked. Each case changes the setup
// first, and the wizard is then built from its parts.
TEST(RebuildWizard, RefusesWithoutALocalSite)
{
    struct Case {
        const char* name;
        std::function<void(WizardSetup&)> arrange;
        const char* box;
    };
    const Case cases[] = {
        {"no site", [](WizardSetup& s) { s.sites.Sites.clear(); },
            "No Sites have been setup. Use Ostrel first to setup at least 1 web site for monitoring, then re-run this "
            "Wizard to create the Ostrel Database from the sites' log files."},
        {"every site over FTP", [](WizardSetup& s) { s.sites.Sites[0].FTP = true; },
            "All sites are accessed via FTP. This utility only works with directly accessible log files."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WizardSetup setup;
        c.arrange(setup);
        rebuild::RebuildWizard wizard(setup.parts(), nullptr);
        EXPECT_FALSE(wizard.Form_Load());
        // Exactly one box: the refusal itself, with no question before or after it.
        EXPECT_EQ(setup.boxes(), std::vector<std::string>{c.box});
    }
}

// The wizard loads normally here, and the refusal comes after the user has confirmed. Each case
// takes the tables in its own way and returns a holder that keeps them taken until the end of the
// loop turn; the service case needs none, as a registry value is enough.
TEST(RebuildWizard, RefusesToStartWhileTheTablesAreTaken)
{
    struct Case {
        const char* name;
        std::function<std::shared_ptr<void>(WizardSetup&)> take;
        std::string box;
        // What start() returns: true when the refusal ends the wizard, false when its window stays
        // open.
        bool ends;
    };
    const std::string held = "Failed to create database. Ostrel may still be running. Please close Ostrel or stop "
                             "the Ostrel Service and try again.";
    const Case cases[] = {
        {"monitor running as a service",
            [](WizardSetup& s) {
                core::SaveRegSetting(s.registry, "Ostrel", "Settings", "ServiceRunning", "True");
                return std::shared_ptr<void>();
            },
            "Ostrel is currently running as a service. Please stop the service first before running this utility.",
            true},
        {"monitor holding the data folder",
            [](WizardSetup& s) {
                auto lock = platform::FileLock::tryAcquire(s.data / platform::FileLock::MONITOR_LOCK_FILE);
                // The lock is moved into shared ownership, so it is held for as long as the caller
                // keeps the returned pointer, although that pointer's type hides what it owns.
                return std::shared_ptr<void>(std::make_shared<platform::FileLock>(std::move(*lock.value())));
            },
            held, false},
        {"another program holding a table",
            [](WizardSetup& s) {
                // A finished rebuild first creates the tables, so that there is a Pages table to
                // hold open. Its boxes, if there were some, are cleared to leave just those of the
                // wizard.
                EXPECT_EQ(s.run(), rebuild::RebuildRun::Outcome::Finished);
                s.prompter.shown.clear();
                auto table = std::make_shared<tablestore::TBDBF>();
                table->Init();
                table->setDDFPath(s.data.string());
                table->setTableName("Pages");
                EXPECT_EQ(table->OpenRecordSet(), 0);
                // This pointer shares ownership with table, so the record set stays open after the
                // lambda returns.
                return std::shared_ptr<void>(table, table.get());
            },
            held, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WizardSetup setup;
        // Must stay alive until the checks are done. Being declared after setup, it is destroyed
        // first and lets go before the test folder is removed.
        const auto holder = c.take(setup);
        // Taken after the case has been arranged, because the last case fills the tables itself.
        const auto before = dumpFolder(setup.data);
        rebuild::RebuildWizard wizard(setup.parts(), nullptr);
        ASSERT_TRUE(wizard.Form_Load());
        setup.prompter.answers = {PromptAnswer::Yes};
        EXPECT_EQ(wizard.start(), c.ends);
        ASSERT_FALSE(setup.prompter.shown.empty());
        // The last box is compared, since the confirmation may have been shown before the refusal.
        EXPECT_EQ(setup.prompter.shown.back().text, c.box);
        // Checked for the cases that keep the wizard open; when c.ends is true the condition holds
        // whatever the button's state.
        EXPECT_FALSE(wizard.state().startEnabled && !c.ends) << "Start stays disabled after the failure";
        EXPECT_EQ(dumpFolder(setup.data), before);
        EXPECT_FALSE(fs::exists(setup.data / "Rebuild"));
    }
}

TEST(RebuildWizard, NoToAreYouSureKeepsTheWelcomePage)
{
    // Cancel must count as a refusal just as No does: the page stays 1, Start can be pressed
    // again, and no second box follows.
    for (PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Cancel}) {
        WizardSetup setup;
        rebuild::RebuildWizard wizard(setup.parts(), nullptr);
        setup.prompter.answers = {answer};
        EXPECT_FALSE(wizard.start());
        EXPECT_EQ(wizard.state().page, 1);
        EXPECT_TRUE(wizard.state().startEnabled);
        EXPECT_EQ(setup.boxes(), std::vector<std::string>{"Are you sure?"});
    }
}

TEST(RebuildWizard, WindowRunsToTheStatistics)
{
    WizardSetup setup;
    // The wizard needs its refresh callback before the window exists, and the window needs the
    // wizard. The pointer breaks this circle: it is null until the view is built, and the callback
    // does nothing until then.
    rebuild::frmLog* window = nullptr;
    rebuild::RebuildWizard wizard(setup.parts(), [&] {
        if (window)
            window->refresh();
    });
    rebuild::frmLog view(wizard);
    window = &view;
    EXPECT_EQ(view.windowTitle(), "Analyze Log Files Wizard");
    setup.prompter.answers = {PromptAnswer::Yes};
    // The button is found by its caption. click() runs the connected slots before it returns, so
    // the whole rebuild has ended when the outcome is read below.
    for (QPushButton* button : view.findChildren<QPushButton*>())
        if (button->text() == "Start >")
            button->click();
    ASSERT_EQ(wizard.outcome(), rebuild::RebuildRun::Outcome::Finished);
    // The confirmation and then the statistics, which is why index 1 is read next.
    ASSERT_EQ(setup.prompter.shown.size(), 2u);
    const std::string& statistics = setup.prompter.shown[1].text;
    // The beginning and the end are compared separately because the elapsed time between them
    // differs from run to run.
    EXPECT_TRUE(statistics.starts_with("Scan Complete. \r\n\r\nScanned 1 lines in ")) << statistics;
    EXPECT_TRUE(statistics.ends_with(
        "\r\n\r\n1 visit records added.\r\n1 page view records added.\r\n0 exception records added.\r\n"))
        << statistics;
    EXPECT_EQ(wizard.state().note, "Scan Completed.");
}

// Checks the text functions on set numbers, without a run. 12.4 seconds is shown as 12, and the
// rate follows from that whole number: 1234 / 12 = 102.8, cut to 102, whereas 1234 / 12.4 would
// give 99.
TEST(RebuildWizard, StatisticsTexts)
{
    rebuild::RebuildStatistics s;
    s.LinesRead = 1234;
    s.seconds = 12.4;
    s.VisitsAdded = 5;
    EXPECT_TRUE(rebuild::RebuildRun::statisticsText(s, false).starts_with(
        "Scan Complete. \r\n\r\nScanned 1234 lines in 12 Seconds\r\n102 lines per second.\r\n"));
    // With true as the second argument, the duration and the rate are left out and the line ends
    // after the count.
    EXPECT_TRUE(
        rebuild::RebuildRun::statisticsText(s, true).starts_with("Scan Complete. \r\n\r\nScanned 1234 lines.\r\n"));
    // From minutes upwards the time is split: 125 = 2 * 60 + 5.
    s.seconds = 125;
    EXPECT_NE(rebuild::RebuildRun::statisticsText(s, false).find(" in 2 Minutes 5 seconds"), std::string::npos);
    s.RefusedInserts = 3;
    EXPECT_NE(rebuild::RebuildRun::statisticsText(s, false).find("3 records refused"), std::string::npos);
    // The pairs sit on the limits between units. 10000 is still written in bytes and 10001 becomes
    // 10K; 1000000 gives 1000K, so a K is 1000 bytes and not 1024. 2500000 is shown in Mb with two
    // decimals, and -1 stands for a size that is not known.
    const std::pair<int64_t, const char*> sizes[] = {{-1, "Unknown"}, {512, " 512Bytes"}, {10000, " 10000Bytes"},
        {10001, "10K"}, {1000000, "1000K"}, {2500000, "2.50Mb"}};
    for (const auto& [size, text] : sizes)
        EXPECT_EQ(rebuild::RebuildRun::sizeText(size), text) << size;
}

}  // namespace
}  // namespace ostrel::test
