// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions of Variant; see Variant.h.
#include "Variant.h"

#include "VbConversions.h"

namespace ostrel::values {

bool Variant::isNumeric() const
{
    switch (type()) {
    case Type::Boolean:
    case Type::Integer:
    case Type::Long:
    case Type::Double:
    case Type::Empty:
        return true;
    case Type::String:
        return IsNumeric(std::get<std::string>(m_value));
    default:
        return false;
    }
}

std::string Variant::toString() const
{
    switch (type()) {
    case Type::Empty:
    case Type::Null:
        return {};
    case Type::Boolean:
        return std::get<bool>(m_value) ? "True" : "False";
    case Type::Integer:
        return std::to_string(std::get<int16_t>(m_value));
    case Type::Long:
        return std::to_string(std::get<int32_t>(m_value));
    case Type::Double:
        return CStr(std::get<double>(m_value));
    case Type::String:
        return std::get<std::string>(m_value);
    case Type::Date:
        return GeneralDate(std::get<Date>(m_value));
    }
    return {};
}

Result<double> Variant::toDouble() const
{
    switch (type()) {
    case Type::Empty:
        return 0.0;
    case Type::Null:
        return typeMismatchError();
    case Type::Boolean:
        // True is -1, so toLong and toInteger give -1 for it as well.
        return std::get<bool>(m_value) ? -1.0 : 0.0;
    case Type::Integer:
        return double(std::get<int16_t>(m_value));
    case Type::Long:
        return double(std::get<int32_t>(m_value));
    case Type::Double:
        return std::get<double>(m_value);
    case Type::String:
        return CDbl(std::get<std::string>(m_value));
    case Type::Date:
        return std::get<Date>(m_value).toSerial();
    }
    return typeMismatchError();
}

Result<int32_t> Variant::toLong() const
{
    auto d = toDouble();
    if (!d)
        return d.error();
    return CLng(*d);
}

Result<int16_t> Variant::toInteger() const
{
    auto d = toDouble();
    if (!d)
        return d.error();
    return CInt(*d);
}

Result<bool> Variant::toBool() const
{
    if (type() == Type::String)
        return CBool(std::get<std::string>(m_value));
    auto d = toDouble();
    if (!d)
        return d.error();
    return *d != 0.0;
}

Result<Date> Variant::toDate() const
{
    switch (type()) {
    case Type::Date:
        return std::get<Date>(m_value);
    case Type::String: {
        const std::string& s = std::get<std::string>(m_value);
        if (auto d = Date::parseIso(s))
            return *d;
        if (auto t = Date::parseTime(s))
            return *t;
        // Text is not tried as a serial number; what neither parser accepts is a mismatch, even if
        // it is numeric.
        return typeMismatchError();
    }
    default: {
        auto d = toDouble();
        if (!d)
            return d.error();
        // Empty arrives as 0 and gives the zero date, True arrives as -1 and gives 29 December
        // 1899; Null has already left with its error.
        return Date::fromSerial(*d);
    }
    }
}

}  // namespace ostrel::values
