// SPDX-License-Identifier: GPL-3.0-or-later
// The runtime conversions the system's rules are written in terms of: Val, CInt/CLng with
// half-to-even rounding, CBool, IsNumeric, CStr and Str of numbers, the Boolean of files and
// records (True = -1), and the Format patterns used for keys, reports and captions.
#pragma once

#include "Date.h"
#include "Result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::values {

inline constexpr int16_t VB_TRUE = -1;
inline constexpr int16_t VB_FALSE = 0;
constexpr int16_t toVbBool(bool b) { return b ? VB_TRUE : VB_FALSE; }

/// Val: the number at the start of the text. Blanks, tabs and line feeds anywhere are skipped,
/// "&H"/"&O" read hexadecimal/octal, reading stops at the first other character; 0 when none.
double Val(std::string_view text);

/// Round half to even, as CInt, CLng and the table store's numeric fields do.
double roundHalfEven(double value);
Result<int16_t> CInt(double value);
Result<int32_t> CLng(double value);
/// CInt/CLng/CDbl of a text: blanks trimmed, a number as IsNumeric accepts it, else Type mismatch.
Result<int16_t> CInt(std::string_view text);
Result<int32_t> CLng(std::string_view text);
Result<double> CDbl(std::string_view text);
/// CBool of a text: "True"/"False" in any case, or a number (non-zero is True); else Type mismatch.
Result<bool> CBool(std::string_view text);
bool IsNumeric(std::string_view text);

/// CStr of a number: up to 15 significant digits, no trailing zeros, "1E+15" style beyond.
std::string CStr(double value);
/// Str: as CStr but non-negative numbers get a leading blank and "0." loses its zero (" .5").
std::string Str(double value);

/// Format of a number with a digit pattern: "0" a required digit, "#" an optional digit, one "."
/// ("00000", "000", "###", "###.0", "###.00"). Rounds half away from zero on the decimal value.
std::string Format(double value, std::string_view pattern);
/// Format of a date: "yyyymmdd", "hh:mm:ss", "hh:mm", "ddd dd mmmm yyyy", "dddd d mmmm yyyy",
/// "Short Date" (yyyy-mm-dd), "General Date" (date, time, or both as the value has them), and the
/// tokens y yy yyyy m mm mmm mmmm d dd ddd dddd h hh n nn s ss (m after h is minutes).
std::string Format(Date value, std::string_view pattern);
/// The general date form of CStr and the program log: "yyyy-mm-dd hh:mm:ss", the date alone
/// when the time is midnight, the time alone when the date is zero.
std::string GeneralDate(Date value);

}  // namespace ostrel::values
