// SPDX-License-Identifier: GPL-3.0-or-later
// One open table over its SQLite file; see DbfTable.h.

#include "DbfTable.h"

#include "DbfSchema.h"
#include "TableFiles.h"

#include "values/FixedText.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace ostrel::tablestore {
namespace {

using values::Result;

// How long a write waits for another program's write transaction to be committed.
constexpr int BUSY_TIMEOUT_MS = 5000;
// A writer's cache (KiB) unless its program sizes it (setCacheSize). Big enough that a busy day's
// tags mostly stay in memory; SQLite takes the memory only as pages are used, so a small table
// costs no more than before.
constexpr int CACHE_KIB = 64 * 1024;
// WAL bytes after which the commit that passes them copies the WAL back into the table file
// (SQLite's own auto-checkpoint, on the writing connection: a connection that never read the
// file would copy nothing). A few MB, so the WAL stays small all day.
constexpr int CHECKPOINT_BYTES = 4 * 1024 * 1024;
// A writer's cache in bulk mode (KiB): a first scan's tables stay in memory while they load.
constexpr int BULK_CACHE_KIB = 512 * 1024;
// A WAL file is cut back to this size once it has been copied back and starts again.
constexpr int WAL_SIZE_LIMIT = 4 * 1024 * 1024;

std::string_view storedText(std::string_view raw) { return values::trimRight(raw); }

// Commits by every table of this program, so a read snapshot taken before one is not used after.
std::atomic<uint64_t> g_commits{0};

}  // namespace

DbfTable::DbfTable(std::string path, bool readOnly)
    : m_path(std::move(path)), m_readOnly(readOnly), m_walWatch(TableFiles::shmFile(m_path))
{
    m_cursor = std::make_unique<TableCursor>(*this);
}

DbfTable::~DbfTable()
{
    if (isOpen())
        (void)close();
}

Result<std::unique_ptr<DbfTable>> DbfTable::create(
    const std::string& path, const TableDefinition& def, TableLock gate, bool readOnly, int mode)
{
    if (TableFiles::exists(path))
        return engineError(E4_CREATE, path + ": the file exists");
    // Built under another name and renamed, so no program ever opens a half-made table.
    const std::string building = path + ".creating";
    if (auto f = DbfSchema::writeNewFile(building, def); f.code) {
        std::remove(building.c_str());
        return engineError(f.code, f.detail);
    }
    if (std::rename(building.c_str(), path.c_str()) != 0) {
        std::remove(building.c_str());
        return engineError(E4_CREATE, path + ": cannot rename the new file into place");
    }
    return attach(path, std::move(gate), readOnly, mode);
}

Result<std::unique_ptr<DbfTable>> DbfTable::open(const std::string& path, bool readOnly, int mode)
{
    TableLock lock;
    if (auto f = TableLock::enterGate(TableFiles::lockFile(path), lock, readOnly); f.code)
        return engineError(f.code, f.detail);
    return attach(path, std::move(lock), readOnly, mode);
}

Result<std::unique_ptr<DbfTable>> DbfTable::attach(const std::string& path, TableLock gate, bool readOnly, int mode)
{
    if (auto f = gate.takeShare(readOnly, mode); f.code)
        return engineError(f.code, f.detail);
    gate.leaveGate();
    auto table = std::unique_ptr<DbfTable>(new DbfTable(path, readOnly));
    table->m_lock = std::move(gate);
    if (auto f = table->m_db.open(path, readOnly); f.code)
        return engineError(f.code, f.detail);
    // Before the first read: a program closing or recovering the table holds it for a moment.
    sqlite3_busy_timeout(table->m_db.handle(), BUSY_TIMEOUT_MS);
    auto def = DbfSchema::load(table->m_db, path);
    if (!def)
        return def.error();
    table->m_def = std::move(def).value();
    table->m_recordNoField = table->m_def.findField(RECORD_NO_FIELD);
    table->m_buffer.blank(table->m_def);
    table->m_keys.assign(table->m_def.tags().size(), std::string());
    if (auto f = table->prepareStatements(); f.code)
        return engineError(f.code, f.detail);
    table->repairIndexes();
    return table;
}

