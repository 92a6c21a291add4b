// SPDX-License-Identifier: GPL-3.0-or-later
// The record buffer of an open table and the conversions between a field's raw characters and
// the Variant callers read and write, by dBASE field type. Plain data: no files, no SQLite.
#pragma once

#include "TableDefinition.h"

#include "values/Result.h"
#include "values/Variant.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::tablestore {

/// One record as the engine keeps it: every fixed-width field's characters side by side, memo
/// texts apart. A blank record is all blanks. `changed` marks the fields whose characters
/// writeField changed since the record was read or written, so an update writes only those.
/// A search leaves the record's characters in the file until a field is read (`loaded` false):
/// the fields written meanwhile count as changed, and loading fills in only the others.
struct RecordBuffer {
    std::string data;
    std::vector<std::string> memos;
    std::vector<char> changed;  // by field number
    bool loaded = true;

    void blank(const TableDefinition& def)
    {
        data.assign(def.recordWidth(), ' ');
        memos.assign(size_t(def.memoCount()), std::string());
        changed.assign(def.fields().size(), 0);
        loaded = true;
    }
    /// The buffer now holds what the table file holds.
    void markSaved() { std::fill(changed.begin(), changed.end(), 0); }
    std::string_view raw(const TableDefinition& def, int field) const
    {
        const FieldSlot& s = def.slot(field);
        return s.memoIndex >= 0 ? std::string_view(memos[size_t(s.memoIndex)])
                                : std::string_view(data).substr(s.offset, s.width);
    }
    /// Stores raw characters as read from the file, blank-padded to the field's width.
    void setRaw(const TableDefinition& def, int field, std::string_view text);
};

/// The field's value by its type: texts at full width, numbers as Integer, Long or Double,
/// dates as Date (Empty when blank). Characters that make no value give Empty and set `failure`
/// (the runtime's error) when one is given.
values::Variant readField(
    const TableDefinition& def, const RecordBuffer& record, int field, values::Error* failure = nullptr);
/// Converts and stores a value; on failure the field keeps its previous characters.
values::Result<void> writeField(
    const TableDefinition& def, RecordBuffer& record, int field, const values::Variant& value);

}  // namespace ostrel::tablestore
