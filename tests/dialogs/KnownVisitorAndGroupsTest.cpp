// SPDX-License-Identifier: GPL-3.0-or-later
// The known-visitor and DNS group dialogs: their forms over open visitors and the settings files,
// and their windows driven offscreen.
#include "dialogs/DnsGroups.h"
#include "dialogs/KnownVisitor.h"
#include "dialogs/frmGroup.h"
#include "dialogs/frmKnownVisitor.h"

#include "core/fakes/RecordingConsole.h"
#include "core/settings/SettingsIni.h"
#include "platform/PasswordProtection.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingPrompter.h"

#include "tests/support/TempDir.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace ostrel;
using namespace ostrel::dialogs;
using ostrel::test::TempDir;

namespace {

// Checks two small dialogs first through their forms, without a window, and then through the real
// windows. Both take a key of the form "site:address" that points at an open visitor, and both
// reach the outside through callbacks, which the tests replace with recorders or with the real
// settings writer. For the known visitor the recorders show which name was stored and which visit
// was redrawn. For the DNS groups the proof is SETTINGS.INI in a temporary folder, read back the
// way the monitor reads it.
core::CurrentVisitor visitor(int32_t site, const std::string& address, const std::string& dns)
{
    core::CurrentVisitor v;
    v.SiteNumber = site;
    v.IPAddress = address;
    v.DNS = dns;
    return v;
}

/// The database side of the known-visitor dialog: stored names by address, and the calls.
struct KnownVisitorRun {
    // Declared before form, which is handed this list when it is built. Entries are addressed from
    // 1: the second one added is visitors[2].
    core::CurrentVisitors visitors;
    std::map<std::string, std::string> names{{"10.0.0.7", "Old Name"}};
    std::vector<std::string> changed;  // "address=name"
    std::vector<int32_t> redrawn;
    // The callbacks capture this, so a run has to stay where it was built; a copy's form would
    // still record into the original. Storing a name is recorded in changed and leaves names as it
    // was, so a later lookup still gives the old one.
    KnownVisitor form{KnownVisitorParts{
        [](std::string_view address) { return address == "10.0.0.7" ? std::string("gw.example.net") : ""; },
        [this](std::string_view address) {
            auto it = names.find(std::string(address));
            return it == names.end() ? std::string() : it->second;
        },
        [this](std::string_view address, std::string_view name) {
            changed.push_back(std::string(address) + "=" + std::string(name));
        },
        visitors, [this](int32_t index) { redrawn.push_back(index); }}};
};

}  // namespace

TEST(KnownVisitor, ShowsTheStoredNamesAndStoresTheNewOneForTheFirstOpenVisitOfTheAddress)
{
    KnownVisitorRun r;
    r.visitors.add(visitor(1, "10.0.0.9", "other"));
    r.visitors.add(visitor(1, "10.0.0.7", "gw.example.net"));
    r.visitors.add(visitor(3, "10.0.0.7", "gw.example.net"));
    // The key names site 3, yet the visit updated below is the one on site 1: the address alone
    // decides which open visit is taken.
    r.form.load("3:10.0.0.7");
    ASSERT_TRUE(r.form.filled());
    EXPECT_EQ(r.form.lblIP(), "10.0.0.7");
    EXPECT_EQ(r.form.lblDNS(), "gw.example.net");
    EXPECT_EQ(r.form.txtName, "Old Name");

    r.form.txtName = "Head Office";
    r.form.btnOK();
    EXPECT_EQ(r.changed, std::vector<std::string>{"10.0.0.7=Head Office"});
    EXPECT_EQ(r.redrawn, std::vector<int32_t>{2});
    EXPECT_EQ(r.visitors[2].FriendlyName, "Head Office");
    EXPECT_EQ(r.visitors[3].FriendlyName, "") << "only the first open visit shows it at once";
}

