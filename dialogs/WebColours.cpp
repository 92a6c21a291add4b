// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebColours.h"

#include "values/FixedText.h"

namespace ostrel::dialogs {

using S = core::GlobalSettings;

// Edits the web page colours as pairs of text and swatch, where the swatch decides what is stored.
// Load fills both from the settings, setText and colourChosen change them, and btnOK writes the
// swatches back through the member pointers of this table. Each built-in text here must be a valid
// colour, because Load dereferences its conversion unchecked.
const std::array<WebColourRow, WEB_COLOUR_ROWS> WEB_COLOUR_ROWS_TABLE = {{
    {"&Grid Color:", &S::WebColGrid, "#808080"},
    {"Grid &background:", &S::WebColGridBack, "#FFFFFF"},
    {"&Light border:", &S::WebColLiteBorder, "#1F77F6"},
    {"&Dark border:", &S::WebColDarkBorder, "#00138C"},
    {"Grid &heading", &S::WebColTableHeading, "#2660DD"},
    {"&Column headings:", &S::WebColGridHeader, "#ECE9D8"},
    {"Button &face:", &S::WebColButtonFace, "#E1E6E8"},
    {"Bu&tton highlight:", &S::WebColButtonHighlight, "#C1D2EE"},
    {"Butt&on border:", &S::WebColButtonBorder, "#316AC5"},
    {"&Page back color:", &S::WebColBackColor, "#FFFFFF"},
}};

std::optional<int32_t> HexToColour(std::string_view text)
{
    if (text.size() != 7)
        return std::nullopt;
    int32_t rgb = 0;
    for (size_t k = 1; k < 7; ++k) {
        const int digit = values::hexDigitValue(text[k]);
        if (digit < 0)
            return std::nullopt;
        rgb = rgb * 16 + digit;
    }
    // Red and blue trade places: "#1F77F6" gives rgb 0x1F77F6, so red 0x1F goes to the low byte
    // and the result is 0x00F6771F.
    const int32_t red = (rgb >> 16) & 0xff, green = (rgb >> 8) & 0xff, blue = rgb & 0xff;
    return red | (green << 8) | (blue << 16);
}

std::string ColourToHex(int32_t colour)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    const int32_t rgb = ((colour & 0xff) << 16) | (colour & 0xff00) | ((colour >> 16) & 0xff);
    std::string out = "#";
    for (int shift = 20; shift >= 0; shift -= 4)
        out += DIGITS[(rgb >> shift) & 0xf];
    return out;
}

std::optional<char> hexKey(char key)
{
    const char upper = key >= 'a' && key <= 'z' ? char(key - 'a' + 'A') : key;
    // Only the upper end is tested, so "#" passes along with the digits. The unsigned cast makes
    // bytes from 0x80 up compare as large and be refused, even where char is signed.
    if (static_cast<unsigned char>(upper) > 'F')
        return std::nullopt;
    return upper;
}

std::string filterHexText(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (const std::optional<char> kept = hexKey(c); kept && out.size() < 7)
            out += *kept;
    return out;
}

WebColours::WebColours(core::GlobalSettings& settings) : m_settings(settings) {}

void WebColours::Load()
{
    for (size_t row = 0; row < WEB_COLOUR_ROWS; ++row) {
        // A stored text that is no colour leaves the swatch at the built-in colour, which OK
        // then stores, so the pages never get a colour the browser cannot read.
        m_swatch[row] = *HexToColour(WEB_COLOUR_ROWS_TABLE[row].builtIn);
        setText(row, m_settings.*WEB_COLOUR_ROWS_TABLE[row].setting);
    }
}

void WebColours::setText(size_t row, std::string_view text)
{
    m_text.at(row) = std::string(text);
    // A half-typed text such as "#1F7" is kept but leaves the swatch on the last valid colour,
    // which is what btnOK stores.
    if (const std::optional<int32_t> colour = HexToColour(text))
        m_swatch[row] = *colour;
}

void WebColours::colourChosen(size_t row, std::optional<int32_t> colour)
{
    if (!colour || *colour <= 0)
        return;
    // at throws on a bad row before anything changes, so the unchecked index below it is in range.
    m_swatch.at(row) = *colour;
    m_text[row] = ColourToHex(*colour);
}

void WebColours::btnOK()
{
    for (size_t row = 0; row < WEB_COLOUR_ROWS; ++row)
        m_settings.*WEB_COLOUR_ROWS_TABLE[row].setting = ColourToHex(m_swatch[row]);
}

}  // namespace ostrel::dialogs
