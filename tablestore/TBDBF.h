// SPDX-License-Identifier: GPL-3.0-or-later
// TBDBF: one dBASE-style table of the system, as every program keeps its tables: set the data
// folder and table name, then create or open the table and drive it through the members below.
// The members keep the names, argument order and status numbers the system's code is written
// against; this file holds the class, TBDBF.cpp the engine, properties, life cycle, error log
// and table definitions, TBDBFRecords.cpp the record members. The storage is SQLite, one file
// per table (see DbfTable.h); nothing here knows about Qt, windows or other subsystems.
#pragma once

#include "EngineError.h"

#include "values/Result.h"
#include "values/Variant.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::tablestore {

class DbfTable;
class Engine;

/// How other openers may share a table opened next: read and write, only read, or not at all.
enum class TBOpenMode : int16_t { Normal = 0, ExclusiveWrite = 1, Exclusive = 2 };

/// The saved property set of an instance (what a window's saved layout holds for it).
struct TBDBFProperties {
    std::optional<std::string> DDFPath;
    std::optional<std::string> Location;
    std::optional<std::string> TableName;
    std::optional<bool> AutoOpen;
    std::optional<bool> TBDebugMode;
};

/**
 * One table. A program calls Init on one instance and copies the engine handle it returns into
 * CBHandle of every other instance before opening anything; all instances of the program then
 * share that engine's options, pending error and open tables, and one Shutdown ends it for all.
 *
 * Statuses: 0 success; 2 a search stopped on the next greater key (GetGreaterThanOrEqual gives 0
 * instead); 3 a search or move ran past the last record; 9 SkipRecords passed the first or last
 * record; 12 the table file is missing; 20 no engine for this instance, or a unique tag refused
 * the key (Insert, Update); 25 Create found the table file there; negative: an engine failure,
 * also written to "DBERROR.LOG" in the data folder. Nothing is thrown to the caller.
 *
 * Open modes hold between programs: Normal lets others read and write, ExclusiveWrite lets them
 * only read, Exclusive keeps them out; an open that another holder's mode excludes fails, and
 * KillDatabase and Create with Overrite fail while another program has the table open.
 *
 * Writes are committed in batches: at Commit, at close, and within a second of the write (by
 * the engine's flusher thread when the program is idle). A batch whose commit fails (a full
 * disk) is lost as a whole, and the failure reaches the caller: a background commit's failure
 * is returned by the next write or Commit (whichever comes first), and until a commit succeeds
 * again each write is committed at once and returns its own status. So a status of 0 means the
 * record is kept unless a later call of this instance reports a failure.
 *
 * Threads: an instance is used on one thread; the engine's flusher thread commits its writes.
 * No signals.
 */
class TBDBF {
public:
    /// A new instance: empty properties; remembers the per-user default folder.
    TBDBF();
    /// An instance loaded from a saved property set; each value goes through its setter.
    explicit TBDBF(const TBDBFProperties& saved);
    ~TBDBF();
    TBDBF(const TBDBF&) = delete;
    TBDBF& operator=(const TBDBF&) = delete;

    // Public fields.
    bool NewRec = false;                 // a record started by Clear has not been inserted
    int32_t DBHandle = 0;                // handle of the open table; 0 before the first open
    int32_t CBHandle = 0;                // the shared engine handle; 0 until set
    bool OpenReadOnly = false;           // the next open is read-only
    bool ContainsRecordNoField = false;  // Insert numbers the field "RecordNo"
    int32_t CacheKiB = 0;                // a writer's page cache from the next open; 0: the default

    // Engine and life cycle.
    int32_t Init();
    int32_t Shutdown();
    int32_t OpenRecordSet();
    int16_t CloseRecordSet();
    /// Logs the pending engine error (and the failure being handled) to "DBERROR.LOG" and
    /// clears it; returns its code. With Show and TBDebugMode, also calls debugBox.
    int32_t ShowError(bool Show = false);
    /// The text of the last error logged to "DBERROR.LOG" (the engine's text and the failure
    /// being handled), for a caller that reports the cause elsewhere too; empty before any.
    const std::string& LastErrorText() const { return m_lastErrorText; }