EngineFailure DbfTable::prepareStatements()
{
    sqlite3_busy_timeout(m_db.handle(), BUSY_TIMEOUT_MS);
    if (!m_readOnly) {
        // Durable against a killed program in WAL mode; only a power loss may drop the newest
        // commits, and the file stays whole either way.
        const std::string pragmas =
            "PRAGMA synchronous = NORMAL; PRAGMA journal_size_limit = " + std::to_string(WAL_SIZE_LIMIT);
        if (auto f = m_db.exec(pragmas, E4_OPEN); f.code)
            return f;
        m_pageSize = DbfSchema::pageSize(m_db);
        applyCacheAndCheckpoints(false);
    }
    const size_t m = m_def.tags().size();
    EngineFailure failure;
    m_insert = m_db.prepare(DbfSchema::insertRecord(m_def), failure);
    m_delete = m_db.prepare("UPDATE records SET deleted = 1 WHERE recno = ?1", failure);
    m_maxRecno = m_db.prepare("SELECT ifnull(max(recno), 0) FROM records", failure);
    m_begin = m_db.prepare("BEGIN IMMEDIATE", failure);
    m_beginRead = m_db.prepare("BEGIN", failure);
    m_commit = m_db.prepare("COMMIT", failure);
    m_queries.resize((m + 1) * size_t(Query::Count_));
    if (!m_insert || !m_delete || !m_maxRecno || !m_begin || !m_beginRead || !m_commit)
        return {E4_DATA, m_path + ": " + failure.detail};
    return {};
}

void DbfTable::applyCacheAndCheckpoints(bool bulk)
{
    const int kib = bulk ? std::max(BULK_CACHE_KIB, m_cacheKib) : m_cacheKib > 0 ? m_cacheKib : CACHE_KIB;
    (void)m_db.exec("PRAGMA cache_size = -" + std::to_string(kib), E4_OPEN);
    sqlite3_wal_autocheckpoint(m_db.handle(), bulk ? 0 : CHECKPOINT_BYTES / m_pageSize);
}

void DbfTable::readSnapshot()
{
    if (m_inWrite)
        return;
    const auto now = Clock::now();
    const uint64_t commits = g_commits.load(std::memory_order_acquire);
    if (m_reading && (now - m_readStart >= SNAPSHOT_AGE || commits != m_readCommits || m_walWatch.changed()))
        endRead();
    if (m_reading)
        return;
    // The snapshot is taken at the first read, after the commit count and the WAL index were
    // looked at: a commit that either shows later ends it.
    m_walWatch.note();
    StatementScope scope(*m_beginRead);
    if (m_beginRead->step() != SQLITE_DONE)
        return;  // the reads run one by one, as without a snapshot
    m_reading = true;
    ++m_readEpoch;
    m_readStart = now;
    m_readCommits = commits;
}

void DbfTable::endRead()
{
    if (!m_reading)
        return;
    m_reading = false;
    ++m_readEpoch;
    StatementScope scope(*m_commit);
    (void)m_commit->step();
}

bool DbfTable::readStillHolds(uint64_t epoch)
{
    readSnapshot();
    // Without a snapshot or our own write transaction, every read sees other programs' commits.
    return epoch == m_readEpoch && (m_reading || m_inWrite);
}

SqliteStatement* DbfTable::query(int tag, Query kind, EngineFailure& failure)
{
    if (tag >= 0 && indexDeferred(size_t(tag))) {
        // Built in the write transaction, which the writer's next commit ends.
        if (failure = beginWrite(); failure.code)
            return nullptr;
        if (failure = restoreIndex(size_t(tag)); failure.code)
            return nullptr;
    }
    readSnapshot();
    auto& slot = m_queries[size_t(tag + 1) * size_t(Query::Count_) + size_t(kind)];
    if (!slot) {
        const std::string sql = DbfSchema::rowQuery(m_def, tag, kind);
        if (sql.empty()) {
            failure = {E4_TAG_NAME, "No tag is selected"};
            return nullptr;
        }
        slot = m_db.prepare(sql, failure);
    }
    return slot.get();
}

int64_t DbfTable::loadRow(const SqliteStatement& stmt, int tag, std::string& key)
{
    m_buffer.markSaved();
    m_buffer.loaded = false;
    fillUnchanged(stmt);
    key.assign(tag < 0 ? std::string_view() : keyColumn(stmt, tag));
    return stmt.columnInt(0);
}

int64_t DbfTable::loadKey(const SqliteStatement& stmt, std::string& key)
{
    m_buffer.markSaved();
    m_buffer.loaded = false;
    key.assign(stmt.columnText(1));
    return stmt.columnInt(0);
}

void DbfTable::fillUnchanged(const SqliteStatement& stmt)
{
    const size_t n = m_def.fields().size();
    for (size_t i = 0; i < n; ++i)
        if (!m_buffer.changed[i])
            m_buffer.setRaw(m_def, int(i), stmt.columnText(int(i + 1)));
    m_buffer.loaded = true;
}

