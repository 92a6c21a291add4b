// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-counted text helpers. Texts are UTF-8 bytes passed through; widths of fields and keys
// count bytes, and cuts never split a multi-byte character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::values {

/// At most `width` bytes, cut back to a character boundary.
std::string_view cutBytes(std::string_view text, size_t width);
/// At most `count` characters of UTF-8 text (a byte that continues no character counts as one).
std::string_view cutChars(std::string_view text, size_t count);
/// Exactly `width` bytes: cut as cutBytes, then padded with blanks.
std::string padRight(std::string_view text, size_t width);
/// Exactly `width` bytes, right-aligned (blanks on the left); cut as cutBytes when longer.
std::string padLeft(std::string_view text, size_t width);

/// The number in decimal with at least `digits` digits, zeros in front, as Format(n, "000"): a
/// negative number's sign stands before its zeros, a longer number keeps all its digits.
std::string zeroPadded(int64_t value, size_t digits);

/// Trim removes blanks only (not tabs), as the runtime's Trim.
std::string_view trim(std::string_view text);
std::string_view trimLeft(std::string_view text);
std::string_view trimRight(std::string_view text);
/// ASCII upper/lower case; other bytes are left as they are.
std::string toUpper(std::string_view text);
std::string toLower(std::string_view text);
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);

/// Every control character (below 0x20, and 0x7F) replaced by `replacement`, so text from outside
/// can never add a line, a command or a field to a line- or byte-framed protocol or file.
std::string replaceControlChars(std::string_view text, char replacement = ' ');

/// Text for an HTML or XML page: "&", "<", ">", '"' and "'" written as character references.
std::string escapeHtml(std::string_view text);

/// The value of a hexadecimal digit of either case; -1 for any other character.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// All occurrences of `from` replaced by `to`; an empty `from` leaves the text unchanged.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

/// The parts of a list between any of the `separators` characters, in order, empty parts
/// included: n separators give n + 1 parts, and an empty text one empty part.
std::vector<std::string_view> split(std::string_view text, std::string_view separators);

}  // namespace ostrel::values
