// SPDX-License-Identifier: GPL-3.0-or-later
// DbfTable: one open table (what the engine calls a table handle). The table is a SQLite
// database file of its own: the field and tag definitions, and one row per record numbered from
// 1 in the order records were added, with a deleted flag and one key column per tag computed in
// C++ and indexed (unique and filtered on the deleted flag as the tag says). Writes go into one
// transaction that is committed at Commit, at close, and before it is a second old (by the next
// write or by the engine's flusher thread), so other programs see them promptly and a crash
// loses no write older than a second; WAL keeps the file whole whatever happens, and the commit
// that fills it past a few MB copies it back into the table file. A program that shares the
// table and waits to write gets its turn at once: the transaction is committed early.
//
// Threads: the owning program's thread uses the table; the engine's flusher thread only commits.
// Both hold mutex() while they touch it.
#pragma once

#include "DbfSchema.h"
#include "EngineError.h"
#include "FieldCodec.h"
#include "Sqlite.h"
#include "TableCursor.h"
#include "TableDefinition.h"
#include "TableLock.h"
#include "WalIndexWatch.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ostrel::tablestore {

/// The field Insert numbers when asked to.
inline constexpr std::string_view RECORD_NO_FIELD = "RecordNo";

class DbfTable {
public:
    using Clock = std::chrono::steady_clock;
    /// Writes this old are committed without waiting for Commit: the promise is a second, and
    /// the rest is room for a flusher that wakes late on a busy machine and for the commit, which
    /// takes hundreds of milliseconds there.
    static constexpr std::chrono::milliseconds COMMIT_INTERVAL{500};
    /// No write older than this is lost by a crash: when the last commit took longer than the
    /// room COMMIT_INTERVAL leaves (a busy machine, a large batch), the next one comes earlier.
    static constexpr std::chrono::milliseconds PROMISE{1000};
    /// Writes after which a transaction is committed whatever its age: the commit of a batch
    /// written flat out must itself take only a moment, or it would break the second. Records
    /// added in random key order touch most pages of a large tag's index within a few thousand
    /// writes, and every commit writes each touched page again: so the batch is as large as a
    /// commit of new records in key order (a few tens of MB) allows.
    static constexpr int BATCH_WRITES = 100000;
    /// How often an open write transaction looks for another writer waiting for its turn.
    static constexpr std::chrono::milliseconds WAITER_CHECK{20};
    /// Reads in a row share one snapshot of the file for at most this long (taking the file's
    /// read lock costs two system calls, more than the search itself), and only while no commit
    /// came between: a commit by any table of this program, or one by another program that the
    /// table's WAL index shows, ends the snapshot, so every call sees what was committed before.
    static constexpr std::chrono::milliseconds SNAPSHOT_AGE{100};

    /// Makes a new table file at `path` (which must not exist) and opens it. `gate` is the
    /// table's lock with the gate held; the new table takes its share from it.
    static values::Result<std::unique_ptr<DbfTable>> create(
        const std::string& path, const TableDefinition& def, TableLock gate, bool readOnly, int mode);
    /// Opens an existing table file with the given sharing mode (0, 1, 2).
    static values::Result<std::unique_ptr<DbfTable>> open(const std::string& path, bool readOnly, int mode);

    ~DbfTable();
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;

    std::mutex& mutex() { return m_mutex; }
    const TableDefinition& definition() const { return m_def; }
    /// The number of the field RECORD_NO_FIELD (from 0), -1 when the table has none.
    int recordNoField() const { return m_recordNoField; }
    const std::string& path() const { return m_path; }
    RecordBuffer& buffer() { return m_buffer; }
    TableCursor& cursor() { return *m_cursor; }