    // Properties.
    std::string Location() const { return m_location; }
    void setLocation(std::string_view value);
    bool AutoOpen() const { return m_autoOpen; }
    void setAutoOpen(bool value) { m_autoOpen = value; }
    bool TBDebugMode() const { return m_debugMode; }
    void setTBDebugMode(bool value) { m_debugMode = value; }
    /// The data folder, ending in "/" once set.
    std::string DDFPath() const { return m_ddfPath; }
    void setDDFPath(std::string_view value);
    /// The table name without its extension (the file is DDFPath + the name, ".DBF" added
    /// when the name was set without an extension).
    std::string TableName() const;
    void setTableName(std::string_view value);
    TBOpenMode OpenMode() const { return TBOpenMode(m_openMode); }
    void setOpenMode(TBOpenMode value) { m_openMode = int16_t(value); }
    int16_t TotalFields() const { return m_totalFields; }
    void setTotalFields(int16_t value) { m_totalFields = value; }

    // Fields of the current record.
    values::Variant FieldValue(std::string_view fieldName);
    void setFieldValue(std::string_view fieldName, const values::Variant& value);
    std::string FieldName(int16_t fieldNumber);
    /// The number of a field (from 1, as FieldName counts), for a caller that reads or writes the
    /// field many times: fieldValueAt and setFieldValueAt skip the search by name. 0 (logged as
    /// FieldValue logs it) when the table has no such field.
    int16_t fieldNumber(std::string_view fieldName);
    values::Variant fieldValueAt(int16_t fieldNumber);
    void setFieldValueAt(int16_t fieldNumber, const values::Variant& value);
    values::Variant FieldType(std::string_view fieldName);
    int32_t FieldSize(std::string_view fieldName);
    int32_t TotalRecords();
    int32_t recordNumber();

    // Index tags.
    std::string IndexName();
    std::string IndexExpression();
    std::string IndexFilter();
    bool IndexUnique();
    bool SetCurrentIndex(std::string_view name);

    // Changes.
    int32_t Clear();
    int32_t Insert();
    int32_t AutoIncKey();
    int32_t Update();
    int32_t Delete();
    int32_t Commit();
    /// Bulk mode, for a table this program fills alone (the first scan, a rebuild): until
    /// endBulk, all writes form one transaction (Commit and the once-a-second commit wait for
    /// endBulk) with a large cache, and the indexes of tags that need not be unique are built
    /// after the load (or at the first move in such a tag's order). Searches, unique tags and
    /// statuses work as always. A crash before endBulk leaves the table as it was at beginBulk.
    /// 0 or the engine's failure (logged).
    int32_t beginBulk();
    /// Builds the indexes and commits the load; the table is whole and searchable by every tag.
    /// On failure the table stands as before beginBulk and the failure is returned (logged).
    int32_t endBulk();
    /// While held, the writes are committed by Commit (and close) alone: neither the
    /// once-a-second commit nor a large batch commits them, so a program that records where its
    /// committed writes end (a log's read position) commits nothing between two of its marks.
    /// 0, or E4_PARAMETER when the table is not open.
    int32_t holdCommits(bool hold);
    /// Private mode, for a new table no other program opens before this one has closed it (a
    /// rebuild's table, put in place only when the run has finished): held exclusively, without
    /// a journal, no commit waiting for the disk, and committed by Commit alone. A crash, a failed
    /// write or a failing disk may leave the file unusable, so the caller throws it away then, and
    /// syncs the file itself before relying on it. Unique tags refuse repeated keys as always.
    /// 0 or the engine's failure (logged).
    int32_t beginPrivate();
    /// Commits and puts the table back in the journal mode of every table, for the programs that
    /// open it next; call it before closing a table that is to be kept. 0 or the failure (logged),
    /// after which the table is unfit for use.
    int32_t endPrivate();
    /// For a table a scan far behind its log fills from empty (it has no records): the indexes
    /// of the named tags are dropped until buildIndexes, so each record is only appended; the
    /// writer keeps their keys unique meanwhile. A search in such a tag's order, a close, and an
    /// open after a kill build them again. 0 (also when the table has records and nothing is
    /// dropped) or the engine's failure (logged).
    int32_t deferIndexes(std::initializer_list<std::string_view> tags);
    /// Builds the dropped indexes in the open transaction; a unique tag whose key several records
    /// hold keeps the first, as if the others had been refused. 0 or the engine's failure.
    int32_t buildIndexes();