EngineFailure DbfTable::loadBuffer()
{
    if (m_buffer.loaded)
        return {};
    EngineFailure failure;
    if (SqliteStatement* stmt = query(-1, Query::ByRecno, failure)) {
        StatementScope scope(*stmt);
        stmt->bindInt(1, m_cursor->recno());
        const int rc = stmt->step();
        if (rc == SQLITE_ROW) {
            fillUnchanged(*stmt);
            return {};
        }
        failure = rc == SQLITE_DONE
            ? EngineFailure{E4_READ, m_path + ": record " + std::to_string(m_cursor->recno()) + " no longer exists"}
            : failureFor(rc, E4_READ);
    }
    // Blanks rather than the characters of the record the buffer held before.
    for (size_t i = 0; i < m_def.fields().size(); ++i)
        if (!m_buffer.changed[i])
            m_buffer.setRaw(m_def, int(i), {});
    m_buffer.loaded = true;
    return failure;
}

std::string_view DbfTable::keyColumn(const SqliteStatement& stmt, int tag) const
{
    return stmt.columnText(int(m_def.fields().size()) + 1 + tag);
}

std::string DbfTable::bufferKey(int tag) const
{
    std::string key;
    m_def.key(tag).build(m_buffer.data, key);
    return key;
}

EngineFailure DbfTable::failureFor(int sqliteCode, int failCode) const
{
    return {engineCodeFor(sqliteCode, failCode), m_path + ": " + m_db.lastMessage()};
}

bool DbfTable::keyChanged() const
{
    for (size_t t = 0; t < m_keys.size(); ++t)
        if (m_def.key(int(t)).usesAny(m_buffer.changed))
            return true;
    return false;
}

void DbfTable::computeKeys()
{
    for (size_t t = 0; t < m_keys.size(); ++t)
        m_def.key(int(t)).build(m_buffer.data, m_keys[t]);
}

void DbfTable::bindColumn(SqliteStatement& stmt, int index, size_t column)
{
    const size_t n = m_def.fields().size();
    if (column >= n) {
        stmt.bindText(index, m_keys[column - n]);
        return;
    }
    const std::string_view raw = m_buffer.raw(m_def, int(column));
    stmt.bindText(index, m_def.slot(int(column)).memoIndex >= 0 ? raw : storedText(raw));
}

void DbfTable::bindRecord(SqliteStatement& stmt, int first)
{
    for (size_t c = 0; c < m_def.fields().size() + m_keys.size(); ++c)
        bindColumn(stmt, first + int(c), c);
}

SqliteStatement* DbfTable::changedColumnsUpdate(EngineFailure& failure)
{
    const size_t n = m_def.fields().size();
    m_columns.clear();
    m_columnSet.assign(n + m_keys.size(), '0');
    for (size_t i = 0; i < n; ++i)
        if (m_buffer.changed[i]) {
            m_columns.push_back(i);
            m_columnSet[i] = '1';
        }
    for (size_t t = 0; t < m_keys.size(); ++t)
        if (m_def.key(int(t)).usesAny(m_buffer.changed)) {
            m_columns.push_back(n + t);
            m_columnSet[n + t] = '1';
        }
    auto& slot = m_updates[m_columnSet];
    if (!slot)
        slot = m_db.prepare(DbfSchema::updateRecord(m_def, m_columns), failure);
    return slot.get();
}

int DbfTable::writeResult(int rc, int failCode, EngineFailure& failure)
{
    if (rc == SQLITE_DONE)
        return R4_SUCCESS;
    if (rc == SQLITE_CONSTRAINT_UNIQUE)
        return R4_UNIQUE;
    failure = failureFor(rc, failCode);
    // SQLite gave the whole transaction up (a full disk while it spilled its cache): every write
    // since the last commit is gone, and the next commit must say so, not succeed on the writes
    // made after.
    if (m_inWrite && sqlite3_get_autocommit(m_db.handle()))
        loseBatch(failure);
    return failure.code;
}

void DbfTable::loseBatch(EngineFailure& failure)
{
    failure.detail += "; the writes since the last commit are lost";
    m_lost = failure;
    if (m_inWrite)
        rollback();  // a no-op where SQLite gave the transaction up itself
    m_cursor->reset();
    m_failing = true;
}