TEST(KnownVisitor, KeysAndNamesAtTheirEdges)
{
    // An empty changed list means that OK stores nothing for that key.
    struct Case {
        const char* key;
        std::string typed;
        std::vector<std::string> changed;
    };
    // 29 bytes; the second "ü" takes bytes 25 and 26, so the cut keeps 24.
    const std::string longName = "Zweigstelle M\xC3\xBC"
                                 "nchen-AbX\xC3\xBC"
                                 "ber";
    // The key is split at its first colon, so "2:2001:db8::1" gives the address 2001:db8::1 with
    // its own colons intact. An empty name is still stored, which clears the old one. The long
    // name would be cut at 25 bytes, but that would halve a two-byte letter, so 24 bytes are kept.
    const Case cases[] = {
        {"no colon", "Name", {}},
        {"2:2001:db8::1", "IPv6", {"2001:db8::1=IPv6"}},
        {"1:10.0.0.7", "", {"10.0.0.7="}},
        {"1:10.0.0.7", longName, {"10.0.0.7=" + longName.substr(0, 24)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A new run per case keeps changed from carrying over, and its list of open visitors is
        // empty, so nothing can be redrawn.
        KnownVisitorRun r;
        r.form.load(c.key);
        r.form.txtName = c.typed;
        r.form.btnOK();
        EXPECT_EQ(r.changed, c.changed);
        EXPECT_TRUE(r.redrawn.empty()) << "no open visit of the address";
    }
}

namespace {

class DnsGroupsTest : public ::testing::Test {
protected:
    /// The masks as the monitor reads SETTINGS.INI back.
    std::array<std::string, DNS_GROUP_ROWS> reread()
    {
        // Starts from settings of its own, so a mask can reach the result just through the file.
        // With valueOr(false) an error and a plain false both fail the check.
        core::GlobalSettings fresh;
        EXPECT_TRUE(core::readSettingsIni(files, fresh).valueOr(false));
        return fresh.DNSMasks;
    }
    std::string settingsFile() { return TempDir::read(program / "SETTINGS.INI"); }

    // Three separate folders: program receives the INI files, data the log, and machine belongs to
    // the password protection. They are declared first because the members below are built from
    // their paths.
    TempDir program, data, machine;
    platform::FakeClock clock;
    core::ProgramLog log{data.path(), clock};
    platform::PasswordProtection passwords{machine.path()};
    core::SettingsFiles files{program.path(), "Ostrel", passwords, log};
    platform::RecordingPrompter prompter;
    core::RecordingConsole console;
    core::ErrorReporter errors{log, prompter, console, [] { return false; }, "Ostrel"};
    core::GlobalSettings settings;
    std::vector<core::ExType> exTypes;
    core::CurrentVisitors visitors;
    std::vector<std::string> help;
    // Saving goes through the real WriteSettingsINI, so a successful OK leaves files that can be
    // inspected; help topics are just recorded.
    DnsGroupsParts parts{settings, visitors, prompter, errors, core::Branding{},
        [this] { return core::WriteSettingsINI(files, settings, exTypes); },
        [this](const std::string& topic) { help.push_back(topic); }};
};

}  // namespace

TEST_F(DnsGroupsTest, MasksAreStoredPackedAndTrimmedAndTheEngineReadsThemAll)
{
    settings.DNSMasks[0] = "*.old.example";
    DnsGroups form(parts);
    form.load(std::nullopt);
    EXPECT_EQ(form.rows()[0], "*.old.example");
    EXPECT_FALSE(form.editRow());
    EXPECT_EQ(form.intro(),
        "Creating a group allows Ostrel to show visitors with similar DNS Names together as "
        "single visitors.");

    // Leaves gaps on purpose. Rows 0, 3 and 6 have to end up as masks 0, 1 and 2, with the outer
    // spaces gone and the capitals kept, and row 8 counts as empty because it holds spaces alone.
    form.rows()[0] = "*.dialup.Example.NET";
    form.rows()[3] = "  cache-??.proxy.*  ";
    form.rows()[6] = "host$";
    form.rows()[8] = "   ";
    ASSERT_TRUE(form.btnOK());
    EXPECT_TRUE(prompter.shown.empty());
    // The elements not listed are empty strings, so comparing the arrays also proves that nothing
    // is left behind the third mask.
    const std::array<std::string, DNS_GROUP_ROWS> expected{"*.dialup.Example.NET", "cache-??.proxy.*", "host$"};
    EXPECT_EQ(settings.DNSMasks, expected);
    EXPECT_EQ(reread(), expected);
    // The file numbers masks from 1, so the third packed mask is DNSMask3, and empty rows get no
    // line.
    EXPECT_NE(settingsFile().find("DNSMask3=host$\r\n"), std::string::npos);
    EXPECT_EQ(settingsFile().find("DNSMask4"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(program / "EXTYPES.INI"));

    form.btnHelp();
    EXPECT_EQ(help, std::vector<std::string>{"DNSGroups"});
}

TEST_F(DnsGroupsTest, AVisitorsHostNameGoesIntoTheFirstEmptyRowAndMustBecomeAMask)
{
    settings.DNSMasks[0] = "*.a.example";
    settings.DNSMasks[1] = "*.b.example";
    visitors.add(visitor(2, "192.0.2.5", "pool-5.dialup.example.net"));
    DnsGroups form(parts);
    // Rows 0 and 1 are taken, so the visitor's host name lands in row 2, and editRow reports that
    // row for editing.
    form.load(std::string("2:192.0.2.5"));
    ASSERT_EQ(form.editRow(), std::optional<size_t>(2));
    EXPECT_EQ(form.rows()[2], "pool-5.dialup.example.net");

    // The prefilled name holds no mask character, so OK refuses it before anything is stored or
    // written.
    EXPECT_FALSE(form.btnOK());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, platform::PromptIcon::Information);
    EXPECT_EQ(prompter.shown[0].title, "Ostrel");
    EXPECT_TRUE(prompter.shown[0].text.starts_with("pool-5.dialup.example.net\r\n\r\nThere are no mask characters "
                                                   "in this DNS Name. For groups to work you need to use masks. "
                                                   "For example: "))
        << prompter.shown[0].text;
    EXPECT_EQ(settings.DNSMasks[2], "") << "nothing stored";
    EXPECT_FALSE(std::filesystem::exists(program / "SETTINGS.INI"));

    // The same form is corrected and confirmed again: a refusal leaves it usable.
    form.rows()[2] = "*.dialup.example.net";
    EXPECT_TRUE(form.btnOK());
    EXPECT_EQ(reread()[2], "*.dialup.example.net");
}

TEST_F(DnsGroupsTest, UnknownKeysAndAFullTableLeaveTheRowsAlone)
{
    visitors.add(visitor(1, "192.0.2.5", "host.example"));
    for (size_t i = 0; i < DNS_GROUP_ROWS; ++i)
        settings.DNSMasks[i] = "*.m" + std::to_string(i);
    // Three ways to get no edit row: the first key finds its visitor but no row is empty, the
    // second address has no open visit, and the third key is empty.
    for (const std::optional<std::string>& key : {std::optional<std::string>("1:192.0.2.5"),
             std::optional<std::string>("1:192.0.2.6"), std::optional<std::string>("")}) {
        DnsGroups form(parts);
        form.load(key);
        EXPECT_FALSE(form.editRow());
        EXPECT_EQ(form.rows(), settings.DNSMasks);
    }
}

TEST_F(DnsGroupsTest, AllRowsEmptyWritesNoMaskLine)
{
    settings.DNSMasks[0] = "*.old.example";
    DnsGroups form(parts);
    form.load(std::nullopt);
    form.rows()[0].clear();
    ASSERT_TRUE(form.btnOK());
    EXPECT_EQ(settings.DNSMasks, (std::array<std::string, DNS_GROUP_ROWS>{}));
    EXPECT_EQ(settingsFile().find("DNSMask"), std::string::npos);
}

// 2026-12-18, issue 42: a settings file the disk refuses is said so, the dialog stays open and
// the masks in memory stay those on disk.
TEST_F(DnsGroupsTest, AWriteTheDiskRefusesKeepsTheOldMasksAndTheDialogOpen)
{
    settings.DNSMasks[0] = "*.old.example";
    std::filesystem::create_directory(program / "SETTINGS.INI");  // refused whoever runs the test
    DnsGroups form(parts);
    form.load(std::nullopt);
    form.rows()[0] = "*.new.example";
    EXPECT_FALSE(form.btnOK());
    // The write failed, so the settings must still hold the mask they had before OK.
    EXPECT_EQ(settings.DNSMasks[0], "*.old.example");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, platform::PromptIcon::Critical);
    EXPECT_NE(prompter.shown[0].text.find("The DNS groups were not saved: "), std::string::npos)
        << prompter.shown[0].text;
}

TEST_F(DnsGroupsTest, TheWindowOpensTheVisitorsRowAndOkStoresTheTypedMasks)
{
    visitors.add(visitor(2, "192.0.2.5", "pool-5.dialup.example.net"));
    // Held by a raw pointer because the window deletes itself after closing. The QPointer below
    // turns null at that moment, which is how the deletion is observed.
    auto* window = new frmGroup(parts, std::string("2:192.0.2.5"), nullptr);
    window->show();
    QApplication::processEvents();
    QPointer<frmGroup> alive(window);
    auto* grid = window->findChild<QTableWidget*>("GridGroups");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(window->windowTitle(), "DNS Groups");
    // Column 0 shows the row number counted from 1, so row 49 reads "50"; column 1 holds the mask.
    EXPECT_EQ(grid->rowCount(), 50);
    EXPECT_EQ(grid->item(49, 0)->text(), "50");
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(grid->item(0, 1)->text(), "pool-5.dialup.example.net");
    // While a cell is being edited, Qt keeps its line edit as a child of the grid's viewport.
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "the cell is open for editing";
    EXPECT_EQ(editor->text(), "pool-5.dialup.example.net");

    editor->setText("*.dialup.example.net");
    QTest::keyClick(editor, Qt::Key_Return);  // ends the edit, and only that
    QApplication::processEvents();
    EXPECT_TRUE(alive);
    EXPECT_TRUE(prompter.shown.empty()) << prompter.shown.front().text;
    EXPECT_EQ(grid->item(0, 1)->text(), "*.dialup.example.net");
    // Typed into row 5 but expected as mask 1, since the window stores packed masks like the form
    // does.
    grid->item(5, 1)->setText("cache-??.*");
    window->findChild<QPushButton*>("btnOK")->click();
    QApplication::processEvents();
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(settings.DNSMasks[0], "*.dialup.example.net");
    EXPECT_EQ(settings.DNSMasks[1], "cache-??.*");
    // processEvents does not carry out a deferred deletion posted at the same event loop level, so
    // it is sent explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "closed and deleted";
}

TEST(KnownVisitorWindow, ShowsTheVisitorAndStoresTheTypedName)
{
    KnownVisitorRun r;
    r.visitors.add(visitor(1, "10.0.0.7", "gw.example.net"));
    // These callbacks answer alike for whatever address is asked and record into r, which
    // therefore has to outlive the window's use of them.
    auto* window = new frmKnownVisitor(KnownVisitorParts{[](std::string_view) { return std::string("gw.example.net"); },
                                           [](std::string_view) { return std::string("Old Name"); },
                                           [&](std::string_view address, std::string_view name) {
                                               r.changed.push_back(std::string(address) + "=" + std::string(name));
                                           },
                                           r.visitors, [&](int32_t index) { r.redrawn.push_back(index); }},
        "1:10.0.0.7", nullptr);
    window->show();
    EXPECT_EQ(window->windowTitle(), "Known Visitor");
    EXPECT_EQ(window->findChild<QLabel*>("lblIP")->text(), "10.0.0.7");
    EXPECT_EQ(window->findChild<QLabel*>("lblDNS")->text(), "gw.example.net");
    auto* name = window->findChild<QLineEdit*>("txtName");
    EXPECT_EQ(name->text(), "Old Name");
    // The box limits characters while the form cuts bytes, so a name with two-byte letters can fit
    // the box and still be shortened on OK.
    EXPECT_EQ(name->maxLength(), 25);
    name->setText("Head Office");
    window->findChild<QPushButton*>("btnOK")->click();
    EXPECT_EQ(r.changed, std::vector<std::string>{"10.0.0.7=Head Office"});
    EXPECT_EQ(r.redrawn, std::vector<int32_t>{1});
}
