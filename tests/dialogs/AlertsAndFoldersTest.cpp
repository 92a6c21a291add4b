// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/AlertEditor.h"
#include "dialogs/AlertList.h"
#include "dialogs/PickFolders.h"

#include "DialogsFixture.h"

using namespace ostrel;
using namespace ostrel::dialogs;
using namespace ostrel::dialogs::test;

namespace {

// Drives the alert list, the alert editor and the log folder picker through their controls, then
// checks the site table, the boxes shown and the rules asked to be opened. The fixture mixes the
// rules of two sites in one vector, A1 A2 B1 B2 A3, and numbers them per site, so code that
// confuses vector positions with alert numbers shows up in names(). The editor and the lists work
// on that same table, and both lists report their open requests into opened.
class AlertsTest : public DialogsFixture {
protected:
    std::vector<core::SearchEngine> engines = {{"Google", "google."}, {"Bing", "bing."}};
    std::vector<std::pair<int32_t, int16_t>> opened;

    void SetUp() override
    {
        sites.Sites.resize(2);
        sites.Sites[0].Name = "A";
        sites.Sites[1].Name = "B";
        for (const auto& [site, name] :
            std::vector<std::pair<int32_t, const char*>>{{1, "A1"}, {1, "A2"}, {2, "B1"}, {2, "B2"}, {1, "A3"}})
            core::AddDefaultAlert(sites, site, name);
        renumber();
    }
    void renumber()
    {
        // One counter per site: the vector A1 A2 B1 B2 A3 gets the numbers 1 2 1 2 3.
        int16_t a = 0, b = 0;
        for (core::AlertRule& rule : sites.AlertRules)
            rule.AlertNo = rule.Site == 1 ? ++a : ++b;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const core::AlertRule& rule : sites.AlertRules)
            out.push_back(rule.Name + "#" + std::to_string(rule.AlertNo));
        return out;
    }
    AlertList list()
    {
        // The callback captures the fixture and not the local list, so it still works after the
        // list is returned.
        AlertList l(parts, 1, [this](int32_t site, int16_t number) { opened.emplace_back(site, number); });
        l.FillAlertsGrid();
        return l;
    }
};

}  // namespace

TEST_F(AlertsTest, MoveUpSwapsPlacesAcrossTheOtherSitesRules)
{
    AlertList l = list();
    ASSERT_EQ(l.rows().size(), 3u);
    // Row 3 is A3. The nearest rule of its site above is A2, with B1 and B2 between them in the
    // vector; the two trade places and numbers while site 2's rules stay put.
    l.setCurrentRow(3);
    l.btnAlert(2);
    EXPECT_EQ(names(), (std::vector<std::string>{"A1#1", "A3#2", "B1#1", "B2#2", "A2#3"}));
    // The selection goes with the moved rule, so a second press would move the same rule on.
    EXPECT_EQ(l.currentRow(), 2);
    l.setCurrentRow(1);
    l.btnAlert(2);  // the first row has nothing above
    l.setCurrentRow(3);
    l.btnAlert(3);  // nor the last below
    EXPECT_EQ(names(), (std::vector<std::string>{"A1#1", "A3#2", "B1#1", "B2#2", "A2#3"}));
}

TEST_F(AlertsTest, DeleteAsksRenumbersAndCountsDown)
{
    sites.site(1).RuleCount = 3;
    AlertList l = list();
    l.setCurrentRow(2);
    prompter.answers = {platform::PromptAnswer::No};
    l.btnAlert(1);
    EXPECT_EQ(names().size(), 5u);
    prompter.answers = {platform::PromptAnswer::Yes};
    l.btnAlert(1);
    // boxes() was not called between the two presses, so the declined question is still recorded
    // beside the accepted one.
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Delete Alert: A2?", "Delete Alert: A2?"}));
    // A3 drops from number 3 to 2 to close the gap; site 2's numbers do not change.
    EXPECT_EQ(names(), (std::vector<std::string>{"A1#1", "B1#1", "B2#2", "A3#2"}));
    EXPECT_EQ(sites.site(1).RuleCount, 2);
    l.btnAlert(0);
    l.setCurrentRow(2);
    l.btnAlert(4);
    // Button 0 passes number 0 for a new rule; button 4 passes the selected rule's number, which
    // is 2 for A3 after the delete.
    EXPECT_EQ(opened, (std::vector<std::pair<int32_t, int16_t>>{{1, 0}, {1, 2}}));
}