    /// Number of records, deleted ones included; negative on failure.
    int64_t recordCount();
    /// Starts the write transaction when none is open (waits for another writer's commit).
    EngineFailure beginWrite();
    /// Appends the buffer as a new record and stands on it. R4_UNIQUE when a unique tag refuses.
    int append(EngineFailure& failure);
    /// Writes the buffer's changed fields (and the keys made from them) over the current record.
    /// R4_UNIQUE when a unique tag refuses.
    int update(EngineFailure& failure);
    /// Marks the current record deleted.
    EngineFailure markDeleted();
    /// Commits the write transaction, if one is open (in bulk mode: nothing, endBulk commits).
    /// A commit that fails (a full disk) rolls its batch back, so the failure means its records
    /// are lost; until a commit succeeds again every write is committed at once, so each write's
    /// own status says whether it was kept.
    EngineFailure commit();
    /// Bulk mode, for a table one program fills alone (a first scan, a rebuild): every write up
    /// to endBulk goes into one transaction, with a large cache, no copying back of the WAL, and
    /// without the indexes of the tags that need not be unique (built again at endBulk, or at the
    /// first move in such a tag's order). Unique tags still refuse repeated keys. A crash before
    /// endBulk leaves the table as it was at beginBulk; other programs see the writes at endBulk.
    EngineFailure beginBulk();
    /// The writer's page cache in KiB (0: the table store's default), for the next write and
    /// on: a program that keeps several tables open gives each its share of one budget.
    void setCacheSize(int kib);
    /// Builds the dropped indexes and commits. On failure everything since beginBulk is rolled
    /// back, the table stands as before it, and the failure is returned.
    EngineFailure endBulk();
    bool inBulk() const { return m_bulk; }
    /// Private mode, for a new table that no other program opens before this one has closed it
    /// (a rebuild's table, put in place only when the whole run has finished): the file is held
    /// exclusively, without a journal and without waiting for the disk, and only commit()
    /// commits. A crash, a failed write or commit, or a failing disk may then leave the file
    /// unusable: its owner throws it away, and syncs the file itself before it relies on it.
    /// A unique tag still refuses a repeated key, with nothing written. E4_PERMISSION for a
    /// read-only table.
    EngineFailure beginPrivate();
    /// Commits and puts the file back in the journal mode every table has, so the next program
    /// that opens it reads and writes it as any other. A failure leaves the file unfit for use.
    EngineFailure endPrivate();
    bool inPrivate() const { return m_private; }
    /// For a table that a scan far behind its log fills from empty: the indexes of `tags` are
    /// dropped in the write transaction (committed with its records), so a record is only
    /// appended, and the writer's own memory keeps those keys unique meanwhile. buildIndexes
    /// puts them back; so does a query in such a tag's order, a close, and an open for writing
    /// that finds one missing (its writer was killed meanwhile). Nothing when the table has
    /// records: a unique tag is then what refuses the lines read again.
    EngineFailure deferIndexes(const std::vector<size_t>& tags);
    /// Builds the indexes deferIndexes dropped, in the write transaction. A unique tag whose key
    /// more than one record holds keeps the first of them: the others are removed and the
    /// records after them numbered as if those had been refused.
    EngineFailure buildIndexes();
    /// Whether the index of `tag` is dropped (bulk mode, deferIndexes, or missing at open).
    bool indexDeferred(size_t tag) const { return tag < m_unindexed.size() && m_unindexed[tag]; }
    /// While held, only commit() and close() commit (TBDBF::holdCommits).
    void holdCommits(bool hold) { m_held = hold; }
    /// Commits when the write transaction is COMMIT_INTERVAL old or another writer waits, and
    /// gives up a read snapshot older than SNAPSHOT_AGE (the flusher's call); a failed commit is
    /// kept for the next call of the owner (takeDeferredFailure). Returns when the flusher
    /// should look again (time_point::max() with nothing to do).
    Clock::time_point commitIfDue(Clock::time_point now);
    /// Removes deleted records, numbers the others from 1 again and gives the space back.
    EngineFailure pack();
    /// Commits and closes the file and gives the table's share up.
    EngineFailure close();
    bool isOpen() const { return m_db.isOpen(); }

    /// The failure of a commit the flusher made, until the owner's next write or Commit takes it.
    EngineFailure takeDeferredFailure();