int64_t DbfTable::recordCount()
{
    if (m_inWrite && m_writeCount >= 0)
        return m_writeCount;
    readSnapshot();
    StatementScope scope(*m_maxRecno);
    if (m_maxRecno->step() != SQLITE_ROW)
        return E4_READ;
    const int64_t count = m_maxRecno->columnInt(0);
    if (m_inWrite)
        m_writeCount = count;
    return count;
}

EngineFailure DbfTable::beginWrite()
{
    if (m_readOnly)
        return {E4_PERMISSION, m_path + ": the table is open read-only"};
    if (m_inWrite)
        return {};
    endRead();
    if (auto f = m_lock.takeTurn(std::chrono::milliseconds(BUSY_TIMEOUT_MS)); f.code)
        return f;
    StatementScope scope(*m_begin);
    const int rc = m_begin->step();
    if (rc != SQLITE_DONE) {
        m_lock.endTurn();
        return failureFor(rc, E4_WRITE);
    }
    m_inWrite = true;
    ++m_readEpoch;
    m_writeStart = m_waiterChecked = Clock::now();
    m_writeCount = -1;
    return {};
}

int DbfTable::append(EngineFailure& failure)
{
    if (failure = beginWrite(); failure.code)
        return failure.code;
    const int64_t count = recordCount();
    if (count < 0) {
        failure = failureFor(SQLITE_ERROR, E4_READ);
        return failure.code;
    }
    computeKeys();
    int r;
    {
        StatementScope scope(*m_insert);
        m_insert->bindInt(1, count + 1);
        bindRecord(*m_insert, 2);
        r = writeResult(m_insert->step(), E4_WRITE, failure);
    }
    if (r == R4_SUCCESS) {
        m_writeCount = count + 1;
        m_buffer.markSaved();
        m_cursor->placeOn(count + 1);
    } else {
        // The record was not added: stand on no record, so a following Update cannot write the
        // refused values over the record that was current before.
        m_cursor->toEnd();
    }
    if (auto f = afterWrite(); f.code) {
        failure = f;
        r = f.code;
    }
    return r;
}

int DbfTable::update(EngineFailure& failure)
{
    if (!m_cursor->onRecord()) {
        failure = {E4_WRITE, m_path + ": there is no current record to write"};
        return failure.code;
    }
    if (failure = beginWrite(); failure.code)
        return failure.code;
    // A record left in the file by a search is read only when a key must be made again.
    if (!m_buffer.loaded && keyChanged()) {
        if (failure = loadBuffer(); failure.code)
            return failure.code;
    }
    const bool loaded = m_buffer.loaded;
    if (loaded)
        computeKeys();
    const int64_t recno = m_cursor->recno();
    SqliteStatement* stmt = changedColumnsUpdate(failure);
    if (!stmt)
        return failure.code;
    int r;
    bool found;
    {
        StatementScope scope(*stmt);
        for (size_t i = 0; i < m_columns.size(); ++i)
            bindColumn(*stmt, int(i + 1), m_columns[i]);
        stmt->bindInt(int(m_columns.size()) + 1, recno);
        int rc = stmt->step();
        // With nothing changed the statement only asks whether the record is still there.
        found = m_columns.empty() ? rc == SQLITE_ROW : sqlite3_changes(m_db.handle()) > 0;
        if (m_columns.empty() && rc == SQLITE_ROW)
            rc = SQLITE_DONE;
        r = writeResult(rc, E4_WRITE, failure);
    }
    if (r == R4_SUCCESS && !found) {
        failure = {E4_WRITE, m_path + ": record " + std::to_string(recno) + " no longer exists"};
        r = failure.code;
    }
    if (r == R4_SUCCESS) {
        m_buffer.markSaved();
        // Unloaded, no key changed: the cursor's key is still the record's.
        if (loaded)
            m_cursor->placeOn(recno);
    }
    if (auto f = afterWrite(); f.code) {
        failure = f;
        r = f.code;
    }
    return r;
}

EngineFailure DbfTable::markDeleted()
{
    if (!m_cursor->onRecord())
        return {};
    if (auto f = beginWrite(); f.code)
        return f;
    EngineFailure failure;
    {
        StatementScope scope(*m_delete);
        m_delete->bindInt(1, m_cursor->recno());
        writeResult(m_delete->step(), E4_WRITE, failure);
    }
    if (auto f = afterWrite(); f.code && !failure.code)
        failure = f;
    return failure;
}

EngineFailure DbfTable::commit() { return m_bulk ? EngineFailure{} : commitNow(); }

