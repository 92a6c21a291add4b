// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions of settings-file values; see IniKeys.h.
#include "IniKeys.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <charconv>

namespace ostrel::core {

using values::Date;
using values::Result;

Result<bool> readIniBoolean(std::string_view text) { return values::CBool(text); }

// Strict needs the whole text to be a number; the other rules go through Val, which takes the
// number at the start, so "12 min" reads as 12 and text without one as 0.
Result<int16_t> readIniInteger(std::string_view text, IniRead rule)
{
    return rule == IniRead::Strict ? values::CInt(text) : values::CInt(values::Val(text));
}

Result<int32_t> readIniLong(std::string_view text, IniRead rule)
{
    return rule == IniRead::Strict ? values::CLng(text) : values::CLng(values::Val(text));
}

// Reads the digits itself instead of going through a double, which would lose exact digits above
// 2^53.
Result<int64_t> readIniLong64(std::string_view text, IniRead rule)
{
    std::string_view digits = values::trim(text);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);
    size_t n = 0;
    int64_t value = 0;
    for (; n < digits.size() && digits[n] >= '0' && digits[n] <= '9'; ++n) {
        // Tested before multiplying, because signed overflow is undefined. The magnitude is built
        // as a positive number, so INT64_MIN is refused as well. Overflow is an error under either
        // rule.
        if (value > (INT64_MAX - (digits[n] - '0')) / 10)
            return values::overflowError();
        value = value * 10 + (digits[n] - '0');
    }
    // Strict: the text must be the number; otherwise the number at its start counts (none is 0).
    if (rule == IniRead::Strict && (n == 0 || n != digits.size()))
        return values::typeMismatchError();
    return negative ? -value : value;
}

Result<Date> readIniDate(std::string_view text, IniRead rule)
{
    const std::string_view trimmed = values::trim(text);
    // Empty text is not an error under any rule; it gives the default Date.
    if (trimmed.empty())
        return Date();
    if (rule == IniRead::Time) {
        if (auto t = Date::parseTime(trimmed))
            return *t;
        return values::typeMismatchError();
    }
    return values::Variant(std::string(trimmed)).toDate();
}

values::Variant readIniNumberOrText(std::string_view text)
{
    // The check comes first because the result of CDbl is used without a test. Other text is kept
    // as it is, blanks included.
    if (values::IsNumeric(text))
        return values::Variant(*values::CDbl(text));
    return values::Variant(std::string(text));
}

std::string writeIniNumberOrText(const values::Variant& value)
{
    if (value.type() != values::Variant::Type::Double)
        return value.toString();
    const double number = *value.toDouble();
    std::string text = values::CStr(number);
    // Reads the text back to see whether digits were lost: 0.30000000000000004 comes out as "0.3",
    // which is another number, so it takes the exact path below.
    if (auto back = values::CDbl(text); back && *back == number)
        return text;
    // A threshold typed with more digits than 15 (or near the largest double) keeps them all.
    char exact[40] = {};
    // to_chars adds no terminator; holding back the last byte of the zeroed buffer leaves one. The
    // result is the shortest text that reads back as the same double.
    std::to_chars(exact, exact + sizeof exact - 1, number);
    return values::toUpper(exact);
}

std::string writeIniNumber(double value, IniWrite rule)
{
    // Str puts a blank where a minus sign would stand, so 4 is written as " 4"; CStr gives "4".
    return rule == IniWrite::Blank ? values::Str(value) : values::CStr(value);
}

std::string writeIniDate(Date value, IniRead rule)
{
    // The Time rule writes the time of day alone, so the date part does not survive.
    return rule == IniRead::Time ? values::Format(value, "hh:mm:ss") : value.toIsoString();
}

}  // namespace ostrel::core
