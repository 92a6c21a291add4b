// SPDX-License-Identifier: GPL-3.0-or-later
// The file layout of a table; see DbfSchema.h.
#include "DbfSchema.h"

#include <cstdio>

namespace ostrel::tablestore {
namespace {

using values::Result;

// "OSTB": marks a file as one of the system's tables.
constexpr int APPLICATION_ID = 0x4F535442;
// Stored as user_version in a new file, beside the application id that load checks.
constexpr int FORMAT_VERSION = 1;
// Larger pages than SQLite's 4 KiB make the tag indexes shallower: inserts and searches of a
// large table are about a quarter faster, while a commit still writes only a few such pages.
constexpr int PAGE_SIZE = 16384;

// Columns count from 1 and positions from 0: field 0 is in f1.
std::string fieldColumn(size_t i) { return "f" + std::to_string(i + 1); }
std::string keyColumnName(size_t i) { return DbfSchema::keyColumn(i); }

// DbfTable reads these columns by position, so their order must not change: recno is column 0,
// field i is i + 1, and tag t's key follows all fields. With 3 fields and 2 tags the list is
// recno, f1, f2, f3, k1, k2, and the key of tag 1 is column 5.
std::string rowColumns(const TableDefinition& def)
{
    std::string cols = "recno";
    for (size_t i = 0; i < def.fields().size(); ++i)
        cols += ", " + fieldColumn(i);
    for (size_t i = 0; i < def.tags().size(); ++i)
        cols += ", " + keyColumnName(i);
    return cols;
}

}  // namespace

// Builds the text for one kind of move or search. An empty string means the kind has no meaning
// without a tag; DbfTable::query turns that into a failure instead of preparing it.
std::string DbfSchema::rowQuery(const TableDefinition& def, int tag, RowQuery kind)
{
    using Q = RowQuery;
    const std::string head = "SELECT " + rowColumns(def) + " FROM records WHERE ";
    // Handled before the tag is looked at, and without a test of deleted, so a record marked as
    // deleted can still be read by its number.
    if (kind == Q::ByRecno)
        return head + "recno = ?1";
    // In record order deleted rows are included. Record numbers do not repeat, so there is no
    // "same key" step here, only the next number up or down.
    if (tag < 0) {
        switch (kind) {
        case Q::Lowest:
            // The 1 is a condition that always holds; it completes the WHERE that head ends with.
            return head + "1 ORDER BY recno LIMIT 1";
        case Q::Highest:
            return head + "1 ORDER BY recno DESC LIMIT 1";
        case Q::UpKey:
            return head + "recno > ?1 ORDER BY recno LIMIT ?2";
        case Q::DownKey:
            return head + "recno < ?1 ORDER BY recno DESC LIMIT ?2";
        default:
            return {};
        }
    }
    const std::string k = keyColumnName(size_t(tag));
    // The record number settles the order of equal keys, so going down is the exact reverse of
    // going up. SQLite keeps equal index keys in rowid order, and recno is the rowid, so the index
    // gives this order without a sort.
    const std::string up = " ORDER BY " + k + ", recno";
    const std::string down = " ORDER BY " + k + " DESC, recno DESC";
    // The filter ".NOT. DELETED()"; the index holds only such records, so a query that reads no
    // other column never leaves the index.
    const std::string live =
        keyOnly(kind) ? "SELECT recno, " + k + " FROM records WHERE deleted = 0" : head + "deleted = 0";
    switch (kind) {
    case Q::Lowest:
        return live + up + " LIMIT 1";
    case Q::Highest:
        return live + down + " LIMIT 1";
    // UpSame and then UpKey together cover everything after a position, each as one stretch of the
    // index. From key B at record 5, the first gives the B records from 6 on, the second the keys
    // above B.
    case Q::UpSame:
        return live + " AND " + k + " = ?1 AND recno > ?2 ORDER BY recno LIMIT ?3";
    case Q::DownSame:
        return live + " AND " + k + " = ?1 AND recno < ?2 ORDER BY recno DESC LIMIT ?3";
    case Q::UpKey:
        return live + " AND " + k + " > ?1" + up + " LIMIT ?2";
    case Q::DownKey:
        return live + " AND " + k + " < ?1" + down + " LIMIT ?2";
    // Both kinds make the same search; they differ only in the columns already chosen in live.
    case Q::SeekUp:
    case Q::SeekUpRow:
        return live + " AND " + k + " >= ?1" + up + " LIMIT 1";
    case Q::SeekDown:
    case Q::SeekDownRow:
        return live + " AND " + k + " <= ?1" + down + " LIMIT 1";
    default:
        return {};
    }
}

// Only live records are indexed, so a unique tag lets a deleted record's key be used again. SQLite
// uses such a partial index only for queries whose WHERE implies its condition, so "deleted = 0"
// here and in rowQuery must stay alike.
std::string DbfSchema::createIndex(const TableDefinition& def, size_t tag)
{
    return std::string("CREATE ") + (def.tags()[tag].unique ? "UNIQUE " : "") + "INDEX " + indexName(tag) +
        " ON records(" + keyColumnName(tag) + ") WHERE deleted = 0";
}

// Fails if the index is not there, which is why beginBulk skips tags it has already dropped.
std::string DbfSchema::dropIndex(size_t tag) { return "DROP INDEX " + indexName(tag); }

std::string DbfSchema::indexName(size_t tag) { return "tag" + std::to_string(tag + 1); }

std::string DbfSchema::keyColumn(size_t tag) { return "k" + std::to_string(tag + 1); }

// Parameter i + 2 belongs to column i, as ?1 is the record number. Two fields and one tag give
// (recno, deleted, f1, f2, k1) VALUES (?1, 0, ?2, ?3, ?4).
std::string DbfSchema::insertRecord(const TableDefinition& def)
{
    std::string columns = "recno, deleted", values = "?1, 0";
    const size_t n = def.fields().size(), m = def.tags().size();
    for (size_t i = 0; i < n + m; ++i) {
        columns += ", " + (i < n ? fieldColumn(i) : keyColumnName(i - n));
        values += ", ?" + std::to_string(i + 2);
    }
    return "INSERT INTO records(" + columns + ") VALUES (" + values + ")";
}

// Parameters follow the order of the list, not the column numbers. With 3 fields, columns {1, 3}
// give SET f2 = ?1, k1 = ?2 WHERE recno = ?3.
std::string DbfSchema::updateRecord(const TableDefinition& def, const std::vector<size_t>& columns)
{
    // SQL has no UPDATE without an assignment; this query still tells DbfTable::update whether the
    // record exists.
    if (columns.empty())
        return "SELECT recno FROM records WHERE recno = ?1";
    std::string sql = "UPDATE records SET ";
    const size_t n = def.fields().size();
    for (size_t i = 0; i < columns.size(); ++i) {
        const size_t c = columns[i];
        sql += (i ? ", " : "") + (c < n ? fieldColumn(c) : keyColumnName(c - n)) + " = ?" + std::to_string(i + 1);
    }
    return sql + " WHERE recno = ?" + std::to_string(columns.size() + 1);
}

// Replaces whatever is at the path. A failure can leave a partial file behind, which
// DbfTable::create removes; it also passes a temporary name and renames the finished file.
EngineFailure DbfSchema::writeNewFile(const std::string& path, const TableDefinition& def)
{
    // Journals left by a create that was killed would be replayed into the new file.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::remove((path + suffix).c_str());
    SqliteDb db;
    if (auto f = db.open(path, false, true); f.code)
        return {E4_CREATE, f.detail};
    // Page size and auto-vacuum take effect only if set before the first table is made.
    // Incremental auto-vacuum is what lets DbfTable::pack give free pages back. The transaction
    // opened here stays open until the definitions are written below.
    std::string ddl = "PRAGMA page_size = " + std::to_string(PAGE_SIZE) +
        "; PRAGMA application_id = " + std::to_string(APPLICATION_ID) +
        "; PRAGMA user_version = " + std::to_string(FORMAT_VERSION) +
        "; PRAGMA auto_vacuum = INCREMENTAL; BEGIN;"
        " CREATE TABLE dbf_fields(position INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL,"
        " length INTEGER NOT NULL, decimals INTEGER NOT NULL);"
        " CREATE TABLE dbf_tags(position INTEGER PRIMARY KEY, name TEXT NOT NULL, expression TEXT NOT NULL,"
        " filter TEXT NOT NULL, is_unique INTEGER NOT NULL, descending INTEGER NOT NULL);"
        " CREATE TABLE records(recno INTEGER PRIMARY KEY, deleted INTEGER NOT NULL DEFAULT 0";
    for (size_t i = 0; i < def.fields().size(); ++i)
        ddl += ", " + fieldColumn(i) + " TEXT";
    // Keys are TEXT with SQLite's default collation, so they sort byte by byte.
    for (size_t i = 0; i < def.tags().size(); ++i)
        ddl += ", " + keyColumnName(i) + " TEXT";
    ddl += ");";
    for (size_t i = 0; i < def.tags().size(); ++i)
        ddl += " " + createIndex(def, i) + ";";
    if (auto f = db.exec(ddl, E4_CREATE); f.code)
        return f;
    EngineFailure failure;
    // Can be prepared only now, as the tables they name must exist.
    auto field = db.prepare("INSERT INTO dbf_fields VALUES (?1, ?2, ?3, ?4, ?5)", failure);
    auto tag = db.prepare("INSERT INTO dbf_tags VALUES (?1, ?2, ?3, ?4, ?5, ?6)", failure);
    if (!field || !tag)
        return {E4_CREATE, failure.detail};
    for (size_t i = 0; i < def.fields().size(); ++i) {
        const FieldDef& f = def.fields()[i];
        const std::string type(1, f.type);
        StatementScope scope(*field);
        // The position ties a definition to its column: load sorts by it, and position 0 is f1.
        field->bindInt(1, int64_t(i));
        field->bindText(2, f.name);
        field->bindText(3, type);
        field->bindInt(4, f.length);
        field->bindInt(5, f.decimals);
        if (field->step() != SQLITE_DONE)
            return {E4_CREATE, db.lastMessage()};
    }
    for (size_t i = 0; i < def.tags().size(); ++i) {
        const TagDef& t = def.tags()[i];
        StatementScope scope(*tag);
        tag->bindInt(1, int64_t(i));
        tag->bindText(2, t.name);
        tag->bindText(3, t.expression);
        tag->bindText(4, t.filter);
        tag->bindInt(5, t.unique);
        tag->bindInt(6, t.descending);
        if (tag->step() != SQLITE_DONE)
            return {E4_CREATE, db.lastMessage()};
    }
    // Statements must be gone before the connection closes, as SQLite does not fully close one
    // that still has some.
    field.reset();
    tag.reset();
    // The journal mode cannot change to WAL inside a transaction, so the commit comes first. The
    // mode is kept in the file and holds for later connections.
    if (auto f = db.exec("COMMIT; PRAGMA journal_mode = WAL;", E4_CREATE); f.code)
        return f;
    // Closing the last connection copies the WAL back and removes it, leaving a single file that
    // can be renamed.
    return db.close();
}

// DbfTable divides its checkpoint size by this: 4 MiB is 256 pages of 16384 bytes, or 1024 pages
// of 4096.
int DbfSchema::pageSize(SqliteDb& db)
{
    EngineFailure failure;
    auto stmt = db.prepare("PRAGMA page_size", failure);
    if (!stmt || stmt->step() != SQLITE_ROW)
        return 4096;
    const int64_t size = stmt->columnInt(0);
    // 512 is SQLite's smallest page; the fallback also keeps that divisor from being zero.
    return size >= 512 ? int(size) : 4096;
}

// The application id is checked first, so a foreign database is named as such rather than failing
// on a missing dbf_fields.
Result<TableDefinition> DbfSchema::load(SqliteDb& db, const std::string& path)
{
    const auto bad = [&path](const std::string& why) { return engineError(E4_DATA, path + ": " + why); };
    // A table that stays busy past the time-out is reported as locked, never as damaged.
    const auto failed = [&path](const EngineFailure& f) { return engineError(f.code, path + ": " + f.detail); };
    EngineFailure failure;
    auto id = db.prepare("PRAGMA application_id", failure);
    if (!id)
        return failed(failure);
    {
        StatementScope scope(*id);
        const int rc = id->step();
        if (rc != SQLITE_ROW)
            return failed({engineCodeFor(rc, E4_DATA), db.lastMessage()});
        // SQLite files that never set an id have 0 here and are refused.
        if (id->columnInt(0) != APPLICATION_ID)
            return bad("not a table file of this system");
    }
    std::vector<FieldDef> fields;
    std::vector<TagDef> tags;
    auto fq = db.prepare("SELECT name, type, length, decimals FROM dbf_fields ORDER BY position", failure);
    auto tq =
        db.prepare("SELECT name, expression, filter, is_unique, descending FROM dbf_tags ORDER BY position", failure);
    if (!fq || !tq)
        return failed(failure);
    StatementScope fs(*fq), ts(*tq);
    int rc;
    // The loop ends on an error as well as after the last row, so rc is checked afterwards;
    // otherwise a broken read would pass for a table with fewer fields.
    while ((rc = fq->step()) == SQLITE_ROW) {
        const std::string_view type = fq->columnText(1);
        // An empty type becomes a blank, since an empty view has no first character to take.
        fields.push_back({std::string(fq->columnText(0)), type.empty() ? ' ' : type[0], int(fq->columnInt(2)),
            int(fq->columnInt(3))});
    }
    if (rc != SQLITE_DONE)
        return failed({engineCodeFor(rc, E4_DATA), db.lastMessage()});
    while ((rc = tq->step()) == SQLITE_ROW)
        tags.push_back({std::string(tq->columnText(0)), std::string(tq->columnText(1)), std::string(tq->columnText(2)),
            tq->columnInt(3) != 0, tq->columnInt(4) != 0});
    if (rc != SQLITE_DONE)
        return failed({engineCodeFor(rc, E4_DATA), db.lastMessage()});
    // What the rows say is checked as a whole here; a refused definition is reported as bad data
    // with the file's path.
    auto def = TableDefinition::build(std::move(fields), std::move(tags));
    if (!def)
        return bad(def.error().message);
    return def;
}

}  // namespace ostrel::tablestore
