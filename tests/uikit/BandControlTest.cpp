// SPDX-License-Identifier: GPL-3.0-or-later
#include "uikit/BandControl.h"

#include "tests/support/TempDir.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace ostrel;
using uikit::BandControl;
using uikit::BandKind;
using uikit::BandPlace;
using uikit::ToolKind;

namespace {

/// A window with one tool in a menu, a toolbar and a pop-up, a check tool, a status text and a
/// pane.
struct Bands {
    // Tools are described once and bands refer to them by name, so miAdd can stand in three bands.
    // The second text of a band's entry is a caption for that band alone; left empty, the tool's
    // own caption applies, so miAdd reads "Add Site" in Bar and "&Add Site" in mnAction.
    Bands()
    {
        bands.addTools({
            {"miAdd", "&Add Site", "Add A Site", "Add a site.", ToolKind::Command, "", ""},
            {"miShow", "&Show", "", "", ToolKind::Check, "", ""},
            {"miMenu", "&Action", "", "", ToolKind::Submenu, "mnAction", ""},
            {"miStatus", "Ready", "", "", ToolKind::Status, "", ""},
            {"miPane", "", "", "", ToolKind::Host, "", ""},
        });
        bands.setHostedControl("miPane", new QLabel(&window));
        bands.addBands({
            {"mnMain", "Main", BandKind::MenuBar, BandPlace::Top, {{"miMenu", ""}}},
            {"mnAction", "Action", BandKind::Menu, BandPlace::Top, {{"miAdd", ""}, {}, {"miShow", ""}}},
            {"Bar", "ToolBar", BandKind::ToolBar, BandPlace::Top, {{"miAdd", "Add Site"}, {"miShow", ""}}},
            {"Pop", "Popup", BandKind::Menu, BandPlace::Top, {{"miAdd", ""}}},
            {"Stat", "Status", BandKind::Status, BandPlace::Bottom, {{"miStatus", ""}}},
            {"Pane", "Pane", BandKind::Dock, BandPlace::Left, {{"miPane", ""}}},
        });
    }
    // Must stay above the control, since members are initialised in order of declaration and the
    // control is built on the window.
    QMainWindow window;
    BandControl& bands = *new BandControl(window);
};

}  // namespace

TEST(BandControl, OneToolInSeveralBandsSharesItsStateAndKeepsEachBandsCaption)
{
    Bands b;
    // Each band has its own action for a tool, which is why the shared state has to be checked on
    // more than one of them.
    QAction* inMenu = b.bands.action("miAdd", "mnAction");
    QAction* inBar = b.bands.action("miAdd", "Bar");
    ASSERT_TRUE(inMenu && inBar && b.bands.action("miAdd", "Pop"));
    EXPECT_EQ(inMenu->text().toStdString(), "&Add Site");
    EXPECT_EQ(inBar->iconText().toStdString(), "Add Site");
    EXPECT_EQ(inMenu->statusTip().toStdString(), "Add a site.");

    // Given first because a command tool without its command is disabled anyway, and the checks
    // below would then pass whatever setEnabled did.
    b.bands.setCommand("miAdd");
    b.bands.setEnabled("miAdd", false);
    EXPECT_FALSE(inMenu->isEnabled());
    EXPECT_FALSE(inBar->isEnabled());
    b.bands.setVisible("miAdd", false);
    EXPECT_FALSE(inBar->isVisible());

    b.bands.setCaption("miAdd", "New", "Bar");
    EXPECT_EQ(b.bands.caption("miAdd", "Bar"), "New");
    EXPECT_EQ(b.bands.caption("miAdd", "mnAction"), "&Add Site");
}

TEST(BandControl, ACommandToolIsUsableOnlyOnceItHasItsCommand)
{
    Bands b;
    QAction* add = b.bands.action("miAdd", "Bar");
    // The tool's own flag and the action's state differ here: the flag is already true, while the
    // action also waits for the command.
    EXPECT_TRUE(b.bands.enabled("miAdd"));
    EXPECT_FALSE(add->isEnabled());
    b.bands.setCommand("miAdd");
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(b.bands.action("miMenu", "mnMain")->isEnabled()) << "a menu heading needs no command";

    std::vector<std::string> clicked;
    QObject::connect(
        &b.bands, &BandControl::toolClicked, [&](const QString& name) { clicked.push_back(name.toStdString()); });
    // Qt emits nothing when a disabled action is triggered, so this depends on the setCommand call
    // above.
    add->trigger();
    EXPECT_EQ(clicked, std::vector<std::string>{"miAdd"});
}

TEST(BandControl, NamesThatDoNotExistAreIgnored)
{
    Bands b;
    // These three calls have no result to check; getting past them without a crash is the test.
    b.bands.setCaption("miNone", "x");
    b.bands.setEnabled("miNone", true);
    b.bands.setBandVisible("NoBand", false);
    EXPECT_EQ(b.bands.action("miNone", "Bar"), nullptr);
    // Both names exist here, but Pop has no entry for miShow, so the pair is still unknown.
    EXPECT_EQ(b.bands.action("miShow", "Pop"), nullptr);
    EXPECT_FALSE(b.bands.popup("NoBand", {0, 0}));
    EXPECT_EQ(b.bands.caption("miNone"), "");
}

TEST(BandControl, TheOpeningHandlerCanKeepAPopupShut)
{
    Bands b;
    std::vector<std::string> asked;
    bool cancel = true;
    // Returning true keeps the pop-up shut. The flag is captured by reference, so changing it
    // below changes the answer without a new handler.
    b.bands.setOpeningHandler([&](const std::string& band) {
        asked.push_back(band);
        return cancel;
    });
    EXPECT_FALSE(b.bands.popup("Pop", {5, 5}));
    cancel = false;
    EXPECT_TRUE(b.bands.popup("Pop", {5, 5}));
    // The call above returns while the menu is still open, so the test has to close it.
    b.bands.menu("Pop")->close();
    EXPECT_EQ(asked, (std::vector<std::string>{"Pop", "Pop"})) << "asked once per opening";
}

TEST(BandControl, LayoutRoundTripAndRefusedFiles)
{
    test::TempDir dir;
    const std::filesystem::path file = dir / "layout.tb";
    {
        // The inner scope destroys this window before the next one is built, leaving the file as
        // the only carrier of the hidden state.
        Bands b;
        b.bands.band("Bar")->hide();
        ASSERT_TRUE(b.bands.saveLayout(file).ok());
    }
    Bands again;
    ASSERT_TRUE(again.bands.loadLayout(file).ok());
    EXPECT_FALSE(again.bands.bandVisible("Bar"));
    // The window is never shown, so this answer cannot mean "visible on screen"; it tells whether
    // the band is switched on.
    EXPECT_TRUE(again.bands.bandVisible("Pane"));

    Bands fresh;
    EXPECT_FALSE(fresh.bands.loadLayout(dir / "missing.tb").ok());
    EXPECT_FALSE(fresh.bands.loadLayout(dir.write("text.tb", "Band2=1\n")).ok());
    // The explicit length keeps the two zero bytes; built from the literal alone, the string would
    // stop after "OTB2".
    EXPECT_FALSE(fresh.bands.loadLayout(dir.write("short.tb", std::string("OTB2\0\0", 6))).ok());
    // Three refused files in a row must leave the bands as they were set up.
    EXPECT_TRUE(fresh.bands.bandVisible("Bar"));
}
