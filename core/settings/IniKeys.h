// SPDX-License-Identifier: GPL-3.0-or-later
// IniKeys: a settings file's keys as a table of rows (the key as written, the member it fills,
// how its text is read and how it is written). One table serves the reader and the writer of a
// file, in the order the file lists the keys; a companion program reads the same files by
// passing a table of its own. Conversions follow the system's rules and return their errors.
#pragma once

#include "IniFile.h"

#include "values/Date.h"
#include "values/FixedText.h"
#include "values/Result.h"
#include "values/Variant.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace ostrel::core {

/// How the text of a key is read.
enum class IniRead {
    Number,        // the number at the start of the text (none gives 0), then range-checked
    Strict,        // the text must be a number
    Time,          // a time of day; empty is midnight
    DateTime,      // "yyyy-mm-dd hh:mm:ss" (also a date or a time alone); empty is the zero date
    Text,          // as it stands
    NumberOrText,  // a number when the text is numeric, else the text itself
};

/// How the value of a key is written.
enum class IniWrite {
    Plain,  // texts as they are, numbers as plain digits, times "hh:mm:ss"
    Blank,  // numbers with a leading blank when not negative (" 10")
};

template <class T>
using IniField = std::variant<bool T::*, int16_t T::*, int32_t T::*, int64_t T::*, std::string T::*, values::Date T::*,
    values::Variant T::*>;

template <class T>
struct IniKey {
    std::string_view name;  // as the file spells it: "InactivityMins"
    IniField<T> field;
    IniRead read = IniRead::Number;
    IniWrite write = IniWrite::Plain;
};

// The conversions, each with the system's error when the text cannot be read.
values::Result<bool> readIniBoolean(std::string_view text);
values::Result<int16_t> readIniInteger(std::string_view text, IniRead rule);
values::Result<int32_t> readIniLong(std::string_view text, IniRead rule);
/// A 64-bit number (read positions of logs past 2 GiB): whole digits with an optional sign.
values::Result<int64_t> readIniLong64(std::string_view text, IniRead rule);
values::Result<values::Date> readIniDate(std::string_view text, IniRead rule);
values::Variant readIniNumberOrText(std::string_view text);
/// A number or text as readIniNumberOrText reads it back: a number as the runtime writes it (15
/// digits), with every digit it needs when 15 would read back as another number.
std::string writeIniNumberOrText(const values::Variant& value);
std::string writeIniNumber(double value, IniWrite rule);
std::string writeIniDate(values::Date value, IniRead rule);

/// The row for an upper-cased key, or nullptr.
template <class T>
const IniKey<T>* findIniKey(std::span<const IniKey<T>> keys, std::string_view upperKey)
{
    for (const IniKey<T>& key : keys)
        if (values::equalsNoCase(key.name, upperKey))
            return &key;
    return nullptr;
}

/// Converts `text` and stores it in the row's member of `target`; the member is left as it was
/// when the text cannot be read.
template <class T>
values::Result<void> readIniKey(const IniKey<T>& key, T& target, std::string_view text)
{
    return std::visit(
        [&](auto member) -> values::Result<void> {
            using Field = std::remove_cvref_t<decltype(target.*member)>;
            if constexpr (std::is_same_v<Field, bool>) {
                auto v = readIniBoolean(text);
                if (!v)
                    return v.error();
                target.*member = *v;
            } else if constexpr (std::is_same_v<Field, int16_t>) {
                auto v = readIniInteger(text, key.read);
                if (!v)
                    return v.error();
                target.*member = *v;
            } else if constexpr (std::is_same_v<Field, int32_t>) {
                auto v = readIniLong(text, key.read);
                if (!v)
                    return v.error();
                target.*member = *v;
            } else if constexpr (std::is_same_v<Field, int64_t>) {
                auto v = readIniLong64(text, key.read);
                if (!v)
                    return v.error();
                target.*member = *v;
            } else if constexpr (std::is_same_v<Field, values::Date>) {
                auto v = readIniDate(text, key.read);
                if (!v)
                    return v.error();
                target.*member = *v;
            } else if constexpr (std::is_same_v<Field, values::Variant>) {
                target.*member = readIniNumberOrText(text);
            } else {
                target.*member = std::string(text);
            }
            return {};
        },
        key.field);
}

/// The text a row's member is written as.
template <class T>
std::string iniValueText(const IniKey<T>& key, const T& source)
{
    return std::visit(
        [&](auto member) -> std::string {
            const auto& v = source.*member;
            using Field = std::remove_cvref_t<decltype(v)>;
            if constexpr (std::is_same_v<Field, bool>)
                return v ? "True" : "False";
            else if constexpr (std::is_same_v<Field, int16_t> || std::is_same_v<Field, int32_t>)
                return writeIniNumber(double(v), key.write);
            else if constexpr (std::is_same_v<Field, int64_t>)
                return std::to_string(v);
            else if constexpr (std::is_same_v<Field, values::Date>)
                return writeIniDate(v, key.read);
            else if constexpr (std::is_same_v<Field, values::Variant>)
                return writeIniNumberOrText(v);
            else
                return v;
        },
        key.field);
}

/// Reads one key line into `target` when the table knows its key. False when it does not (the
/// caller may know the key itself); an error when the value cannot be read.
template <class T>
values::Result<bool> applyIniKey(std::type_identity_t<std::span<const IniKey<T>>> keys, T& target, const IniLine& line)
{
    const IniKey<T>* key = findIniKey<T>(keys, line.key);
    if (!key)
        return false;
    if (auto done = readIniKey(*key, target, line.value); !done)
        return done.error();
    return true;
}

/// Writes every row of the table, in order, as "key=value" lines.
template <class T>
void writeIniKeys(std::type_identity_t<std::span<const IniKey<T>>> keys, const T& source, std::string& out)
{
    for (const IniKey<T>& key : keys)
        IniFile::writeLine(out, key.name, iniValueText(key, source));
}

}  // namespace ostrel::core
