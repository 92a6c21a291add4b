// SPDX-License-Identifier: GPL-3.0-or-later
// Keyset moves over an open table; see TableCursor.h.
#include "TableCursor.h"

#include "DbfTable.h"

#include <algorithm>

namespace ostrel::tablestore {
namespace {

// fetch(): the query found no row.
constexpr int NOT_FOUND = R4_EOF;
// Bytes above every key byte, so "key <= text + HIGH..." takes in every key beginning with text.
constexpr char HIGH = '\xFF';
// Rows read ahead: a walk's first refill is small, so a single move reads little, and each
// refill of the same walk doubles up to the most.
constexpr int MIN_AHEAD = 4;
constexpr int MAX_AHEAD = 128;
// Rows with large memos: no more rows are read ahead once their text passes this.
constexpr size_t MAX_AHEAD_BYTES = 1 << 20;

}  // namespace

bool TableCursor::ascending() const { return m_tag < 0 || !m_table.definition().tags()[size_t(m_tag)].descending; }

bool TableCursor::keyBegins(std::string_view text) const
{
    return m_at == At::Record && m_key.size() >= text.size() && std::string_view(m_key).substr(0, text.size()) == text;
}

int TableCursor::fetch(SqliteStatement* stmt, EngineFailure& failure, bool keyOnly)
{
    dropAhead();
    if (!stmt)
        return failure.code;
    StatementScope scope(*stmt);
    const int rc = stmt->step();
    if (rc == SQLITE_ROW) {
        m_recno = keyOnly ? m_table.loadKey(*stmt, m_key) : m_table.loadRow(*stmt, m_tag, m_key);
        m_at = At::Record;
        return R4_SUCCESS;
    }
    if (rc == SQLITE_DONE)
        return NOT_FOUND;
    failure = m_table.failureFor(rc, E4_READ);
    return failure.code;
}

int TableCursor::edge(bool first, EngineFailure& failure)
{
    const bool lowest = first == ascending();
    const int r =
        fetch(m_table.query(m_tag, lowest ? DbfTable::Query::Lowest : DbfTable::Query::Highest, failure), failure);
    if (r == NOT_FOUND)
        toEnd();
    return r;
}

int TableCursor::step(Dir dir, EngineFailure& failure)
{
    const bool up = (dir == Dir::Forward) == ascending();
    if (m_ahead.next < m_ahead.recnos.size() && m_ahead.up == up && m_table.readStillHolds(m_ahead.epoch)) {
        takeAhead();
        return R4_SUCCESS;
    }
    const int limit = m_ahead.up == up ? std::clamp(m_ahead.size * 2, MIN_AHEAD, MAX_AHEAD) : MIN_AHEAD;
    dropAhead();
    m_ahead.up = up;
    m_ahead.size = limit;
    int got;
    if (m_tag < 0) {
        SqliteStatement* stmt = m_table.query(m_tag, up ? DbfTable::Query::UpKey : DbfTable::Query::DownKey, failure);
        m_ahead.epoch = m_table.readEpoch();
        if (stmt) {
            stmt->bindInt(1, m_recno);
            stmt->bindInt(2, limit);
        }
        got = readAhead(stmt, failure);
    } else {
        // Records of the same key come in record-number order, then the next keys.
        SqliteStatement* same = m_table.query(m_tag, up ? DbfTable::Query::UpSame : DbfTable::Query::DownSame, failure);
        m_ahead.epoch = m_table.readEpoch();
        if (same) {
            same->bindText(1, m_key);
            same->bindInt(2, m_recno);
            same->bindInt(3, limit);
        }
        got = readAhead(same, failure);
        // The next keys' rows join only when read in the same snapshot.
        if (got >= 0 && got < limit && m_ahead.text.size() < MAX_AHEAD_BYTES &&
            (got == 0 || m_table.readStillHolds(m_ahead.epoch))) {
            SqliteStatement* next =
                m_table.query(m_tag, up ? DbfTable::Query::UpKey : DbfTable::Query::DownKey, failure);
            if (got == 0)
                m_ahead.epoch = m_table.readEpoch();
            if (next) {
                next->bindText(1, m_key);
                next->bindInt(2, limit - got);
            }
            const int more = readAhead(next, failure);
            got = more < 0 && got == 0 ? more : got + std::max(more, 0);
        }
    }
    if (got < 0) {
        dropAhead();
        return got;
    }
    if (got == 0)
        return NOT_FOUND;
    takeAhead();
    return R4_SUCCESS;
}

int TableCursor::readAhead(SqliteStatement* stmt, EngineFailure& failure)
{
    if (!stmt)
        return failure.code;
    StatementScope scope(*stmt);
    const size_t fields = m_table.definition().fields().size();
    int got = 0;
    while (m_ahead.text.size() < MAX_AHEAD_BYTES) {
        const int rc = stmt->step();
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            // Rows already read stand; a lasting fault shows at the next read.
            if (got > 0)
                break;
            failure = m_table.failureFor(rc, E4_READ);
            return failure.code;
        }
        m_ahead.recnos.push_back(stmt->columnInt(0));
        for (size_t i = 0; i < fields; ++i) {
            m_ahead.text += stmt->columnText(int(i + 1));
            m_ahead.ends.push_back(m_ahead.text.size());
        }
        if (m_tag >= 0)
            m_ahead.text += m_table.keyColumn(*stmt, m_tag);
        m_ahead.ends.push_back(m_ahead.text.size());
        ++got;
    }
    return got;
}

