// SPDX-License-Identifier: GPL-3.0-or-later
// SQLite connection and statement owners; see Sqlite.h.
#include "Sqlite.h"

#include <sys/statvfs.h>
#include <unistd.h>

namespace ostrel::tablestore {
namespace {

bool onReadOnlyMedia(const std::string& path)
{
    struct statvfs vfs {};
    return ::statvfs(path.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
}

// The path as a "file:" URI path: the characters a URI gives a meaning of their own escaped.
std::string uriPath(const std::string& path)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            out += '%';
            out += HEX[(unsigned char)c >> 4];
            out += HEX[(unsigned char)c & 15];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

int engineCodeFor(int sqliteCode, int failCode)
{
    switch (sqliteCode & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return E4_LOCK;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return E4_PERMISSION;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_SCHEMA:
        return E4_DATA;
    case SQLITE_NOMEM:
        return E4_MEMORY;
    default:
        return failCode;
    }
}

SqliteDb::~SqliteDb()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

EngineFailure SqliteDb::open(const std::string& path, bool readOnly, bool create)
{
    // SQLite's memory statistics put one process-wide mutex around every allocation, for figures
    // nothing here reads. They can only be turned off before SQLite starts (later it is a no-op).
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)configured;
    // The table store serialises every use of a connection itself (one mutex per table).
    int flags = SQLITE_OPEN_NOMUTEX | (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    std::string name = path;
    // On read-only media a table closed cleanly has no journal beside it, and SQLite could not
    // make one there to read it: it is told that the file cannot change. (With a journal there,
    // the table was copied or mounted while a program wrote it, and SQLite reads the journal.)
    if (readOnly && !create && onReadOnlyMedia(path) && ::access((path + "-wal").c_str(), F_OK) != 0) {
        name = "file:" + uriPath(path) + "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    const int rc = sqlite3_open_v2(name.c_str(), &m_db, flags, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(m_db, 1);
        return {};
    }
    EngineFailure failure{engineCodeFor(rc, E4_OPEN), path + ": " + lastMessage()};
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    return failure;
}

EngineFailure SqliteDb::close()
{
    if (!m_db)
        return {};
    const int rc = sqlite3_close(m_db);
    if (rc != SQLITE_OK) {
        EngineFailure failure{E4_CLOSE, lastMessage()};
        sqlite3_close_v2(m_db);  // still gives the handle up; SQLite frees it when it can
        m_db = nullptr;
        return failure;
    }
    m_db = nullptr;
    return {};
}

EngineFailure SqliteDb::exec(std::string_view sql, int failCode)
{
    const std::string text(sql);
    const int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return {};
    return {engineCodeFor(rc, failCode), lastMessage()};
}

std::unique_ptr<SqliteStatement> SqliteDb::prepare(std::string_view sql, EngineFailure& failure)
{
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        failure = {engineCodeFor(rc, E4_DATA), lastMessage()};
        return nullptr;
    }
    return std::make_unique<SqliteStatement>(stmt);
}

std::string SqliteDb::lastMessage() const { return m_db ? sqlite3_errmsg(m_db) : "out of memory"; }

}  // namespace ostrel::tablestore
