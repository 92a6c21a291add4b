// SPDX-License-Identifier: GPL-3.0-or-later
// One open table over its SQLite file; see DbfTable.h.

#include "DbfTable.h"

#include "DbfSchema.h"
#include "TableFiles.h"

#include "values/FixedText.h"

#include <cstdio>

namespace ostrel::tablestore {
namespace {

using values::Result;

// How long a write waits for another program's write transaction to be committed.
constexpr int BUSY_TIMEOUT_MS = 5000;
// Pages of a writer's cache (negative: KiB), enough for the working set of a busy table's tags.
constexpr int CACHE_KIB = 16000;
// WAL pages (4 KiB each) after which the flusher copies the WAL back into the table file.
constexpr int CHECKPOINT_FRAMES = 4000;
// A WAL file is cut back to this size once it has been copied back and starts again.
constexpr int WAL_SIZE_LIMIT = 64 * 1024 * 1024;

std::string_view storedText(std::string_view raw) { return values::trimRight(raw); }

}  // namespace

DbfTable::DbfTable(std::string path, bool readOnly) : m_path(std::move(path)), m_readOnly(readOnly)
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
    if (auto f = TableLock::enterGate(TableFiles::lockFile(path), lock); f.code)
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
    auto def = DbfSchema::load(table->m_db, path);
    if (!def)
        return def.error();
    table->m_def = std::move(def).value();
    table->m_buffer.blank(table->m_def);
    table->m_keys.assign(table->m_def.tags().size(), std::string());
    if (auto f = table->prepareStatements(); f.code)
        return engineError(f.code, f.detail);
    return table;
}

EngineFailure DbfTable::prepareStatements()
{
    sqlite3_busy_timeout(m_db.handle(), BUSY_TIMEOUT_MS);
    if (!m_readOnly) {
        // Durable against a killed program in WAL mode; only a power loss may drop the newest
        // commits, and the file stays whole either way.
        const std::string pragmas = "PRAGMA synchronous = NORMAL; PRAGMA cache_size = -" + std::to_string(CACHE_KIB) +
            "; PRAGMA journal_size_limit = " + std::to_string(WAL_SIZE_LIMIT);
        if (auto f = m_db.exec(pragmas, E4_OPEN); f.code)
            return f;
        // Replaces SQLite's own checkpoint after a commit: the flusher checkpoints instead.
        sqlite3_wal_hook(m_db.handle(), &DbfTable::onWalCommit, this);
    }
    const size_t m = m_def.tags().size();
    EngineFailure failure;
    m_insert = m_db.prepare(DbfSchema::insertRecord(m_def), failure);
    m_update = m_db.prepare(DbfSchema::updateRecord(m_def), failure);
    m_delete = m_db.prepare("UPDATE records SET deleted = 1 WHERE recno = ?1", failure);
    m_maxRecno = m_db.prepare("SELECT ifnull(max(recno), 0) FROM records", failure);
    m_begin = m_db.prepare("BEGIN IMMEDIATE", failure);
    m_commit = m_db.prepare("COMMIT", failure);
    m_queries.resize((m + 1) * size_t(Query::Count_));
    if (!m_insert || !m_update || !m_delete || !m_maxRecno || !m_begin || !m_commit)
        return {E4_DATA, m_path + ": " + failure.detail};
    return {};
}