EngineFailure DbfTable::commitNow()
{
    if (m_lost.code) {
        // What was written since the loss belongs to the lost batch: the caller reads it again.
        if (m_inWrite)
            rollback();
        m_failing = true;
        return std::exchange(m_lost, EngineFailure{});
    }
    if (!m_inWrite)
        return {};
    int rc;
    const auto started = Clock::now();
    {
        StatementScope scope(*m_commit);
        rc = m_commit->step();
    }
    if (rc == SQLITE_DONE) {
        m_commitTook = Clock::now() - started;
        g_commits.fetch_add(1, std::memory_order_release);
        endWrite();
        m_failing = false;
        return {};
    }
    EngineFailure failure = failureFor(rc, E4_WRITE);
    // Whatever SQLite kept of the batch is dropped, so nothing reported lost turns up later.
    rollback();
    m_failing = true;
    return failure;
}

void DbfTable::endWrite()
{
    ++m_readEpoch;
    m_inWrite = false;
    m_writeCount = -1;
    m_batchWrites = 0;
    m_lock.endTurn();
}

bool DbfTable::commitDue(Clock::time_point now)
{
    if (!m_inWrite || m_bulk || m_held || m_private)
        return false;
    if (m_failing || now >= commitTime() || m_batchWrites >= BATCH_WRITES)
        return true;
    // A look at the lock file now and then, not at every write.
    if (now - m_waiterChecked < WAITER_CHECK)
        return false;
    m_waiterChecked = now;
    return m_lock.othersWait();
}

DbfTable::Clock::time_point DbfTable::commitTime() const
{
    // Room for the commit: twice the last one's time, as the machine may be getting busier.
    const auto room = std::chrono::duration_cast<Clock::duration>(PROMISE - COMMIT_INTERVAL);
    const auto late = std::max(Clock::duration::zero(), 2 * m_commitTook - room);
    const auto interval = std::chrono::duration_cast<Clock::duration>(COMMIT_INTERVAL);
    return m_writeStart + std::max(interval / 8, interval - late);
}

EngineFailure DbfTable::afterWrite()
{
    ++m_batchWrites;
    ++m_readEpoch;
    return commitDue(Clock::now()) ? commit() : EngineFailure{};
}

DbfTable::Clock::time_point DbfTable::commitIfDue(Clock::time_point now)
{
    if (m_reading && now - m_readStart >= SNAPSHOT_AGE)
        endRead();  // an idle reader keeps no snapshot that holds the WAL back
    if (commitDue(now)) {
        if (auto f = commit(); f.code && !m_deferred.code)
            m_deferred = f;
    }
    auto next = m_reading ? m_readStart + SNAPSHOT_AGE : Clock::time_point::max();
    // A bulk load, and writes held for their holder, are committed by that owner alone: a wake
    // time already past would keep the flusher spinning until then.
    if (m_inWrite && !m_bulk && !m_held && !m_private)
        next = std::min({next, commitTime(), m_waiterChecked + WAITER_CHECK});
    return next;
}

void DbfTable::rollback()
{
    (void)m_db.exec("ROLLBACK", E4_WRITE);
    endWrite();
    // An index built in the batch went with it.
    if (!m_unindexed.empty())
        (void)markMissingIndexes();
}

EngineFailure DbfTable::beginBulk()
{
    if (m_bulk)
        return {};
    if (auto f = commit(); f.code)
        return f;
    if (auto f = beginWrite(); f.code)
        return f;
    m_bulk = true;
    applyCacheAndCheckpoints(true);
    // A unique tag's index is what refuses a repeated key, so only the others can wait.
    m_unindexed.resize(m_def.tags().size(), 0);
    for (size_t t = 0; t < m_def.tags().size(); ++t) {
        if (m_def.tags()[t].unique || m_unindexed[t])
            continue;
        if (auto f = m_db.exec(DbfSchema::dropIndex(t), E4_WRITE); f.code) {
            (void)endBulk();
            return f;
        }
        m_unindexed[t] = 1;
    }
    return {};
}

void DbfTable::setCacheSize(int kib)
{
    m_cacheKib = std::max(kib, 0);
    if (isOpen() && !m_readOnly)
        applyCacheAndCheckpoints(m_bulk);
}

