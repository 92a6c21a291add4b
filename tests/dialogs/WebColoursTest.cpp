// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/WebColours.h"
#include "dialogs/frmWebColours.h"

#include "webaccess/pages/PageFrame.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::dialogs;

namespace {

// Checks the colour settings at three levels: the text conversions and key filter alone, the model
// without a window, and the real dialog driven by simulated keys and clicks. WEB_COLOUR_ROWS_TABLE
// ties a row number to a settings member through a member pointer, so the row passed to setText or
// colourChosen decides which setting btnOK writes. The model keeps a text and a swatch per row,
// and the two can differ while the text is not a valid colour.
std::array<std::string, WEB_COLOUR_ROWS> settingTexts(const core::GlobalSettings& s)
{
    std::array<std::string, WEB_COLOUR_ROWS> out;
    for (size_t row = 0; row < WEB_COLOUR_ROWS; ++row)
        out[row] = s.*WEB_COLOUR_ROWS_TABLE[row].setting;
    return out;
}

// The text is red, green, blue, while the number holds red in its lowest byte: "#1f77f6" becomes
// 0xF6771F. Exactly seven characters are needed, and the last six must be hex digits.
TEST(WebColoursTest, Conversions)
{
    struct Case {
        const char* text;
        std::optional<int32_t> colour;
    };
    for (const Case& c : std::vector<Case>{
             {"#010203", 0x030201},
             {"#FFFFFF", 0xFFFFFF},
             {"#1f77f6", 0xF6771F},
             {"X808080", 0x808080},  // the first character is not examined
             {"#80808", std::nullopt},
             {"#8080800", std::nullopt},
             {"#80#080", std::nullopt},
             {"#80-080", std::nullopt},
         })
        EXPECT_EQ(HexToColour(c.text), c.colour) << c.text;
    EXPECT_EQ(ColourToHex(0x030201), "#010203");
    EXPECT_EQ(ColourToHex(0xF6771F), "#1F77F6");
    EXPECT_EQ(ColourToHex(0), "#000000");
}

TEST(WebColoursTest, KeyFilter)
{
    EXPECT_EQ(hexKey('a'), 'A');
    EXPECT_EQ(hexKey('f'), 'F');
    EXPECT_EQ(hexKey('#'), '#');
    EXPECT_EQ(hexKey('9'), '9');
    EXPECT_EQ(hexKey('g'), std::nullopt);
    EXPECT_EQ(hexKey('Z'), std::nullopt);
    EXPECT_EQ(hexKey('~'), std::nullopt);
    // A byte above 127 is negative where char is signed, and must still be refused.
    EXPECT_EQ(hexKey('\xC3'), std::nullopt);
    // G and z are dropped, which leaves "#AB129CDEF"; the result is then cut to seven characters.
    EXPECT_EQ(filterHexText("#ab12Gz9cdef"), "#AB129C");
}

TEST(WebColoursTest, DefaultsLoadAndOkStoresTheSame)
{
    core::GlobalSettings settings;
    const auto before = settingTexts(settings);
    WebColours model(settings);
    model.Load();
    for (size_t row = 0; row < WEB_COLOUR_ROWS; ++row) {
        EXPECT_EQ(model.text(row), WEB_COLOUR_ROWS_TABLE[row].builtIn);
        EXPECT_EQ(ColourToHex(model.swatch(row)), WEB_COLOUR_ROWS_TABLE[row].builtIn);
    }
    model.btnOK();
    EXPECT_EQ(settingTexts(settings), before);
}

TEST(WebColoursTest, OkTakesTheSwatchNotTheText)
{
    core::GlobalSettings settings;
    settings.WebColGrid = "bogus";  // not a colour: the swatch keeps the built-in one
    WebColours model(settings);
    model.Load();
    model.setText(1, "#123");     // too short: the swatch stays white
    model.setText(2, "Q0A0B0C");  // any first character
    // A chosen colour updates the text as well as the swatch.
    model.colourChosen(3, 0x030201);
    model.colourChosen(4, 0);             // black is not taken
    model.colourChosen(5, std::nullopt);  // cancelled
    EXPECT_EQ(model.text(3), "#010203");
    model.btnOK();
    // Storing from the swatch replaces the unusable "bogus" with a valid colour, and turns the Q
    // of row 2 into a #.
    EXPECT_EQ(settings.WebColGrid, "#808080");
    EXPECT_EQ(settings.WebColGridBack, "#FFFFFF");
    EXPECT_EQ(settings.WebColLiteBorder, "#0A0B0C");
    EXPECT_EQ(settings.WebColDarkBorder, "#010203");
    EXPECT_EQ(settings.WebColTableHeading, "#2660DD");
    EXPECT_EQ(settings.WebColGridHeader, "#ECE9D8");
}

TEST(WebColoursTest, AChangedColourReachesThePages)
{
    core::GlobalSettings settings;
    WebColours model(settings);
    model.Load();
    // Row 9 is the colour the pages use as backColor.
    model.setText(9, "#102030");
    model.btnOK();
    EXPECT_EQ(webaccess::WebColours(settings).backColor.str(), "#102030");
}

TEST(WebColoursTest, WindowTypesAndChoosesAndCancels)
{
    core::GlobalSettings settings;
    DialogChoosers choosers;
    choosers.colour = [](QWidget*, const std::string&, int32_t) { return std::optional<int32_t>(0x030201); };

    // The action is copied: the timer fires after the temporary passed in is gone.
    // Regression (2026-12-18, issue 33): read the gone temporary under ASan.
    auto drive = [](const std::function<void(QWidget*)>& act) {
        // This has to be queued before open() is called, because open() returns only after the
        // dialog closes. The action therefore runs inside the dialog's own event loop.
        QTimer::singleShot(0, [act] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->windowTitle(), "Web Access Colors");
            act(window);
        });
    };
    drive([](QWidget* window) {
        auto* text = window->findChild<QLineEdit*>("txtHEX0");
        // The field already holds a full colour from the settings and must be emptied to make
        // room. The z is filtered out while typing, so eight keys give seven characters.
        text->clear();
        QTest::keyClicks(text, "#abzcdef");
        EXPECT_EQ(text->text(), "#ABCDEF");
        window->findChild<QPushButton*>("btnColourChange3")->click();
        EXPECT_EQ(window->findChild<QLineEdit*>("txtHEX3")->text(), "#010203");
        window->findChild<QPushButton*>("btnOK")->click();
    });
    EXPECT_TRUE(frmWebColours::open(settings, choosers, nullptr));
    EXPECT_EQ(settings.WebColGrid, "#ABCDEF");
    EXPECT_EQ(settings.WebColDarkBorder, "#010203");

    drive([](QWidget* window) {
        QTest::keyClicks(window->findChild<QLineEdit*>("txtHEX1"), "#000001");
        window->findChild<QPushButton*>("btnCancel")->click();
    });
    // Cancel returns false and the typed "#000001" does not reach the settings.
    EXPECT_FALSE(frmWebColours::open(settings, choosers, nullptr));
    EXPECT_EQ(settings.WebColGridBack, "#FFFFFF");
}

}  // namespace