SqliteStatement* DbfTable::query(int tag, Query kind, EngineFailure& failure)
{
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
    const size_t n = m_def.fields().size();
    for (size_t i = 0; i < n; ++i)
        m_buffer.setRaw(m_def, int(i), stmt.columnText(int(i + 1)));
    key.assign(tag < 0 ? std::string_view() : keyColumn(stmt, tag));
    return stmt.columnInt(0);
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

void DbfTable::computeKeys()
{
    for (size_t t = 0; t < m_keys.size(); ++t)
        m_def.key(int(t)).build(m_buffer.data, m_keys[t]);
}

void DbfTable::bindRecord(SqliteStatement& stmt, int first)
{
    const size_t n = m_def.fields().size();
    for (size_t i = 0; i < n; ++i) {
        const std::string_view raw = m_buffer.raw(m_def, int(i));
        stmt.bindText(first + int(i), m_def.slot(int(i)).memoIndex >= 0 ? raw : storedText(raw));
    }
    for (size_t t = 0; t < m_keys.size(); ++t)
        stmt.bindText(first + int(n + t), m_keys[t]);
}

int DbfTable::writeResult(int rc, int failCode, EngineFailure& failure)
{
    if (rc == SQLITE_DONE)
        return R4_SUCCESS;
    if (rc == SQLITE_CONSTRAINT_UNIQUE)
        return R4_UNIQUE;
    failure = failureFor(rc, failCode);
    return failure.code;
}

int64_t DbfTable::recordCount()
{
    if (m_inWrite && m_writeCount >= 0)
        return m_writeCount;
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
    StatementScope scope(*m_begin);
    const int rc = m_begin->step();
    if (rc != SQLITE_DONE)
        return failureFor(rc, E4_WRITE);
    m_inWrite = true;
    m_writeStart = Clock::now();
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
        m_cursor->placeOn(count + 1);
    } else {
        // The record was not added: stand on no record, so a following Update cannot write the
        // refused values over the record that was current before.
        m_cursor->toEnd();
    }
    commitIfStale();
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
    computeKeys();
    const int64_t recno = m_cursor->recno();
    int r;
    {
        StatementScope scope(*m_update);
        bindRecord(*m_update, 1);
        m_update->bindInt(int(m_def.fields().size() + m_keys.size()) + 1, recno);
        r = writeResult(m_update->step(), E4_WRITE, failure);
    }
    if (r == R4_SUCCESS && sqlite3_changes(m_db.handle()) == 0) {
        failure = {E4_WRITE, m_path + ": record " + std::to_string(recno) + " no longer exists"};
        r = failure.code;
    }
    if (r == R4_SUCCESS)
        m_cursor->placeOn(recno);
    commitIfStale();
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
    commitIfStale();
    return failure;
}

EngineFailure DbfTable::commit()
{
    if (!m_inWrite)
        return {};
    StatementScope scope(*m_commit);
    const int rc = m_commit->step();
    if (rc == SQLITE_DONE || sqlite3_get_autocommit(m_db.handle())) {
        m_inWrite = false;
        m_writeCount = -1;
    }
    if (rc != SQLITE_DONE)
        return failureFor(rc, E4_WRITE);
    return {};
}

void DbfTable::commitIfStale() { commitIfDue(Clock::now()); }

void DbfTable::commitIfDue(Clock::time_point now)
{
    if (!m_inWrite || now - m_writeStart < COMMIT_INTERVAL)
        return;
    if (auto f = commit(); f.code && !m_deferred.code)
        m_deferred = f;
}

int DbfTable::onWalCommit(void* self, sqlite3*, const char*, int frames)
{
    static_cast<DbfTable*>(self)->m_walFrames.store(frames, std::memory_order_relaxed);
    return SQLITE_OK;
}

void DbfTable::checkpointIfDue()
{
    const int frames = m_walFrames.load(std::memory_order_relaxed);
    std::lock_guard lock(m_checkpointMutex);
    if (m_closed)
        return;
    if (frames < m_checkpointed)
        m_checkpointed = 0;  // the WAL started again from its beginning
    if (frames - m_checkpointed < CHECKPOINT_FRAMES)
        return;
    if (!m_checkpointer.isOpen()) {
        if (m_checkpointer.open(m_path, false).code)
            return;  // the owner's commits still reach the WAL; the table is checkpointed at close
        sqlite3_busy_timeout(m_checkpointer.handle(), BUSY_TIMEOUT_MS);
    }
    int logFrames = 0, copied = 0;
    // PASSIVE: copies what no reader still needs, never waits for the writer or the readers.
    if (sqlite3_wal_checkpoint_v2(m_checkpointer.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied) ==
        SQLITE_OK)
        m_checkpointed = copied;
}

EngineFailure DbfTable::takeDeferredFailure() { return std::exchange(m_deferred, EngineFailure{}); }

EngineFailure DbfTable::pack()
{
    // Earlier writes are committed first, so a failed pack can be rolled back on its own.
    if (auto f = commit(); f.code)
        return f;
    if (auto f = beginWrite(); f.code)
        return f;
    EngineFailure failure = renumberLive();
    if (failure.code) {
        (void)m_db.exec("ROLLBACK", E4_WRITE);
        m_inWrite = false;
        m_writeCount = -1;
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
    {
        std::lock_guard lock(m_checkpointMutex);
        m_closed = true;
        (void)m_checkpointer.close();
    }
    EngineFailure failure = commit();
    if (failure.code)
        (void)m_db.exec("ROLLBACK", E4_WRITE);
    m_inWrite = false;
    m_queries.clear();
    m_insert.reset();
    m_update.reset();
    m_delete.reset();
    m_maxRecno.reset();
    m_begin.reset();
    m_commit.reset();
    if (auto f = m_db.close(); f.code && !failure.code)
        failure = f;
    m_lock.release();
    return failure;
}

}  // namespace ostrel::tablestore
