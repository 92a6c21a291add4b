// SPDX-License-Identifier: GPL-3.0-or-later
// TBDBF: engine, properties, life cycle, error log and table definitions; see TBDBF.h. The
// record members are in TBDBFRecords.cpp.
#include "TBDBF.h"

#include "DbfTable.h"
#include "Engine.h"
#include "ErrorLog.h"
#include "TableDefinition.h"
#include "TableFiles.h"
#include "TableLock.h"
#include "UserDefaults.h"

#include "values/FixedText.h"

#include <chrono>
#include <cstdio>

namespace ostrel::tablestore {
namespace {

// Files a table may have had under the dBASE engine, removed in this order by KillDatabase.
constexpr const char* TABLE_EXTENSIONS[] = {".DBF", ".DBT", ".CDX", ".MDX", ".FPT"};
constexpr std::string_view DEFAULT_EXTENSION = ".DBF";
constexpr std::string_view FIRST_TAG = "key0";

bool removeIfThere(const std::string& path) { return std::remove(path.c_str()) == 0 || !TableFiles::exists(path); }

bool removeJournals(const std::string& dataFile)
{
    return removeIfThere(TableFiles::walFile(dataFile)) && removeIfThere(TableFiles::shmFile(dataFile));
}

}  // namespace

TBDBF::TBDBF() : m_userFolder(UserDefaults::loadDDFPath()) {}

TBDBF::TBDBF(const TBDBFProperties& saved)
{
    // A loaded instance has no per-user fallback of its own; missing values take the defaults.
    setDDFPath(saved.DDFPath.value_or(m_userFolder));
    setLocation(saved.Location.value_or(""));
    setTableName(saved.TableName.value_or(""));
    setAutoOpen(saved.AutoOpen.value_or(true));
    setTBDebugMode(saved.TBDebugMode.value_or(false));
}

TBDBF::~TBDBF()
{
    if (m_open)
        (void)CloseRecordSet();
}

TBDBFProperties TBDBF::saveProperties() const { return {m_ddfPath, m_location, TableName(), m_autoOpen, m_debugMode}; }

// --- engine ---------------------------------------------------------------------------------

std::shared_ptr<Engine> TBDBF::engine() const { return Engine::find(CBHandle); }

std::shared_ptr<DbfTable> TBDBF::table() const { return m_open ? m_table.lock() : nullptr; }

int32_t TBDBF::Init()
{
    // A handle whose engine has ended counts as none, so Init after Shutdown starts afresh.
    if (CBHandle == 0 || !engine())
        CBHandle = Engine::start();
    if (CBHandle == 0) {
        (void)runtimeFailed({7, "Out of memory"});
        return 0;
    }
    return CBHandle;
}

int32_t TBDBF::Shutdown()
{
    int32_t result = 0;
    if (auto e = engine())
        result = e->shutdown();
    m_open = false;
    return result;
}

// --- properties -----------------------------------------------------------------------------

void TBDBF::setLocation(std::string_view value)
{
    const size_t slash = value.rfind('/');
    m_location = std::string(slash == std::string_view::npos ? value : value.substr(slash + 1));
}

void TBDBF::setDDFPath(std::string_view value)
{
    std::string folder(values::trim(value));
    if (folder.empty())
        return;
    if (folder.back() != '/')
        folder += '/';
    if (folder == m_ddfPath)
        return;
    m_ddfPath = folder;
    UserDefaults::saveDDFPath(folder);
}

std::string TBDBF::TableName() const { return m_tableName.substr(0, m_tableName.find('.')); }

void TBDBF::setTableName(std::string_view value)
{
    if (value == m_tableName)
        return;
    m_tableName = std::string(value);
    if (m_tableName.find('.') == std::string::npos)
        m_tableName += DEFAULT_EXTENSION;
}

std::string TBDBF::filePath() const { return TableFiles::resolve(m_ddfPath + m_tableName); }

// --- errors ---------------------------------------------------------------------------------

int32_t TBDBF::engineFailed(const EngineFailure& failure)
{
    if (auto e = engine())
        e->setError(failure);
    else
        m_orphanError = failure;
    return showError(false, nullptr);
}

int32_t TBDBF::runtimeFailed(const values::Error& error) { return showError(false, &error); }

int32_t TBDBF::ShowError(bool Show) { return showError(Show, nullptr); }

int32_t TBDBF::showError(bool show, const values::Error* runtime)
{
    auto e = engine();
    const EngineFailure pending = e ? e->takeError() : std::exchange(m_orphanError, EngineFailure{});
    std::string text = engineErrorText(pending.code);
    if (!pending.detail.empty())
        text += (text.empty() ? "" : ": ") + pending.detail;
    const std::string failure = runtime ? runtime->message : std::string();
    m_lastErrorText = failure.empty() ? text : text.empty() ? failure : text + " " + failure;
    const auto now = values::Date::fromTimePoint(std::chrono::system_clock::now());
    appendErrorLog(m_ddfPath, errorLogLine(now, TableName(), pending.code, text, failure));
    if (m_debugMode && show && debugBox) {
        const std::string number = runtime ? std::to_string(runtime->code) : "0";
        debugBox("TBDebug", TableName() + " " + m_location + "\r\n" + number + " " + failure + " TBDBF\r\n\r\n");
    }
    return pending.code;
}

int32_t TBDBF::notOpen() { return engineFailed({E4_PARAMETER, "The table " + TableName() + " is not open"}); }

int32_t TBDBF::deferredFailure(DbfTable& t)
{
    const EngineFailure f = t.takeDeferredFailure();
    return f.code ? engineFailed(f) : 0;
}

// --- open and close -------------------------------------------------------------------------

void TBDBF::selectFirstTag()
{
    // A table without "key0" stays in record order; SetCurrentIndex logs the missing tag.
    (void)SetCurrentIndex(FIRST_TAG);
}

int32_t TBDBF::OpenRecordSet()
{
    if (m_open)
        return 0;
    auto e = engine();
    if (!e)
        return TB_NO_ENGINE;
    const std::string path = filePath();
    if (!TableFiles::exists(path))
        return TB_FILE_MISSING;
    e->setReadOnly(OpenReadOnly);
    e->setAccessMode(m_openMode);
    if (m_openMode < 0 || m_openMode > 2)
        return engineFailed({E4_PARAMETER, "Open mode " + std::to_string(m_openMode) + " is not known"});
    auto opened = DbfTable::open(path, e->readOnly(), e->accessMode());
    if (!opened)
        return engineFailed({opened.error().code, opened.error().message});
    adopt(*e, std::move(opened).value());
    return 0;
}

void TBDBF::adopt(Engine& engine, std::shared_ptr<DbfTable> table)
{
    if (CacheKiB > 0)
        table->setCacheSize(CacheKiB);
    m_table = table;
    m_totalFields = int16_t(table->definition().fields().size());
    DBHandle = engine.addTable(std::move(table));
    m_open = true;
    selectFirstTag();
}

int16_t TBDBF::CloseRecordSet()
{
    int16_t result = 0;
    auto e = engine();
    if (m_open && DBHandle != 0 && e && e->table(DBHandle)) {
        if (auto t = m_table.lock())
            result = int16_t(deferredFailure(*t));
        if (auto f = e->closeTable(DBHandle); f.code) {
            result = int16_t(f.code);
            (void)engineFailed(f);
        }
    }
    m_open = false;
    m_table.reset();
    return result;
}

// --- definitions ----------------------------------------------------------------------------

int16_t TBDBF::Create(std::vector<std::string>& FieldsList, std::vector<std::string>& KeyList, bool Overrite)
{
    if (!engine())
        return TB_NO_ENGINE;
    if (TableFiles::exists(filePath())) {
        if (!Overrite || !KillDatabase(m_tableName))
            return TB_FILE_EXISTS;
    }
    m_totalFields = int16_t(FieldsList.size());
    if (FieldsList.empty())
        return 0;
    return createTable(FieldsList, KeyList);
}

int16_t TBDBF::createTable(std::vector<std::string>& fieldsList, std::vector<std::string>& keyList)
{
    std::vector<FieldDef> fields;
    for (std::string& entry : fieldsList) {
        auto f = parseFieldEntry(entry);
        if (!f)
            return badDefinition("field", entry, f.error());
        fields.push_back(*f);
    }
    if (keyList.empty())
        return 0;
    std::vector<TagDef> tags;
    for (std::string& entry : keyList) {
        auto t = parseTagEntry(entry);
        if (!t)
            return badDefinition("tag", entry, t.error());
        tags.push_back(*t);
    }
    auto def = TableDefinition::build(std::move(fields), std::move(tags));
    if (!def)
        return int16_t(engineFailed({def.error().code, def.error().message}));
    if (m_open)
        (void)CloseRecordSet();
    auto e = engine();
    const std::string path = filePath();
    TableLock gate;
    if (auto f = TableLock::enterGate(TableFiles::lockFile(path), gate); f.code)
        return int16_t(engineFailed(f));
    // A journal left beside a missing data file belongs to a table that is gone (or that a
    // program still holds after its file was removed): never let the new table adopt it.
    if (gate.othersHold() || !removeJournals(path)) {
        (void)engineFailed({E4_CREATE, path + ": an earlier table of this name is still in use or its journal stays"});
        return TB_FILE_EXISTS;
    }
    auto created = DbfTable::create(path, *def, std::move(gate), e->readOnly(), e->accessMode());
    if (!created)
        return int16_t(engineFailed({created.error().code, created.error().message}));
    adopt(*e, std::move(created).value());
    return 0;
}

int16_t TBDBF::badDefinition(std::string_view what, const std::string& entry, const values::Error& error)
{
    // Reported as a failed create (not as success): no table was made.
    if (auto e = engine())
        e->setError({E4_CREATE, "Bad " + std::string(what) + " definition \"" + entry + "\""});
    return int16_t(runtimeFailed(error));
}

bool TBDBF::KillDatabase(std::string_view tableName)
{
    const std::string base = m_ddfPath + std::string(tableName.substr(0, tableName.find('.')));
    const std::string dataFile = TableFiles::resolve(base + std::string(DEFAULT_EXTENSION));
    std::vector<std::string> present;
    for (const char* ext : TABLE_EXTENSIONS)
        if (const std::string f = TableFiles::resolve(base + ext); TableFiles::exists(f))
            present.push_back(f);
    if (present.empty() && !TableFiles::exists(TableFiles::walFile(dataFile)) &&
        !TableFiles::exists(TableFiles::shmFile(dataFile)))
        return true;
    // Held open here or by another program: like an open file on the original platform, the
    // table cannot be deleted.
    TableLock gate;
    if (TableLock::enterGate(TableFiles::lockFile(dataFile), gate).code || gate.othersHold())
        return false;
    for (const std::string& f : present)
        if (!removeIfThere(f))
            return false;
    // Journal files of a crashed writer belong to the table too; a stale one must never be
    // taken for part of a new table of the same name.
    if (!removeJournals(dataFile))
        return false;
    gate.removeFile();
    return true;
}

int32_t TBDBF::Optimize()
{
    // Writes are always buffered (batched into one commit a second), so there is nothing to
    // turn on.
    return engine() ? 0 : E4_PARAMETER;
}

int16_t TBDBF::CompressRecordSet()
{
    if (!m_open)
        return 0;
    auto t = table();
    if (!t)
        return int16_t(notOpen());
    std::lock_guard lock(t->mutex());
    if (const int32_t failed = deferredFailure(*t))
        return int16_t(failed);
    if (auto f = t->pack(); f.code)
        return int16_t(engineFailed(f));
    return 0;
}

}  // namespace ostrel::tablestore
