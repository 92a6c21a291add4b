// SPDX-License-Identifier: GPL-3.0-or-later
// WebColours: the headless web colours editor (frmWebColours). Ten rows, one per colour of the
// built-in web server's pages, each a "#RRGGBB" text and a swatch; OK stores the swatches (not the
// texts) into the in-memory settings, which the options dialog's OK writes to the file. UI thread.
#pragma once

#include "core/settings/GlobalSettings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::dialogs {

inline constexpr size_t WEB_COLOUR_ROWS = 10;

struct WebColourRow {
    const char* label;
    std::string core::GlobalSettings::*setting;
    const char* builtIn;
};

/// The rows from the top, in the order the window shows them.
extern const std::array<WebColourRow, WEB_COLOUR_ROWS> WEB_COLOUR_ROWS_TABLE;

/// "#RRGGBB" (the first character not examined) as 0x00BBGGRR; nullopt when the text is not seven
/// characters or characters 2 to 7 are not all hexadecimal digits.
std::optional<int32_t> HexToColour(std::string_view text);
/// 0x00BBGGRR as "#RRGGBB" in capitals.
std::string ColourToHex(int32_t colour);
/// The key filter of a colour text: the character in capitals, nullopt for one that sorts after
/// "F" (so "G" to "Z" and everything after "Z" are refused).
std::optional<char> hexKey(char key);
/// A typed or pasted text through the key filter, cut to seven characters.
std::string filterHexText(std::string_view text);

class WebColours {
public:
    explicit WebColours(core::GlobalSettings& settings);

    /// The window's load: each row's text from its setting, the swatch following it.
    void Load();
    const std::string& text(size_t row) const { return m_text.at(row); }
    int32_t swatch(size_t row) const { return m_swatch.at(row); }
    /// A changed text (after the key filter): a seven-character colour moves the swatch.
    void setText(size_t row, std::string_view text);
    /// The colour dialog's choice: a colour above 0 becomes the swatch and the text; black and a
    /// cancel leave the row.
    void colourChosen(size_t row, std::optional<int32_t> colour);
    /// OK: every setting becomes its swatch's colour.
    void btnOK();

private:
    core::GlobalSettings& m_settings;
    std::array<std::string, WEB_COLOUR_ROWS> m_text{};
    std::array<int32_t, WEB_COLOUR_ROWS> m_swatch{};
};

}  // namespace ostrel::dialogs
