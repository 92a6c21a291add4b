// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing and checking of table definitions; see TableDefinition.h.
#include "TableDefinition.h"

#include "KeyExpression.h"

#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <cctype>

namespace ostrel::tablestore {
namespace {

using values::Result;

// dBASE limits: names of fields and tags, character and numeric widths.
constexpr size_t MAX_NAME = 10;
constexpr int MAX_CHARACTER_WIDTH = 254;
constexpr int MAX_NUMBER_WIDTH = 20;
// Fixed lengths the engine gives dates, date-times and memo references.
constexpr int DATE_LENGTH = 8;
constexpr int MEMO_LENGTH = 10;
// Characters the record keeps for types the definition length does not describe as text:
// "yyyymmddhh:mm:ss", a currency with four decimals, a double in full precision.
constexpr size_t DATETIME_CHARS = 16;
constexpr size_t CURRENCY_CHARS = 21;
constexpr size_t DOUBLE_CHARS = 24;

// Only whole CR LF pairs go; a lone CR or LF stays in the text.
std::string removeTabsAndLineBreaks(std::string_view text)
{
    std::string out = values::replaceAll(text, "\r\n", "");
    return values::replaceAll(out, "\t", "");
}

// A failed CInt is passed on instead of being cut down to fit, so a length of 40000, beyond 16
// bits, fails the parse and never reaches checkField.
Result<int> wholeNumber(std::string_view text)
{
    auto n = values::CInt(values::Val(text));
    if (!n)
        return n.error();
    return int(*n);
}

bool validName(std::string_view name)
{
    // The empty test must come before name[0] is read. The casts matter because isalpha and
    // isalnum are undefined for negative values, which a plain char above 127 can be.
    if (name.empty() || name.size() > MAX_NAME || !std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// Returns an error with code 0 when the field is good, which is what build tests for. The name is
// checked first, so the later messages can quote it.
values::Error checkField(const FieldDef& f)
{
    if (!validName(f.name))
        return engineError(E4_FIELD_NAME, "Bad field name \"" + f.name + "\"");
    const std::string where = " of field " + f.name;
    switch (f.type) {
    case 'C':
        if (f.length < 1 || f.length > MAX_CHARACTER_WIDTH)
            return engineError(E4_FIELD_LENGTH, "Length " + std::to_string(f.length) + where);
        break;
    case 'N':
    case 'F':
        // With length 5, decimals from 0 to 3 pass; with length 1 or 2 only 0 does.
        if (f.length < 1 || f.length > MAX_NUMBER_WIDTH)
            return engineError(E4_FIELD_LENGTH, "Length " + std::to_string(f.length) + where);
        // Room for the point and one digit before it.
        if (f.decimals < 0 || (f.decimals > 0 && f.decimals > f.length - 2))
            return engineError(E4_FIELD_LENGTH, "Decimals " + std::to_string(f.decimals) + where);
        break;
    case 'L':
        if (f.length != 1)
            return engineError(E4_FIELD_LENGTH, "Length " + std::to_string(f.length) + where);
        break;
    // The length must be positive, yet it does not affect the layout: storageWidth gives both
    // types a fixed width.
    case 'Y':
    case 'B':
        if (f.length < 1)
            return engineError(E4_FIELD_LENGTH, "Length " + std::to_string(f.length) + where);
        break;
    // parseFieldEntry sets these lengths itself and storageWidth ignores them, so there is nothing
    // to check.
    case 'D':
    case 'T':
    case 'M':
        break;
    default:
        // A blank type, which parseFieldEntry stores for an empty type part, is refused here.
        return engineError(E4_FIELD_TYPE, "Type \"" + std::string(1, f.type) + "\"" + where);
    }
    return {};
}

}  // namespace

// Names that NoCaseEqual treats as equal must hash alike, or the field index would miss them, so a
// change of case folding has to be made in both. Only a to z are folded here.
size_t NoCaseHash::operator()(std::string_view s) const
{
    size_t h = 14695981039346656037ull;  // FNV-1a over the upper-cased bytes
    for (char c : s) {
        h ^= static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        h *= 1099511628211ull;
    }
    return h;
}

bool NoCaseEqual::operator()(std::string_view a, std::string_view b) const { return values::equalsNoCase(a, b); }

// The entry is rewritten before anything can fail, so the caller sees the normalised text even on
// an error. " Price,N,10,2 " becomes "Price|N|10|2" and gives type N, length 10, decimals 2.
Result<FieldDef> parseFieldEntry(std::string& entry)
{
    std::string text = removeTabsAndLineBreaks(values::trim(entry));
    entry = values::replaceAll(text, ",", "|");
    const auto parts = values::split(entry, "|");
    FieldDef f;
    f.name = std::string(values::trim(parts[0]));
    if (parts.size() < 2)
        return values::subscriptError();
    // Only the first character counts, in either case. An empty part becomes a blank so that
    // parsing goes on and checkField reports the type.
    f.type = parts[1].empty() ? ' ' : char(std::toupper(static_cast<unsigned char>(parts[1][0])));
    if (f.type == 'D' || f.type == 'T')
        f.length = DATE_LENGTH;
    else if (f.type == 'M')
        f.length = MEMO_LENGTH;
    else {
        // Only types without a fixed length need a third part, so "Born|D" is complete as it
        // stands.
        if (parts.size() < 3)
            return values::subscriptError();
        auto length = wholeNumber(parts[2]);
        if (!length)
            return length.error();
        f.length = *length;
    }
    // Decimals are read only from an entry of exactly four parts; otherwise they stay 0.
    if (parts.size() == 4) {
        auto decimals = wholeNumber(parts[3]);
        if (!decimals)
            return decimals.error();
        f.decimals = *decimals;
    }
    return f;
}

// "key0|IP + Site||U|" gives the expression "IP + SITE", the default filter because the third part
// is empty, unique set by the U, and ascending order because nothing follows the last bar.
Result<TagDef> parseTagEntry(std::string& entry)
{
    entry = removeTabsAndLineBreaks(entry);
    const auto parts = values::split(entry, "|");
    if (parts.size() < 2)
        return values::subscriptError();
    TagDef t;
    t.name = std::string(values::trim(parts[0]));
    t.expression = values::toUpper(parts[1]);
    const std::string_view filter = parts.size() >= 3 ? values::trim(parts[2]) : std::string_view();
    t.filter = std::string(filter.empty() ? DEFAULT_FILTER : filter);
    t.unique = parts.size() >= 4 && !parts[3].empty() && (parts[3][0] == 'U' || parts[3][0] == 'u');
    t.descending = parts.size() == 5 && !parts[4].empty() && (parts[4][0] == 'D' || parts[4][0] == 'd');
    return t;
}

// The result can differ from the declared length: a T field has length 8 but takes 16 characters.
// The default case casts the length to an unsigned size, so it relies on checkField having refused
// negative ones.
size_t TableDefinition::storageWidth(const FieldDef& field)
{
    switch (field.type) {
    case 'D':
        return DATE_LENGTH;
    case 'T':
        return DATETIME_CHARS;
    case 'Y':
        return CURRENCY_CHARS;
    case 'B':
        return DOUBLE_CHARS;
    case 'M':
        return 0;
    default:
        return size_t(field.length);
    }
}

// Fields are laid out end to end in the order given: a C field of 20 followed by a D field get
// offsets 0 and 20, and the record is 28 wide. A memo adds no width and takes the next memo index
// instead.
Result<TableDefinition> TableDefinition::build(std::vector<FieldDef> fields, std::vector<TagDef> tags)
{
    TableDefinition def;
    for (const FieldDef& f : fields) {
        if (auto bad = checkField(f); bad.code != 0)
            return bad;
        // The lookup ignores case, so "Site" and "SITE" clash.
        if (def.findField(f.name) >= 0)
            return engineError(E4_FIELD_NAME, "Field " + f.name + " defined twice");
        FieldSlot slot;
        slot.offset = def.m_recordWidth;
        slot.width = storageWidth(f);
        if (f.type == 'M')
            slot.memoIndex = def.m_memoCount++;
        def.m_recordWidth += slot.width;
        // The size before push_back is this field's own number, so the index entry has to be made
        // first.
        def.m_fieldIndex.emplace(f.name, int(def.m_fields.size()));
        def.m_fields.push_back(f);
        def.m_slots.push_back(slot);
    }
    // Serves as a set: the mapped 0 is never read, and a failed emplace reveals a repeated name.
    std::unordered_map<std::string, int, NoCaseHash, NoCaseEqual> tagNames;
    for (const TagDef& t : tags) {
        if (!validName(t.name))
            return engineError(E4_TAG_NAME, "Bad tag name \"" + t.name + "\"");
        if (!tagNames.emplace(t.name, 0).second)
            return engineError(E4_TAG_NAME, "Tag " + t.name + " defined twice");
        // Parsing is given the definition built so far, so this loop has to follow the one that
        // fills in the fields.
        auto key = KeyExpression::parse(t.expression, def);
        if (!key)
            return key.error();
        def.m_keys.push_back(std::move(key).value());
        // The parsed filter is dropped; parsing it here only makes a bad one fail the build.
        if (auto filter = KeyExpression::parseFilter(t.filter); !filter)
            return filter.error();
    }
    // Moved only after the loop, which still reads the tags. Keys were added in the same order, so
    // one tag number serves both lists.
    def.m_tags = std::move(tags);
    return def;
}

int TableDefinition::findField(std::string_view name) const
{
    const auto it = m_fieldIndex.find(name);
    return it == m_fieldIndex.end() ? -1 : it->second;
}

int TableDefinition::findTag(std::string_view name) const
{
    // build refuses names that repeat without regard to case, so the first match is the only one.
    for (size_t i = 0; i < m_tags.size(); ++i)
        if (values::equalsNoCase(m_tags[i].name, name))
            return int(i);
    return -1;
}

}  // namespace ostrel::tablestore
