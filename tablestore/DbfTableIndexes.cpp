// SPDX-License-Identifier: GPL-3.0-or-later
// DbfTable's tag indexes dropped while a table is filled and built again afterwards; see
// DbfTable.h. A table killed while they were dropped has them built at its next open for writing.

#include "DbfTable.h"

#include "DbfSchema.h"

#include "values/FixedText.h"

#include <algorithm>

namespace ostrel::tablestore {

EngineFailure DbfTable::deferIndexes(const std::vector<size_t>& tags)
{
    if (m_bulk || m_readOnly)
        return {};
    // A table with records keeps every index: one a rolled-back commit left missing is built
    // now, before lines read again could add a record its unique tag must refuse. Counted before
    // and inside the write transaction: most scans find records and take no turn.
    const bool missing = std::find(m_unindexed.begin(), m_unindexed.end(), 1) != m_unindexed.end();
    if (recordCount() != 0 && !missing)
        return {};
    if (auto f = beginWrite(); f.code)
        return f;
    if (recordCount() != 0)
        return buildIndexes();
    m_unindexed.resize(m_def.tags().size(), 0);
    for (const size_t t : tags) {
        if (t >= m_unindexed.size() || m_unindexed[t])
            continue;
        if (EngineFailure f = m_db.exec(DbfSchema::dropIndex(t), E4_WRITE); f.code) {
            f.detail = m_path + ": " + f.detail;
            loseBatch(f);
            return f;
        }
        m_unindexed[t] = 1;
    }
    ++m_readEpoch;
    return {};
}

EngineFailure DbfTable::buildIndexes()
{
    for (size_t t = 0; t < m_unindexed.size(); ++t) {
        if (!m_unindexed[t])
            continue;
        if (auto f = beginWrite(); f.code)
            return f;
        if (auto f = restoreIndex(t); f.code)
            return f;
    }
    return {};
}

EngineFailure DbfTable::restoreIndex(size_t tag)
{
    std::string sql = DbfSchema::createIndex(m_def, tag);
    sql.insert(sql.find(" INDEX ") + 7, "IF NOT EXISTS ");
    // SQLite sorts the keys in memory up to the cache's size before it spills sorted runs to a
    // file: outside a bulk load that would add the cache a second time to the program's memory
    // just as the catch-up ends, for a sort a small cache does almost as fast.
    constexpr int SORT_CACHE_KIB = 2 * 1024;
    if (!m_bulk)
        (void)m_db.exec("PRAGMA cache_size = -" + std::to_string(SORT_CACHE_KIB), E4_WRITE);
    EngineFailure f = m_db.exec(sql, E4_WRITE);
    if (f.code && m_def.tags()[tag].unique && (sqlite3_errcode(m_db.handle()) & 0xff) == SQLITE_CONSTRAINT) {
        f = dropRepeatedKeys(tag);
        if (!f.code)
            f = m_db.exec(sql, E4_WRITE);
    }
    if (!m_bulk)
        applyCacheAndCheckpoints(false);
    if (f.code) {
        f.detail = m_path + ": " + f.detail;
        // A batch whose index is not whole is a refused commit like any other (a full disk
        // mid-build may also have made SQLite give it up): none of it is kept, and the next
        // commit says so, so its lines are read again. A bulk load's end fails on its own.
        if (!m_bulk)
            loseBatch(f);
        return f;
    }
    m_unindexed[tag] = 0;
    ++m_readEpoch;
    return {};
}

EngineFailure DbfTable::dropRepeatedKeys(size_t tag)
{
    // The records the index would have refused: every live one whose key an earlier record holds.
    const std::string k = DbfSchema::keyColumn(tag);
    EngineFailure failure;
    auto repeated = m_db.prepare("SELECT recno FROM records WHERE deleted = 0 AND recno NOT IN (SELECT min(recno) "
                                 "FROM records WHERE deleted = 0 GROUP BY " +
            k + ") ORDER BY recno",
        failure);
    auto remove = m_db.prepare("DELETE FROM records WHERE recno = ?1", failure);
    if (!repeated || !remove)
        return failure;
    std::vector<int64_t> removed;
    {
        StatementScope scope(*repeated);
        int rc;
        while ((rc = repeated->step()) == SQLITE_ROW)
            removed.push_back(repeated->columnInt(0));
        if (rc != SQLITE_DONE)
            return failureFor(rc, E4_WRITE);
    }
    for (const int64_t recno : removed) {
        StatementScope scope(*remove);
        remove->bindInt(1, recno);
        if (const int rc = remove->step(); rc != SQLITE_DONE)
            return failureFor(rc, E4_WRITE);
    }
    return closeGaps(removed);
}

EngineFailure DbfTable::closeGaps(const std::vector<int64_t>& removed)
{
    if (removed.empty())
        return {};
    m_writeCount = -1;
    m_cursor->reset();
    EngineFailure failure;
    auto later = m_db.prepare("SELECT recno FROM records WHERE recno > ?1 ORDER BY recno", failure);
    std::vector<size_t> all(m_def.fields().size() + m_def.tags().size());
    for (size_t c = 0; c < all.size(); ++c)
        all[c] = c;
    auto rewrite = m_db.prepare(DbfSchema::updateRecord(m_def, all), failure);
    auto move = m_db.prepare("UPDATE records SET recno = ?1 WHERE recno = ?2", failure);
    if (!later || !rewrite || !move)
        return failure;
    std::vector<int64_t> numbers;
    {
        StatementScope scope(*later);
        later->bindInt(1, removed.front());
        while (later->step() == SQLITE_ROW)
            numbers.push_back(later->columnInt(0));
    }
    // Each record moves down by the removed ones before it, to a number free by then; the
    // RecordNo Insert gave it (and the keys made from it) moves along.
    size_t below = 0;
    for (const int64_t old : numbers) {
        while (below < removed.size() && removed[below] < old)
            ++below;
        const int64_t now = old - int64_t(below);
        SqliteStatement* row = query(-1, Query::ByRecno, failure);
        if (!row)
            return failure;
        {
            StatementScope scope(*row);
            row->bindInt(1, old);
            if (row->step() != SQLITE_ROW)
                continue;
            std::string key;
            (void)loadRow(*row, -1, key);
        }
        if (m_recordNoField >= 0 && values::trim(m_buffer.raw(m_def, m_recordNoField)) == values::zeroPadded(old, 9))
            m_buffer.setRaw(m_def, m_recordNoField, values::zeroPadded(now, 9));
        computeKeys();
        {
            StatementScope scope(*rewrite);
            bindRecord(*rewrite, 1);
            rewrite->bindInt(int(all.size()) + 1, old);
            if (const int rc = rewrite->step(); rc != SQLITE_DONE)
                return failureFor(rc, E4_WRITE);
        }
        StatementScope scope(*move);
        move->bindInt(1, now);
        move->bindInt(2, old);
        if (const int rc = move->step(); rc != SQLITE_DONE)
            return failureFor(rc, E4_WRITE);
    }
    m_buffer.blank(m_def);
    return {};
}

void DbfTable::repairIndexes()
{
    if (m_readOnly)
        return;
    const std::vector<size_t> missing = markMissingIndexes();
    if (missing.empty())
        return;
    // A table another program writes meanwhile gets them at its first query or close instead.
    if (buildIndexes().code || commitNow().code) {
        if (m_inWrite)
            rollback();
        m_lost = {};  // nothing was written yet: the first commit has nothing to report
        markMissingIndexes();
    }
}

std::vector<size_t> DbfTable::markMissingIndexes()
{
    EngineFailure failure;
    auto listed = m_db.prepare("SELECT name FROM sqlite_master WHERE type = 'index'", failure);
    if (!listed)
        return {};
    std::vector<std::string> names;
    {
        StatementScope scope(*listed);
        while (listed->step() == SQLITE_ROW)
            names.emplace_back(listed->columnText(0));
    }
    listed.reset();
    std::vector<size_t> missing;
    for (size_t t = 0; t < m_def.tags().size(); ++t)
        if (std::find(names.begin(), names.end(), DbfSchema::indexName(t)) == names.end())
            missing.push_back(t);
    if (!missing.empty())
        m_unindexed.resize(m_def.tags().size(), 0);
    for (const size_t t : missing)
        m_unindexed[t] = 1;
    return missing;
}

}  // namespace ostrel::tablestore
