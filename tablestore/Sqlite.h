// SPDX-License-Identifier: GPL-3.0-or-later
// Thin RAII owners of a SQLite connection and of prepared statements, used only by the table
// store's storage classes. They turn SQLite result codes into the engine's statuses and keep the
// last error text; they know nothing of tables, tags or records.
#pragma once

#include "EngineError.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ostrel::tablestore {

class SqliteStatement;

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    /// Opens an existing database file (never creates one unless `create`).
    EngineFailure open(const std::string& path, bool readOnly, bool create = false);
    /// Closes the connection; statements must be finalised first. Returns 0 or E4_CLOSE.
    EngineFailure close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }

    /// Runs SQL without results; `failCode` is the status reported on failure.
    EngineFailure exec(std::string_view sql, int failCode);
    /// Prepares a statement kept for the life of the connection.
    std::unique_ptr<SqliteStatement> prepare(std::string_view sql, EngineFailure& failure);

    std::string lastMessage() const;

private:
    sqlite3* m_db = nullptr;
};

class SqliteStatement {
public:
    explicit SqliteStatement(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    ~SqliteStatement() { sqlite3_finalize(m_stmt); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    /// Texts are bound without a copy: the bytes must stay put until the statement is reset.
    void bindText(int index, std::string_view text)
    {
        sqlite3_bind_text(m_stmt, index, text.data(), int(text.size()), SQLITE_STATIC);
    }
    void bindInt(int index, int64_t value) { sqlite3_bind_int64(m_stmt, index, value); }
    void bindNull(int index) { sqlite3_bind_null(m_stmt, index); }

    /// SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sqlite3_step(m_stmt); }
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

    int64_t columnInt(int column) const { return sqlite3_column_int64(m_stmt, column); }
    /// A NULL (written by another tool) reads as empty text, never as a null pointer.
    std::string_view columnText(int column) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return p ? std::string_view(p, size_t(sqlite3_column_bytes(m_stmt, column))) : std::string_view("", 0);
    }
    bool columnIsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

private:
    sqlite3_stmt* m_stmt;
};

/// Resets the statement when the scope ends, so no read stays open across calls.
class StatementScope {
public:
    explicit StatementScope(SqliteStatement& stmt) : m_stmt(stmt) {}
    ~StatementScope() { m_stmt.reset(); }
    StatementScope(const StatementScope&) = delete;
    StatementScope& operator=(const StatementScope&) = delete;

private:
    SqliteStatement& m_stmt;
};

/// The engine's status for a SQLite failure during an operation whose own status is `failCode`.
int engineCodeFor(int sqliteCode, int failCode);

}  // namespace ostrel::tablestore