EngineFailure DbfTable::endBulk()
{
    if (!m_bulk)
        return {};
    EngineFailure failure = buildIndexes();
    m_bulk = false;
    m_unindexed.clear();
    if (!failure.code)
        failure = commitNow();
    if (failure.code) {
        if (m_inWrite)
            rollback();
        m_cursor->reset();
    }
    applyCacheAndCheckpoints(false);
    // The whole load went into the WAL: copy it back now and cut the file short, where no reader
    // holds it (otherwise the next commits do).
    if (!failure.code)
        (void)sqlite3_wal_checkpoint_v2(m_db.handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    return failure;
}

EngineFailure DbfTable::beginPrivate()
{
    if (m_readOnly)
        return {E4_PERMISSION, m_path + ": the table is open read-only"};
    return setPrivate(true);
}

EngineFailure DbfTable::endPrivate() { return setPrivate(false); }

EngineFailure DbfTable::setPrivate(bool on)
{
    if (m_private == on)
        return {};
    // Going private leaves a bulk load's batch open; going back writes whatever is pending.
    if (auto f = on ? commit() : commitNow(); f.code)
        return f;
    endRead();
    // Going private: leaving WAL needs the file to ourselves; the exclusive lock then stays until
    // endPrivate. No journal at all: a refused key is found before anything is written, so it
    // needs no undo, and a failure that would need one makes the file unfit anyway.
    const char* pragmas = on ? "PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF"
                             : "PRAGMA locking_mode = NORMAL; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL";
    if (auto f = m_db.exec(pragmas, on ? E4_OPEN : E4_WRITE); f.code)
        return {f.code, m_path + ": " + f.detail};
    if (auto f = expectJournalMode(on ? "off" : "wal"); f.code)
        return f;
    m_private = on;
    return {};
}

EngineFailure DbfTable::expectJournalMode(std::string_view mode)
{
    EngineFailure failure;
    auto stmt = m_db.prepare("PRAGMA journal_mode", failure);
    if (!stmt)
        return {failure.code, m_path + ": " + failure.detail};
    StatementScope scope(*stmt);
    if (stmt->step() != SQLITE_ROW || stmt->columnText(0) != mode)
        return {E4_WRITE, m_path + ": the journal mode cannot be set to " + std::string(mode)};
    return {};
}

EngineFailure DbfTable::takeDeferredFailure() { return std::exchange(m_deferred, EngineFailure{}); }

EngineFailure DbfTable::pack()
{
    // Earlier writes are committed first, so a failed pack can be rolled back on its own.
    if (auto f = endBulk(); f.code)
        return f;
    if (auto f = commit(); f.code)
        return f;
    if (auto f = beginWrite(); f.code)
        return f;
    EngineFailure failure = renumberLive();
    if (failure.code) {
        rollback();
        return failure;
    }
    if (auto f = commit(); f.code)
        return f;
    m_cursor->reset();
    return m_db.exec("PRAGMA incremental_vacuum", E4_WRITE);
}

EngineFailure DbfTable::renumberLive()
{
    if (auto f = m_db.exec("DELETE FROM records WHERE deleted <> 0", E4_WRITE); f.code)
        return f;
    // Number the remaining records 1, 2, ... in their order; each moves down to a number that
    // is free by then, so no two ever collide.
    std::vector<int64_t> numbers;
    EngineFailure failure;
    {
        auto all = m_db.prepare("SELECT recno FROM records ORDER BY recno", failure);
        if (!all)
            return failure;
        StatementScope scope(*all);
        while (all->step() == SQLITE_ROW)
            numbers.push_back(all->columnInt(0));
    }
    auto move = m_db.prepare("UPDATE records SET recno = ?1 WHERE recno = ?2", failure);
    if (!move)
        return failure;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i] == int64_t(i + 1))
            continue;
        StatementScope scope(*move);
        move->bindInt(1, int64_t(i + 1));
        move->bindInt(2, numbers[i]);
        if (const int rc = move->step(); rc != SQLITE_DONE)
            return failureFor(rc, E4_WRITE);
    }
    return {};
}

EngineFailure DbfTable::close()
{
    endRead();
    EngineFailure failure = endBulk();
    if (!failure.code && !m_readOnly && std::find(m_unindexed.begin(), m_unindexed.end(), 1) != m_unindexed.end()) {
        failure = beginWrite();
        if (!failure.code)
            failure = buildIndexes();
    }
    if (!failure.code)
        failure = commit();
    if (failure.code && m_inWrite)
        rollback();
    m_queries.clear();
    m_insert.reset();
    m_updates.clear();
    m_delete.reset();
    m_maxRecno.reset();
    m_begin.reset();
    m_beginRead.reset();
    m_commit.reset();
    if (auto f = m_db.close(); f.code && !failure.code)
        failure = f;
    m_lock.release();
    return failure;
}

}  // namespace ostrel::tablestore