    // Tables. Every element of both lists is used, and each is written back normalised.
    int16_t Create(std::vector<std::string>& FieldsList, std::vector<std::string>& KeyList, bool Overrite = false);
    bool KillDatabase(std::string_view tableName);
    int32_t Optimize();
    int16_t CompressRecordSet();

    // Movement and search.
    int32_t GetFirst();
    int32_t GetLast();
    int32_t GetNext(const values::Variant& searchString);
    /// Moves that many records in the selected order; 0 (or nothing) means 1.
    int32_t SkipRecords(int32_t recordsToSkip = 0);
    int32_t GetEqual(std::string_view searchString);
    int32_t GetGreaterThan(std::string_view searchString);
    int32_t GetGreaterThanOrEqual(std::string_view searchString);

    /// The property set to save, in the order it is written.
    TBDBFProperties saveProperties() const;
    /// The per-user default folder read when this instance was made ("" when loaded).
    const std::string& userFolderFallback() const { return m_userFolder; }

    /// Where ShowError(true) shows its box while TBDebugMode is on (title, text); none by default.
    std::function<void(const std::string&, const std::string&)> debugBox;

private:
    std::shared_ptr<Engine> engine() const;
    std::shared_ptr<DbfTable> table() const;
    std::string filePath() const;
    int32_t engineFailed(const EngineFailure& failure);
    int32_t runtimeFailed(const values::Error& error);
    int32_t showError(bool show, const values::Error* runtime);
    int32_t notOpen();
    void selectFirstTag();
    int16_t createTable(std::vector<std::string>& fieldsList, std::vector<std::string>& keyList);
    /// Logs and returns the failure of a background commit not yet reported; 0 when none.
    int32_t deferredFailure(DbfTable& table);
    /// Runs a mode change of the open table under its mutex (after any deferred failure, when
    /// `deferredFirst`) and logs its failure; E4_PARAMETER (logged) when no table is open.
    int32_t onTable(EngineFailure (DbfTable::*step)(), bool deferredFirst);
    int32_t seek(std::string_view text, bool next, bool logFailure);
    /// The table and the field counted from 0, or nullptr (logged) when either is missing.
    std::shared_ptr<DbfTable> fieldOf(int16_t fieldNumber, int& field);
    values::Variant readValue(DbfTable& table, int field);
    void writeValue(DbfTable& table, int field, const values::Variant& value);
    int32_t moveToEdge(bool first);
    /// Records a definition entry Create cannot use and returns Create's status for it.
    int16_t badDefinition(std::string_view what, const std::string& entry, const values::Error& error);
    /// Makes an opened or created table this instance's open table and selects its first tag.
    void adopt(Engine& engine, std::shared_ptr<DbfTable> table);

    std::string m_userFolder;
    std::string m_location;
    std::string m_ddfPath;
    std::string m_tableName;  // with its extension
    int16_t m_totalFields = 0;
    bool m_open = false;
    bool m_autoOpen = false;
    bool m_debugMode = false;
    int16_t m_openMode = 0;
    std::weak_ptr<DbfTable> m_table;
    EngineFailure m_orphanError;  // the pending error while no engine is there
    std::string m_lastErrorText;
};

}  // namespace ostrel::tablestore
