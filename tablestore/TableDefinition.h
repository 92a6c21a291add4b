// SPDX-License-Identifier: GPL-3.0-or-later
// TableDefinition: the fields and index tags of one table, parsed from the definition texts every
// program of the system describes its tables with ("Site|C|20", "key0|IP + Site||U|"), checked
// the way the engine checks them at create time, and laid out as one fixed-width record. Plain
// data: no files, no SQLite.
#pragma once

#include "EngineError.h"
#include "KeyExpression.h"

#include "values/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ostrel::tablestore {

struct FieldDef {
    std::string name;
    char type = 'C';  // C N D L M Y B F T
    int length = 0;
    int decimals = 0;
};

struct TagDef {
    std::string name;
    std::string expression;  // upper-cased
    std::string filter;      // ".NOT. DELETED()" unless given
    bool unique = false;
    bool descending = false;
};

/// Where a field's raw characters live in the record buffer. Memo fields live apart.
struct FieldSlot {
    size_t offset = 0;
    size_t width = 0;
    int memoIndex = -1;
};

inline constexpr std::string_view DEFAULT_FILTER = ".NOT. DELETED()";

/// Normalises one field entry in place (trimmed, tabs and CR LF pairs removed, "," taken as "|")
/// and parses it. A missing type part, or a missing length for a type that needs one, is the
/// runtime's "Subscript out of range"; a length or decimals beyond 16 bits is "Overflow".
values::Result<FieldDef> parseFieldEntry(std::string& entry);
/// Normalises one tag entry in place (tabs and CR LF pairs removed) and parses it.
values::Result<TagDef> parseTagEntry(std::string& entry);

/// Case-insensitive lookup of names without building a key string.
struct NoCaseHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const;
};
struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

class TableDefinition {
public:
    /// Checks names, types, lengths and tag expressions as the engine does when it creates a
    /// table; the failure names the first thing that is wrong.
    static values::Result<TableDefinition> build(std::vector<FieldDef> fields, std::vector<TagDef> tags);

    const std::vector<FieldDef>& fields() const { return m_fields; }
    const std::vector<TagDef>& tags() const { return m_tags; }
    const FieldSlot& slot(int field) const { return m_slots[size_t(field)]; }
    const KeyExpression& key(int tag) const { return m_keys[size_t(tag)]; }
    size_t recordWidth() const { return m_recordWidth; }
    int memoCount() const { return m_memoCount; }

    /// Field number counted from 0, or -1.
    int findField(std::string_view name) const;
    /// Tag number counted from 0, or -1.
    int findTag(std::string_view name) const;

    /// Characters a field of this type keeps in the record (the declared length for most types).
    static size_t storageWidth(const FieldDef& field);

private:
    std::vector<FieldDef> m_fields;
    std::vector<TagDef> m_tags;
    std::vector<FieldSlot> m_slots;
    std::vector<KeyExpression> m_keys;
    std::unordered_map<std::string, int, NoCaseHash, NoCaseEqual> m_fieldIndex;
    size_t m_recordWidth = 0;
    int m_memoCount = 0;
};

/// Engine failures are carried through Result as an Error whose code is the engine's status.
inline values::Error engineError(int code, std::string detail) { return {code, std::move(detail)}; }

}  // namespace ostrel::tablestore
