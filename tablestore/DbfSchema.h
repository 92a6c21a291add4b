// SPDX-License-Identifier: GPL-3.0-or-later
// DbfSchema: the file layout of a table and the SQL that reads and writes it. A table is a
// SQLite database of its own:
//   (application_id "OSTB", user_version 1, 16 KiB pages in files made since 2026-12; older
//   files keep their 4 KiB pages)
//   dbf_fields(position, name, type, length, decimals)   the field definitions, in order
//   dbf_tags(position, name, expression, filter, is_unique, descending)
//   records(recno INTEGER PRIMARY KEY, deleted, f1..fN, k1..kM)
//     fN holds field N's characters with trailing blanks dropped (memo fields their text);
//     kM holds tag M's key at its full width; index tagM on kM WHERE deleted = 0, UNIQUE for
//     unique tags. Column and index names are generated: no name from a definition is ever
//     part of the SQL text.
// Nothing here keeps state; DbfTable runs the statements.
#pragma once

#include "EngineError.h"
#include "Sqlite.h"
#include "TableDefinition.h"

#include <string>
#include <vector>

namespace ostrel::tablestore {

/// The rows the cursor asks for, in the order of a tag's key (or of record numbers for -1):
/// the lowest and highest row, the next row up or down with the same key or the next key, the
/// first row at or above (at or below) a key, its record number and key alone or the whole row,
/// and a row by its number.
enum class RowQuery {
    Lowest,
    Highest,
    UpSame,
    UpKey,
    DownSame,
    DownKey,
    SeekUp,
    SeekDown,
    SeekUpRow,
    SeekDownRow,
    ByRecno,
    Count_
};

struct DbfSchema {
    /// Writes a new, empty table file (which must not be in use) with WAL journaling.
    static EngineFailure writeNewFile(const std::string& path, const TableDefinition& def);
    /// Bytes per page of an open table file (4096 when it cannot be read).
    static int pageSize(SqliteDb& db);
    /// Reads and checks the definitions of an opened table file (E4_DATA when it is not one).
    static values::Result<TableDefinition> load(SqliteDb& db, const std::string& path);

    /// The index of tag `tag` (from 0), as a new file has it.
    static std::string createIndex(const TableDefinition& def, size_t tag);
    static std::string dropIndex(size_t tag);
    /// The name of the index of tag `tag`, as sqlite_master lists it.
    static std::string indexName(size_t tag);
    /// The column that holds the key of tag `tag`.
    static std::string keyColumn(size_t tag);

    /// Every query returns recno, the fields in order, then the keys in order; but the searches
    /// SeekUp and SeekDown return recno and the tag's key only, read from the tag's index alone.
    /// The moves (UpSame, UpKey, DownSame, DownKey) take the number of rows as their last
    /// parameter.
    static std::string rowQuery(const TableDefinition& def, int tag, RowQuery kind);
    static bool keyOnly(RowQuery kind) { return kind == RowQuery::SeekUp || kind == RowQuery::SeekDown; }
    /// ?1 recno, then fields and keys in order.
    static std::string insertRecord(const TableDefinition& def);
    /// Writes the given columns (numbered as fields then keys, in order) as ?1, ?2, ..., then
    /// recno; no columns gives a query of recno.
    static std::string updateRecord(const TableDefinition& def, const std::vector<size_t>& columns);
};

}  // namespace ostrel::tablestore
