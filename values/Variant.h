// SPDX-License-Identifier: GPL-3.0-or-later
// Variant: one field or setting value whose kind is known only at run time (a table field read by
// name, a registry value). Kinds and conversions follow the runtime the system was written for:
// Empty converts to "" and 0, Booleans are True = -1, numbers convert to text as CStr does.
#pragma once

#include "Date.h"
#include "Result.h"

#include <cstdint>
#include <string>
#include <variant>

namespace ostrel::values {

class Variant {
public:
    enum class Type { Empty, Null, Boolean, Integer, Long, Double, String, Date };
    struct NullValue {
        bool operator==(const NullValue&) const = default;
    };

    Variant() = default;
    Variant(bool v) : m_value(v) {}
    Variant(int16_t v) : m_value(v) {}
    Variant(int32_t v) : m_value(v) {}
    Variant(double v) : m_value(v) {}
    Variant(std::string v) : m_value(std::move(v)) {}
    Variant(const char* v) : m_value(std::string(v)) {}
    Variant(Date v) : m_value(v) {}
    static Variant null()
    {
        Variant v;
        v.m_value = NullValue{};
        return v;
    }

    Type type() const { return Type(m_value.index()); }
    bool isEmpty() const { return type() == Type::Empty; }
    bool isNull() const { return type() == Type::Null; }
    bool isNumeric() const;

    /// CStr: Empty and Null give "", Booleans "True"/"False", dates the general date form.
    std::string toString() const;
    /// The text of a String value without a copy; nullptr for every other type.
    const std::string* text() const { return std::get_if<std::string>(&m_value); }
    Result<double> toDouble() const;
    Result<int32_t> toLong() const;     // rounds half to even; Overflow outside 32 bits
    Result<int16_t> toInteger() const;  // rounds half to even; Overflow outside 16 bits
    Result<bool> toBool() const;        // numbers: non-zero; texts: "True"/"False" or a number
    Result<Date> toDate() const;

    bool operator==(const Variant&) const = default;

private:
    std::variant<std::monostate, NullValue, bool, int16_t, int32_t, double, std::string, Date> m_value;
};

}  // namespace ostrel::values
