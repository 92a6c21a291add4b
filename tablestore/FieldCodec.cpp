// SPDX-License-Identifier: GPL-3.0-or-later
// Field conversions by dBASE type; see FieldCodec.h.
#include "FieldCodec.h"

#include "KeyExpression.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace ostrel::tablestore {
namespace {

using values::Date;
using values::Result;
using values::Variant;

// Integer fields are the numeric fields without decimals narrower than this.
constexpr int INTEGER_FIELD_LIMIT = 5;
// Currency keeps four decimals.
constexpr int CURRENCY_DECIMALS = 4;

// `cut` fits the slot already (values::cutBytes).
void put(RecordBuffer& record, const FieldSlot& slot, std::string_view cut)
{
    char* at = record.data.data() + slot.offset;
    // A NULL column of a damaged row reads as an empty view without data, which memcpy must not get.
    if (!cut.empty())
        std::memcpy(at, cut.data(), cut.size());
    // Blanks the rest of the slot so no tail of a longer earlier value survives: "Ann" in a slot
    // of 10 is followed by 7 blanks. The subtraction is unsigned, so the text must never be longer
    // than the slot.
    std::memset(at + cut.size(), ' ', slot.width - cut.size());
}

/// Stores a written value's characters and marks the field when they changed.
void store(RecordBuffer& record, int field, const FieldSlot& slot, std::string_view text)
{
    const std::string_view cut = values::cutBytes(text, slot.width);
    const std::string_view now(record.data.data() + slot.offset, slot.width);
    // A loaded record that already holds this text, followed by blanks only, stays unmarked:
    // writing "Ann" over "Ann" and padding is no change. In a record that was not loaded every
    // write marks its field, even one that leaves the same bytes.
    if (record.loaded && now.substr(0, cut.size()) == cut &&
        now.find_first_not_of(' ', cut.size()) == std::string_view::npos)
        return;
    put(record, slot, cut);
    record.changed[size_t(field)] = 1;
}

int digitsAt(std::string_view raw, size_t at, size_t count) { return int(values::Val(raw.substr(at, count))); }

/// A blank date reads as Empty; an impossible one is a conversion failure (Empty, `failed`).
Variant dateFrom(std::string_view raw, bool withTime, bool& failed)
{
    if (values::trim(raw).empty())
        return Variant();
    // Fixed positions: "20240305" splits into 2024, 3 and 5. With a time, hour, minute and second
    // start at 8, 11 and 14, so the bytes at 10 and 13 are skipped as separators.
    auto date = withTime ? Date::fromParts(digitsAt(raw, 0, 4), digitsAt(raw, 4, 2), digitsAt(raw, 6, 2),
                               digitsAt(raw, 8, 2), digitsAt(raw, 11, 2), digitsAt(raw, 14, 2))
                         : Date::fromParts(digitsAt(raw, 0, 4), digitsAt(raw, 4, 2), digitsAt(raw, 6, 2));
    if (!date) {
        failed = true;
        return Variant();
    }
    return Variant(*date);
}

Result<Date> toDate(const Variant& value)
{
    if (value.type() == Variant::Type::Date)
        return value.toDate();
    // The value's text form read as a date, as the runtime's CDate does.
    return Variant(value.toString()).toDate();
}

Result<std::string> numberText(const FieldDef& f, const Variant& value)
{
    if (f.type == 'N' && f.decimals == 0) {
        if (f.length < INTEGER_FIELD_LIMIT) {
            auto n = value.toInteger();
            if (!n)
                return n.error();
            return formatNumber(*n, f.length, 0);
        }
        auto n = value.toLong();
        if (!n)
            return n.error();
        return formatNumber(*n, f.length, 0);
    }
    auto d = value.toDouble();
    if (!d)
        return d.error();
    return formatNumber(*d, f.length, f.decimals);
}

Variant numberValue(const FieldDef& f, std::string_view raw)
{
    const double v = parseNumber(raw);
    // Narrowed to single precision and widened again, so a stored 0.1 reads as about 0.100000001.
    if (f.type == 'F')
        return Variant(double(float(v)));
    if (f.decimals > 0)
        return Variant(v);
    if (f.length < INTEGER_FIELD_LIMIT)
        return Variant(int16_t(v));
    // Wider fields can hold more than 32 bits; the value saturates rather than wraps.
    constexpr double LO = std::numeric_limits<int32_t>::min(), HI = std::numeric_limits<int32_t>::max();
    // Clamped before the cast, because converting a double outside the int32_t range is undefined:
    // 9999999999 reads as 2147483647. A fraction would be cut toward zero.
    return Variant(int32_t(v < LO ? LO : v > HI ? HI : v));
}

double doubleFrom(std::string_view raw)
{
    // from_chars does not skip leading blanks, so they go first. Its status is not looked at:
    // blank or unreadable text leaves the 0 set below.
    raw = values::trim(raw);
    double v = 0;
    std::from_chars(raw.data(), raw.data() + raw.size(), v);
    return v;
}

}  // namespace

