// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/ExTypeEditor.h"

#include "DialogsFixture.h"

using namespace ostrel;
using namespace ostrel::dialogs;
using namespace ostrel::dialogs::test;

namespace {

// Edits exception types through the editor's controls and checks what OK stores in the vector the
// editor was given. The fixture holds type 1 with a threshold of 150 and type 2 without one. Each
// editor is loaded before its controls are changed; OK checks them and then writes, while a
// refusal or Cancel must leave the vector equal to a copy taken before.
class ExTypeEditorTest : public DialogsFixture {
protected:
    std::vector<core::ExType> types;

    void SetUp() override
    {
        core::AddExType(types, 1, "More than [value] active visitors", true, false, 150.0);
        core::AddExType(types, 2, "PUT request", true, true);
        types[1].EventLevel = 2;
    }
};

TEST_F(ExTypeEditorTest, LoadsTheTypeAndCaptionFollowsTheValue)
{
    // Set beforehand so that the check after Load proves that Load clears it.
    state.DialogCancelled = true;
    ExTypeEditor editor(parts, types, 1);
    editor.Load();
    EXPECT_FALSE(state.DialogCancelled);
    ExTypeEditorControls& c = editor.controls();
    EXPECT_EQ(c.txtNumber, "1");
    EXPECT_TRUE(c.valueVisible);
    EXPECT_EQ(c.txtValue, "150");
    // The [value] placeholder of the description is filled from the value control.
    EXPECT_EQ(c.caption, "Exception Types: [More than 150 active visitors]");
    c.txtValue = "20";
    editor.updateCaption();
    EXPECT_EQ(c.caption, "Exception Types: [More than 20 active visitors]");
    EXPECT_TRUE(editor.btnOK());
    // The control holds text, but the stored value is a number, so "20" comes back as 20.0.
    EXPECT_EQ(types[0].Value, values::Variant(20.0));
}

TEST_F(ExTypeEditorTest, TypeWithoutThresholdHidesTheValueAndLevelsMap)
{
    ExTypeEditor editor(parts, types, 2);
    editor.Load();
    ExTypeEditorControls& c = editor.controls();
    EXPECT_FALSE(c.valueVisible);
    // level is an index into EVENT_LEVEL_ENTRIES and not the stored number: stored level 2 shows
    // as "Warning", and choosing index 2, "Error", stores 1.
    EXPECT_EQ(std::string(EVENT_LEVEL_ENTRIES[size_t(c.level)].text), "Warning");
    c.level = 2;  // "Error"
    c.chkRunProgram = false;
    // With the run option off a missing program is no obstacle, and its path is stored all the
    // same.
    c.txtEXE = "/no/such/program";
    c.chkNetMSG = true;
    c.txtNetName = "host1;::1";
    EXPECT_TRUE(editor.btnOK());
    EXPECT_EQ(types[1].EventLevel, 1);
    EXPECT_EQ(types[1].Run, "/no/such/program");
    EXPECT_EQ(types[1].NetDNS, "host1;::1");
    EXPECT_TRUE(types[1].NetMsg);
    // A type without a threshold stores an empty text, not the number 0.
    EXPECT_EQ(types[1].Value, values::Variant(std::string()));
    EXPECT_EQ(types[1].Number, 2);
    EXPECT_EQ(types.size(), 2u);
}

TEST_F(ExTypeEditorTest, OkChecksInTheirOrder)
{
    program.write("run.sh", "#!/bin/sh\n");
    using Edit = std::function<void(ExTypeEditorControls&)>;
    struct Case {
        const char* what;
        Edit edit;
        std::string box;  ///< "" when OK stores
    };
    const std::string missing = (program / "gone.sh").string();
    // The first case breaks two rules at once; getting just the program's box shows that the
    // program is checked before the SMS entries.
    const Case cases[] = {
        {"program missing, SMS empty",
            [&](auto& c) {
                c.chkRunProgram = true;
                c.txtEXE = missing;
                c.chkSMS = true;
            },
            "EXE or Script File Does Not Exist"},
        {"SMS without entries", [](auto& c) { c.chkSMS = true; },
            "You must enter a Textolan address book entry if you enable the SMS option."},
        {"value not a number", [](auto& c) { c.txtValue = "many"; }, "The Value must be a number of 0 or more."},
        {"value negative", [](auto& c) { c.txtValue = "-1"; }, "The Value must be a number of 0 or more."},
        {"description with a line break", [](auto& c) { c.txtDesc = "a\nb"; },
            "The exception type's texts cannot contain control characters."},
        {"program present",
            [&](auto& c) {
                c.chkRunProgram = true;
                c.txtEXE = (program / "run.sh").string();
            },
            ""},
        {"SMS with an entry",
            [](auto& c) {
                c.chkSMS = true;
                c.txtSMSName = "Ops;Night";
            },
            ""},
    };
    for (const Case& k : cases) {
        // Cases that pass change the types, so each case starts again from the two fresh ones;
        // without the clear, SetUp would append to the old ones.
        types.clear();
        SetUp();
        const std::vector<core::ExType> before = types;
        ExTypeEditor editor(parts, types, 1);
        editor.Load();
        k.edit(editor.controls());
        EXPECT_EQ(editor.btnOK(), k.box.empty()) << k.what;
        if (k.box.empty()) {
            EXPECT_TRUE(boxes().empty()) << k.what;
            EXPECT_NE(types, before) << k.what;
        } else {
            // A refusal shows exactly one box and stores nothing, not even the fields that were in
            // order.
            EXPECT_EQ(boxes(), std::vector<std::string>{k.box}) << k.what;
            EXPECT_EQ(types, before) << k.what;
        }
    }
}

TEST_F(ExTypeEditorTest, UnknownNumberAndCancel)
{
    ExTypeEditor none(parts, types, 99);
    none.Load();
    EXPECT_FALSE(none.found());
    EXPECT_TRUE(none.controls().txtDesc.empty());
    // OK on a number without a type fails silently and brings up no box.
    EXPECT_FALSE(none.btnOK());
    EXPECT_TRUE(boxes().empty());

    const std::vector<core::ExType> before = types;
    ExTypeEditor editor(parts, types, 1);
    editor.Load();
    editor.controls().txtDesc = "changed";
    editor.btnCancel();
    // Load cleared the flag, so it is Cancel that sets it here.
    EXPECT_TRUE(state.DialogCancelled);
    EXPECT_EQ(types, before);
}

}  // namespace