void TableCursor::takeAhead()
{
    const size_t width = m_table.definition().fields().size() + 1;
    const size_t row = m_ahead.next++;
    const size_t* ends = m_ahead.ends.data() + row * width;
    const size_t start = row == 0 ? 0 : ends[-1];
    const std::string_view text(m_ahead.text);
    auto column = [&](size_t i) {
        const size_t from = i == 0 ? start : ends[i - 1];
        return text.substr(from, ends[i] - from);
    };
    m_table.loadFields(column);
    m_key.assign(column(width - 1));
    m_recno = m_ahead.recnos[row];
    m_at = At::Record;
}

void TableCursor::dropAhead()
{
    m_ahead.recnos.clear();
    m_ahead.ends.clear();
    m_ahead.text.clear();
    m_ahead.next = 0;
    m_ahead.size = 0;
}

int TableCursor::selectTag(int tag, EngineFailure& failure)
{
    dropAhead();
    m_tag = tag;
    if (m_at != At::Record)
        return R4_SUCCESS;
    // The record stays current; only its key in the new order is needed, and the buffer
    // (which may hold changes not yet written) is left alone.
    SqliteStatement* stmt = m_table.query(-1, DbfTable::Query::ByRecno, failure);
    if (!stmt)
        return failure.code;
    int rc;
    {
        StatementScope scope(*stmt);
        stmt->bindInt(1, m_recno);
        rc = stmt->step();
        if (rc == SQLITE_ROW) {
            if (!m_table.buffer().loaded)
                m_table.fillUnchanged(*stmt);
            m_key = tag < 0 ? std::string() : std::string(m_table.keyColumn(*stmt, tag));
            return R4_SUCCESS;
        }
    }
    if (rc != SQLITE_DONE) {
        failure = m_table.failureFor(rc, E4_READ);
        return failure.code;
    }
    (void)m_table.loadBuffer();  // the record is gone: its unwritten fields read blank
    m_key = tag < 0 ? std::string() : m_table.bufferKey(tag);
    return R4_SUCCESS;
}

int TableCursor::top(EngineFailure& failure) { return edge(true, failure); }

int TableCursor::bottom(EngineFailure& failure) { return edge(false, failure); }

int TableCursor::skip(int64_t count, EngineFailure& failure)
{
    if (count == 0)
        count = 1;
    const Dir dir = count > 0 ? Dir::Forward : Dir::Backward;
    for (int64_t left = count > 0 ? count : -count; left > 0; --left) {
        int r;
        if (m_at == At::Record)
            r = step(dir, failure);
        else if (dir == Dir::Forward)
            r = m_at == At::Nowhere ? edge(true, failure) : NOT_FOUND;
        else
            r = edge(false, failure);
        if (r < 0)
            return r;
        if (r == NOT_FOUND) {
            // Past the last record the table stands at its end; before the first, on the first.
            if (dir == Dir::Forward)
                toEnd();
            else if (const int t = edge(true, failure); t < 0)
                return t;
            return TB_SKIPPED_PAST_END;
        }
    }
    return R4_SUCCESS;
}

int TableCursor::seek(std::string_view text, EngineFailure& failure)
{
    if (m_tag < 0) {
        failure = {E4_TAG_NAME, "No tag is selected for a search"};
        return failure.code;
    }
    const size_t width = m_table.definition().key(m_tag).width();
    text = text.substr(0, width);
    const bool up = ascending();
    m_probe.assign(text);
    if (!up)
        m_probe.append(width - text.size(), HIGH);
    // A caller that read the record its last search found most likely reads this one's too: it
    // comes with the search, not from a second query when its first field is read.
    const bool whole = m_table.takeFieldRead();
    using Q = DbfTable::Query;
    SqliteStatement* stmt =
        m_table.query(m_tag, up ? (whole ? Q::SeekUpRow : Q::SeekUp) : (whole ? Q::SeekDownRow : Q::SeekDown), failure);
    if (stmt)
        stmt->bindText(1, m_probe);
    return searchResult(fetch(stmt, failure, !whole), text);
}

int TableCursor::seekNext(std::string_view text, EngineFailure& failure)
{
    if (m_tag < 0)
        return seek(text, failure);
    text = text.substr(0, m_table.definition().key(m_tag).width());
    if (!keyBegins(text))
        return seek(text, failure);
    return searchResult(step(Dir::Forward, failure), text);
}

int TableCursor::searchResult(int fetched, std::string_view text)
{
    if (fetched == NOT_FOUND) {
        toEnd();
        return R4_EOF;
    }
    if (fetched < 0)
        return fetched;
    return keyBegins(text) ? R4_SUCCESS : R4_AFTER;
}

int64_t TableCursor::recordNumber()
{
    switch (m_at) {
    case At::Record:
        return m_recno;
    case At::End: {
        const int64_t count = m_table.recordCount();
        return count < 0 ? count : count + 1;
    }
    default:
        return 0;
    }
}

void TableCursor::placeOn(int64_t recno)
{
    dropAhead();
    m_at = At::Record;
    m_recno = recno;
    m_key = m_tag < 0 ? std::string() : m_table.keyOf(m_tag);
}

void TableCursor::reset()
{
    dropAhead();
    m_at = At::Nowhere;
    m_recno = 0;
    m_key.clear();
    m_table.buffer().blank(m_table.definition());
}

void TableCursor::toEnd()
{
    dropAhead();
    m_at = At::End;
    m_recno = 0;
    m_key.clear();
    m_table.buffer().blank(m_table.definition());
}

}  // namespace ostrel::tablestore