TEST_F(AlertsTest, AnEmptyListOnlyOpensANewRule)
{
    AlertList l(parts, 2, [this](int32_t site, int16_t number) { opened.emplace_back(site, number); });
    sites.AlertRules.clear();
    l.FillAlertsGrid();
    EXPECT_EQ(l.currentRow(), 0);
    // Delete, move up, move down and edit need a selected row, and here the current row is 0.
    for (int index : {1, 2, 3, 4})
        l.btnAlert(index);
    l.gridDblClick();
    EXPECT_TRUE(opened.empty());
    l.btnAlert(0);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(AlertsTest, ANewRuleCancelledLeavesNothing)
{
    sites.site(1).RuleCount = 3;
    AlertEditor editor(parts, engines, 1, 0);
    editor.Load();
    EXPECT_EQ(editor.controls().caption, "Alert: 4 [A]");
    EXPECT_EQ(editor.controls().txtName, "Alert 4");
    // Load already puts the new rule into the table, 5 becoming 6, so Cancel has to take it out
    // again.
    EXPECT_EQ(sites.AlertRuleCount(), 6);
    // The first entry stands for all engines; the entries of engines follow it, so index 2 is
    // Bing.
    EXPECT_EQ(editor.controls().listRefSelected, (std::vector<bool>{true, false, false}));
    editor.btnCancel();
    EXPECT_EQ(sites.AlertRuleCount(), 5);
    EXPECT_EQ(sites.site(1).RuleCount, 3);
}

TEST_F(AlertsTest, OkChecksThenStoresThePackedLists)
{
    logs.write("alert.wav", "RIFF");
    AlertEditor editor(parts, engines, 1, 2);
    editor.Load();
    AlertEditorControls& c = editor.controls();
    // The edits pile up on one open editor: each mends what the previous one was refused for, so
    // that the next check is reached. The blanks around the sound path in the last edit do not
    // make its check fail.
    const std::pair<std::function<void()>, std::string> refusals[] = {
        {[&] { c.txtName = "  "; }, "An Alert must have a name."},
        {[&] {
             c.txtName = "Hot";
             c.chkSound = true;
             c.txtAlertSound = "/no/such.wav";
         },
            "Sound File Does Not Exist"},
        {[&] {
             c.txtAlertSound = " " + (logs / "alert.wav").string() + " ";
             c.chkRun = true;
             c.txtEXE = "/no/such";
         },
            "EXE or Script File Does Not Exist"},
    };
    for (const auto& [edit, box] : refusals) {
        edit();
        EXPECT_FALSE(editor.btnOK());
        EXPECT_EQ(boxes(), std::vector<std::string>{box});
    }
    c.txtAlertSound = (logs / "alert.wav").string();
    c.chkRun = false;
    // Masks are stored in lower case and blank rows are dropped, but the blanks around " 10.* "
    // are kept.
    c.gridDNS[1] = "*.Example.COM";
    c.gridDNS[4] = "   ";
    c.gridDNS[8] = " 10.* ";
    c.listRefSelected = {false, false, true};
    editor.colourChosen(0);
    editor.colourChosen(0x0000ff);
    ASSERT_TRUE(editor.btnOK());
    const core::AlertRule& rule = sites.AlertRules[1];
    EXPECT_EQ(rule.Name, "Hot");
    EXPECT_EQ(rule.DNSMasks, (std::vector<std::string>{"*.example.com", " 10.* "}));
    EXPECT_FALSE(rule.AllEngines);
    EXPECT_EQ(rule.Engines, std::vector<std::string>{"bing."});
    EXPECT_TRUE(rule.AlertSound);
    EXPECT_FALSE(rule.AlertRunThis);
    // With the run option off, the path still standing in txtEXE is not stored.
    EXPECT_EQ(rule.AlertRun, "");
    EXPECT_EQ(rule.AlertColor, 0x0000ff);
}

TEST_F(AlertsTest, TheFolderPickerPacksItsRows)
{
    const std::string a = (logs / "a").string(), b = (logs / "b").string();
    logs.write("a/x.log", "");
    logs.write("b/x.log", "");
    PickFolders picker(parts, "Shop", a + ";" + b, "*.log");
    EXPECT_EQ(picker.caption(), "Select Log File Folders: Shop");
    EXPECT_EQ(picker.chooserStart(1), a + "/*.log");
    picker.fileChosen(2, b + "/x.log");  // the folder of the file, its final "/" included
    EXPECT_EQ(picker.rows()[1], b + "/");
    // A row is not compared with itself, so choosing its own folder again brings no box; row 3
    // asking for row 2's folder does.
    picker.fileChosen(2, b + "/y.log");  // the row's own folder again
    picker.fileChosen(3, b + "/x.log");
    EXPECT_EQ(boxes(), std::vector<std::string>{"This folder is already in the list."});
    EXPECT_EQ(picker.rows()[2], "");
    // An empty row between two filled ones must not leave an empty entry in the packed list.
    picker.rows()[1].clear();
    picker.rows()[2] = b;
    ASSERT_TRUE(picker.btnOK());
    EXPECT_EQ(picker.FolderList(), a + ";" + b);
    picker.rows()[5] = (logs / "gone").string();
    EXPECT_FALSE(picker.btnOK());
    EXPECT_EQ(
        boxes(), std::vector<std::string>{"The log file folder: " + (logs / "gone").string() + " does not exist."});
    // Cancel empties the result even though an earlier OK had filled it.
    picker.btnCancel();
    EXPECT_EQ(picker.FolderList(), "");
}
