// SPDX-License-Identifier: GPL-3.0-or-later
// TableCursor: the current position of an open table in the order of its selected tag (or in
// record order when none is selected), moved by keyset queries: every move asks for the first
// row after (or before) the current key and record number, so moves stay right while other
// programs add records, and no statement stays open between calls. The position is a record
// (its number and its key in the selected tag), the end of the table, or nowhere yet.
// A walk reads ahead: one query fetches the following rows, and the next steps are served from
// them while the table's read snapshot holds and nothing was written through the table.
//
// Results follow the dBASE engine: 0 on a record, R4_AFTER when a search stopped on the next
// greater key, R4_EOF when it ran off the end, TB_SKIPPED_PAST_END when a skip passed either
// end, negative on failure (with `failure` filled in). Runs under its table's mutex.
#pragma once

#include "EngineError.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::tablestore {

class DbfTable;
class SqliteStatement;

class TableCursor {
public:
    explicit TableCursor(DbfTable& table) : m_table(table) {}

    /// -1 for record order.
    int tag() const { return m_tag; }
    /// Orders later moves by `tag`; the current record stays current.
    int selectTag(int tag, EngineFailure& failure);

    int top(EngineFailure& failure);
    int bottom(EngineFailure& failure);
    /// Moves `count` records (negative: backwards). Passing the last record leaves the table at
    /// its end; passing the first leaves it on the first record.
    int skip(int64_t count, EngineFailure& failure);
    /// The first record whose key begins with `text` (cut to the key's width); else the record
    /// with the next greater key in the tag's order (R4_AFTER), else the end (R4_EOF).
    int seek(std::string_view text, EngineFailure& failure);
    /// The next record after the current one when its key begins with `text`; a seek when the
    /// current record's key does not.
    int seekNext(std::string_view text, EngineFailure& failure);

    bool onRecord() const { return m_at == At::Record; }
    int64_t recno() const { return m_recno; }
    /// 0 before the first move, the record count + 1 at the end, else the record's number.
    int64_t recordNumber();

    /// Stands on `recno`, whose keys the table has just written.
    void placeOn(int64_t recno);
    /// Nowhere, with a blank record (after a pack).
    void reset();
    /// At the end, with a blank record.
    void toEnd();

private:
    enum class At { Nowhere, Record, End };
    enum class Dir { Forward, Backward };

    /// `keyOnly`: the statement is a search that returns the record number and key alone.
    int fetch(SqliteStatement* stmt, EngineFailure& failure, bool keyOnly = false);
    int step(Dir dir, EngineFailure& failure);
    /// Appends the rows of the statement to the read-ahead; returns how many, or a
    /// failure code (no row read).
    int readAhead(SqliteStatement* stmt, EngineFailure& failure);
    /// Stands on the next row read ahead.
    void takeAhead();
    void dropAhead();
    int edge(bool first, EngineFailure& failure);
    bool ascending() const;
    bool keyBegins(std::string_view text) const;
    /// What a search reports once the row it fetched is current (or none was found).
    int searchResult(int fetched, std::string_view text);

    DbfTable& m_table;
    int m_tag = -1;
    At m_at = At::Nowhere;
    int64_t m_recno = 0;
    std::string m_key;
    std::string m_probe;  // search text, kept alive while bound

    // Rows read ahead in the order of the last step: field texts then the key, end to end.
    struct Ahead {
        std::vector<int64_t> recnos;
        std::vector<size_t> ends;  // per row: where each field and the key end in `text`
        std::string text;
        size_t next = 0;
        bool up = true;
        uint64_t epoch = 0;
        int size = 0;  // rows asked for by the next refill
    };
    Ahead m_ahead;
};

}  // namespace ostrel::tablestore