    // For the cursor: statements that read rows, and loading a row into the buffer.
    using Query = RowQuery;
    /// The prepared statement for a query in the order of `tag` (-1 = record order), or nullptr
    /// with `failure` set.
    SqliteStatement* query(int tag, Query kind, EngineFailure& failure);
    /// Copies the row the statement stands on into the buffer; returns its record number and
    /// puts the key of `tag` into `key`.
    int64_t loadRow(const SqliteStatement& stmt, int tag, std::string& key);
    /// Stands on the row a search found (its record number and key, the statement's two
    /// columns); the buffer is loaded from the file when a field is first read (loadBuffer).
    int64_t loadKey(const SqliteStatement& stmt, std::string& key);
    /// A field of the buffer is read (the owner's thread, as the buffer).
    void noteFieldRead() { m_fieldRead = true; }
    /// Whether a field was read since the last call.
    bool takeFieldRead() { return std::exchange(m_fieldRead, false); }
    /// Reads the current record's fields that were not written since the search into the buffer.
    /// On failure (the record is gone, a read error) those fields are left blank.
    EngineFailure loadBuffer();
    /// Fills the buffer's unwritten fields from a whole row of the current record.
    void fillUnchanged(const SqliteStatement& stmt);
    /// Copies a row read earlier into the buffer; `field(i)` gives field i's raw text.
    template <class FieldText>
    void loadFields(FieldText field)
    {
        m_buffer.markSaved();
        for (size_t i = 0; i < m_def.fields().size(); ++i)
            m_buffer.setRaw(m_def, int(i), field(i));
        m_buffer.loaded = true;
    }
    /// Changes whenever rows read before may differ from what a query would read now: a snapshot
    /// taken or given up, a write or commit through this table.
    uint64_t readEpoch() const { return m_readEpoch; }
    /// Takes or renews the read snapshot as a query would; true when rows read at `epoch` are
    /// still what a query would read.
    bool readStillHolds(uint64_t epoch);
    /// The key of `tag` in a row read by a query.
    std::string_view keyColumn(const SqliteStatement& stmt, int tag) const;
    /// The key of `tag` as last computed for a write.
    const std::string& keyOf(int tag) const { return m_keys[size_t(tag)]; }
    /// The key of `tag` computed from the buffer now.
    std::string bufferKey(int tag) const;
    EngineFailure failureFor(int sqliteCode, int failCode) const;

private:
    DbfTable(std::string path, bool readOnly);
    /// Takes the table's share through `gate` (gate held), opens the file and loads its definition.
    static values::Result<std::unique_ptr<DbfTable>> attach(
        const std::string& path, TableLock gate, bool readOnly, int mode);
    EngineFailure prepareStatements();
    void computeKeys();
    /// True when a key is made from a field written since the record was read.
    bool keyChanged() const;
    void bindRecord(SqliteStatement& stmt, int first);
    /// The statement that writes the changed fields and keys, which it lists in m_columns.
    SqliteStatement* changedColumnsUpdate(EngineFailure& failure);
    void bindColumn(SqliteStatement& stmt, int index, size_t column);
    int writeResult(int rc, int failCode, EngineFailure& failure);
    /// After a write: commits when the batch is due or while commits fail; a failure there is
    /// the write's own.
    EngineFailure afterWrite();
    bool commitDue(Clock::time_point now);
    /// When the open write transaction is old enough to be committed.
    Clock::time_point commitTime() const;
    void endWrite();
    EngineFailure commitNow();
    /// Makes the following reads share one snapshot (outside a write transaction).
    void readSnapshot();
    void endRead();
    void rollback();
    /// A write of the batch failed in a way that leaves the batch unfit to commit (SQLite gave it
    /// up, or an index of it could not be built): the batch is rolled back, and the next commit
    /// returns `failure` (with the later writes, which belong to the lost batch).
    void loseBatch(EngineFailure& failure);
    /// Builds the index of a dropped tag (IF NOT EXISTS: another connection may have built it);
    /// a unique one that finds a key twice drops the later records (dropRepeatedKeys) first.
    EngineFailure restoreIndex(size_t tag);
    EngineFailure dropRepeatedKeys(size_t tag);
    /// Renumbers the records from `from` on to close the gaps the removed ones left.
    EngineFailure closeGaps(const std::vector<int64_t>& removed);
    /// An index of the file missing (its writer was killed while it was deferred): built now
    /// when the table can be written, else at its first query or close.
    void repairIndexes();
    /// Marks the tags whose index the file lacks (after a kill, or a rollback of the transaction
    /// that built it); returns them.
    std::vector<size_t> markMissingIndexes();
    void applyCacheAndCheckpoints(bool bulk);
    /// Into or out of private mode: commits, then sets the locking, journal and sync modes.
    EngineFailure setPrivate(bool on);
    /// E4_WRITE unless the file's journal mode is `mode` now (SQLite keeps the old one quietly).
    EngineFailure expectJournalMode(std::string_view mode);
    EngineFailure renumberLive();

    std::mutex m_mutex;
    std::string m_path;
    TableDefinition m_def;
    int m_recordNoField = -1;  // looked up once: every Insert asks for it
    bool m_readOnly;
    SqliteDb m_db;
    TableLock m_lock;
    RecordBuffer m_buffer;
    std::unique_ptr<TableCursor> m_cursor;
    WalIndexWatch m_walWatch;         // other programs' commits, for the read snapshot
    std::vector<std::string> m_keys;  // keys of the buffer, one per tag, as last computed

    std::unique_ptr<SqliteStatement> m_insert, m_delete, m_maxRecno, m_begin, m_beginRead, m_commit;
    // Updates by the columns they write ('1' for each written field, then key).
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> m_updates;
    std::vector<size_t> m_columns;  // the columns of the update being written
    std::string m_columnSet;
    std::vector<std::unique_ptr<SqliteStatement>> m_queries;  // (tag + 1) * Count_ + kind

    int m_pageSize = 4096;
    int m_cacheKib = 0;  // 0: CACHE_KIB
    bool m_inWrite = false;
    bool m_reading = false;  // a read transaction holds a snapshot
    uint64_t m_readEpoch = 0;
    Clock::time_point m_readStart;
    uint64_t m_readCommits = 0;  // the program's commit count when the snapshot was taken
    bool m_bulk = false;
    bool m_held = false;            // commits wait for commit()
    bool m_private = false;         // beginPrivate: commits wait for commit(), no journal, no sync
    std::vector<char> m_unindexed;  // by tag: its index is dropped (bulk mode, deferIndexes)
    Clock::time_point m_writeStart;
    Clock::duration m_commitTook{};  // by the last commit that succeeded
    Clock::time_point m_waiterChecked;
    int m_batchWrites = 0;      // writes in the open transaction
    int64_t m_writeCount = -1;  // record count while our write transaction holds the file
    EngineFailure m_deferred;
    bool m_failing = false;  // the last commit failed
    EngineFailure m_lost;    // SQLite rolled the batch back on a failed write; the next commit fails
    bool m_fieldRead = false;
};

}  // namespace ostrel::tablestore
