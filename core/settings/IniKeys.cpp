// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions of settings-file values; see IniKeys.h.
#include "IniKeys.h"

#include "values/VbConversions.h"

namespace ostrel::core {

using values::Date;
using values::Result;

Result<bool> readIniBoolean(std::string_view text) { return values::CBool(text); }

Result<int16_t> readIniInteger(std::string_view text, IniRead rule)
{
    return rule == IniRead::Strict ? values::CInt(text) : values::CInt(values::Val(text));
}

Result<int32_t> readIniLong(std::string_view text, IniRead rule)
{
    return rule == IniRead::Strict ? values::CLng(text) : values::CLng(values::Val(text));
}

Result<Date> readIniDate(std::string_view text, IniRead rule)
{
    const std::string_view trimmed = values::trim(text);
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
    if (values::IsNumeric(text))
        return values::Variant(*values::CDbl(text));
    return values::Variant(std::string(text));
}

std::string writeIniNumber(double value, IniWrite rule)
{
    return rule == IniWrite::Blank ? values::Str(value) : values::CStr(value);
}

std::string writeIniDate(Date value, IniRead rule)
{
    return rule == IniRead::Time ? values::Format(value, "hh:mm:ss") : value.toIsoString();
}

}  // namespace ostrel::core