// Unlike writeField, this neither converts nor marks the field as changed, so a caller that needs
// the value saved must see to that itself; DbfTable::closeGaps does so by rewriting all columns.
// Memo text is kept whole, other text is cut to its slot.
void RecordBuffer::setRaw(const TableDefinition& def, int field, std::string_view text)
{
    const FieldSlot& s = def.slot(field);
    if (s.memoIndex >= 0)
        memos[size_t(s.memoIndex)].assign(text);
    else
        put(*this, s, values::cutBytes(text, s.width));
}

Variant readField(const TableDefinition& def, const RecordBuffer& record, int field, values::Error* failure)
{
    const FieldDef& f = def.fields()[size_t(field)];
    const std::string_view raw = record.raw(def, field);
    bool failed = false;
    Variant value;
    switch (f.type) {
    case 'N':
    case 'F':
        value = numberValue(f, raw);
        break;
    case 'D':
    case 'T':
        value = dateFrom(raw, f.type == 'T', failed);
        break;
    case 'Y':
    case 'B':
        value = Variant(doubleFrom(raw));
        break;
    default:  // C, L and memo texts as they are
        value = Variant(std::string(raw));
        break;
    }
    // Only dates can set this. The caller's error is left untouched on success, so it must be
    // cleared before the call to mean anything afterwards.
    if (failed && failure)
        *failure = values::typeMismatchError();
    return value;
}

// Each case converts first and stores last, so a value that is refused leaves both the record and
// its change marks as they were.
Result<void> writeField(const TableDefinition& def, RecordBuffer& record, int field, const Variant& value)
{
    const FieldDef& f = def.fields()[size_t(field)];
    const FieldSlot& slot = def.slot(field);
    switch (f.type) {
    case 'N':
    case 'F': {
        auto text = numberText(f, value);
        if (!text)
            return text.error();
        store(record, field, slot, *text);
        return {};
    }
    case 'D':
    case 'T': {
        auto date = toDate(value);
        if (!date)
            return date.error();
        // Dates are read back with exactly four year digits, so a year outside this range could
        // not be stored in that form.
        if (date->year() < 1 || date->year() > 9999)
            return values::overflowError();
        store(record, field, slot, f.type == 'D' ? date->toDigits() : date->toDigits() + date->toTimeText());
        return {};
    }
    case 'Y':
    case 'B': {
        auto d = value.toDouble();
        if (!d)
            return d.error();
        if (f.type == 'Y') {
            store(record, field, slot, formatNumber(*d, int(slot.width), CURRENCY_DECIMALS));
        } else {
            char buf[32];
            // Without a format, to_chars writes the shortest text that reads back as the same
            // double, never more than 24 characters, so the buffer suffices.
            const auto end = std::to_chars(buf, buf + sizeof buf, *d).ptr;
            store(record, field, slot, std::string_view(buf, size_t(end - buf)));
        }
        return {};
    }
    case 'M': {
        std::string text = value.toString();
        std::string& memo = record.memos[size_t(slot.memoIndex)];
        // Memos live outside the fixed slots, so they are compared whole, trailing blanks
        // included, rather than through store.
        if (!record.loaded || memo != text) {
            memo = std::move(text);
            record.changed[size_t(field)] = 1;
        }
        return {};
    }
    case 'L':
        // Keeps the first character only: "True" is stored as "T", and an empty text leaves the
        // slot blank.
        store(record, field, slot, value.toString().substr(0, 1));
        return {};
    default:
        if (const std::string* text = value.text())
            store(record, field, slot, *text);
        else
            store(record, field, slot, value.toString());
        return {};
    }
}

}  // namespace ostrel::tablestore
