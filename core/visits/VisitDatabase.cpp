// SPDX-License-Identifier: GPL-3.0-or-later
// See VisitDatabase.h. Opening, flushing and closing the visit database; the country look-up
// and the day summaries.
#include "VisitDatabase.h"

#include "VisitTables.h"
#include "core/registry/RegSettings.h"

#include "tablestore/EngineError.h"
#include "values/FixedText.h"
#include "values/VbConversions.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace ostrel::core {

namespace {

constexpr std::string_view REG_SECTION = "Settings";
constexpr std::string_view REG_DATABASE_VERSION = "DatabaseVersion";

/// DaySum's counts have nine digits (VisitTables.cpp), as the visit numbers; tables made before
/// hold five.
constexpr int32_t DAY_COUNT_WIDTH = 9;

/// The day count `value` of `field` as the open DaySum table can store it: the largest number
/// its width holds when it is larger, with a program-log line. A number wider than its field
/// would be stored as asterisks and read back as 0.
int32_t dayCountThatFits(tablestore::TBDBF& table, ProgramLog& log, const std::string& site, const std::string& dated,
    std::string_view field, int32_t value)
{
    const int32_t width = table.FieldSize(field);
    if (width <= 0 || width > DAY_COUNT_WIDTH)
        return value;
    int32_t largest = 0;
    for (int32_t digit = 0; digit < width; ++digit)
        largest = largest * 10 + 9;
    if (value <= largest)
        return value;
    log.WriteProgramLog("Day summary of " + site + " on " + dated + ": " + std::string(field) + " " +
        std::to_string(value) + " does not fit the table's " + std::to_string(width) + " digits; " +
        std::to_string(largest) + " stored");
    return largest;
}

}  // namespace

VisitDatabase::VisitDatabase(VisitDatabaseContext context) : m_context(context)
{
    const values::Variant stored =
        GetRegSetting(m_context.registry, m_context.branding.AppTitle, REG_SECTION, REG_DATABASE_VERSION, int16_t(0));
    const double version = values::Val(stored.toString());
    m_databaseVersion = int16_t(std::clamp(version, 0.0, 32767.0));
}

VisitDatabase::~VisitDatabase()
{
    // A failed start leaves tables open; the engine's flusher must not outlive the layer.
    if (m_engineHandle != 0 && !m_engineEnded) {
        closeAllTables();
        TBVIS.Shutdown();
    }
}

bool VisitDatabase::InitDatabase()
{
    m_engineHandle = TBVIS.Init();
    if (m_engineHandle == 0) {
        m_context.programLog.WriteProgramLog("Critical Error: Failed to init the database DLL.");
        return false;
    }
    bindTables();
    return CreateDatabase();
}

std::array<VisitDatabase::Binding, 8> VisitDatabase::bindings()
{
    // In the order the controls are bound. The writers' page caches share about 50 MB, by how
    // each table is written: Pages, Visits, Visitor and Downloads take keys in address order, so
    // a busy day writes all over their indexes; Exceptions, Referrers and DaySum grow at one end.
    // A first scan of a million lines then stays within 200 MB, for about a tenth more time than
    // with 64 MB a table.
    constexpr int32_t MiB = 1024;
    return {{
        {&VisitTables::Visitor, &TBVIS, 8 * MiB},
        {&VisitTables::Referrers, &TBREF, 2 * MiB},
        {&VisitTables::Visits, &TBVISITS, 8 * MiB},
        {&VisitTables::Exceptions, &TBEXP, 2 * MiB},
        {&VisitTables::Pages, &TBPG, 16 * MiB},
        {&VisitTables::Downloads, &TBDL, 8 * MiB},
        {&VisitTables::DaySum, &TBDAY, 2 * MiB},
        {&VisitTables::IPCC, &IPCC, 2 * MiB},
    }};
}

tablestore::TBDBF& VisitDatabase::controlOf(const VisitTableDef& table)
{
    for (const Binding& b : bindings()) {
        if (b.table == &table)
            return *b.control;
    }
    assert(!"every table has its control");
    return IPCC;
}

void VisitDatabase::bindTables()
{
    // Visitor's Init gave it the engine already; the others share it.
    for (const Binding& b : bindings()) {
        b.control->CBHandle = m_engineHandle;
        b.control->setDDFPath(m_context.settings.DDFPath);
        b.control->setTableName(b.table->TableName);
        b.control->ContainsRecordNoField = b.table->ContainsRecordNoField;
        b.control->CacheKiB = b.cacheKiB;
    }
}

bool VisitDatabase::CreateDatabase()
{
    // An existing table is left as it is (Create refuses to overwrite it); a missing one is made
    // empty. A table that could not be made shows up when it is opened below.
    for (const VisitTableDef* table : VisitTables::created()) {
        std::vector<std::string> fields = table->FieldsList();
        std::vector<std::string> keys = table->KeyList();
        controlOf(*table).Create(fields, keys);
    }

    // Opened in this order, each only when the one before opened; the chain stops at the first
    // table that cannot be opened. Its cause goes to the program log as well as DBERROR.LOG: the
    // start-up's message sends the user to the program log.
    bool allOpen = true;
    for (tablestore::TBDBF* table : {&TBVIS, &TBREF, &TBVISITS, &TBEXP, &TBPG, &TBDL, &TBDAY}) {
        if (table == &TBDAY) {
            // The writers search Downloads by address, site and visit.
            TBDL.SetCurrentIndex(VisitTables::DOWNLOADS_TAG);
        }
        if (const int32_t status = table->OpenRecordSet(); status != 0) {
            m_context.programLog.WriteProgramLog("Failed to open the table " + table->TableName() + " (" +
                std::to_string(status) + "): " + table->LastErrorText());
            allOpen = false;
            break;
        }
    }
    if (allOpen) {
        if (m_databaseVersion == 0) {
            m_databaseVersion = 1;
            saveDatabaseVersion();
        }
        m_databaseOpen = true;
    }

    // The countries are optional: without them everything works but the look-up.
    if (IPCC.OpenRecordSet() == 0)
        m_ipccOpen = true;
    return allOpen;
}

void VisitDatabase::saveDatabaseVersion()
{
    SaveRegSetting(
        m_context.registry, m_context.branding.AppTitle, REG_SECTION, REG_DATABASE_VERSION, m_databaseVersion);
}

int32_t VisitDatabase::FlushDatabase()
{
    if (!m_databaseOpen)
        return 0;
    savePendingVisits();
    for (tablestore::TBDBF* control : {&TBREF, &TBVIS, &TBVISITS, &TBEXP, &TBPG, &TBDAY, &TBDL})
        (void)checked(*control, control->Commit(), "f.FlushDatabase");
    const int32_t result = m_failedSinceFlush ? m_firstFailure : 0;
    if (m_writesFailing && !m_failedSinceFlush) {
        m_writesFailing = false;
        m_context.programLog.WriteProgramLog("The visit database saves records again.");
    }
    m_failedSinceFlush = false;
    m_firstFailure = 0;
    m_hackRaises.clear();
    m_storedExceptions.reset();  // a refused commit may have taken records back
    return result;
}

int32_t VisitDatabase::checked(const tablestore::TBDBF& control, int32_t status, std::string_view label)
{
    // A full disk fails every write until it has room again: one report for the spell, not
    // one per record (each failure still has its line in DBERROR.LOG where that can be written).
    if (status >= 0)
        return status;
    if (!m_failedSinceFlush)
        m_firstFailure = status;
    m_failedSinceFlush = true;
    if (m_writesFailing)
        return status;
    m_writesFailing = true;
    m_context.errors.ReportError(label, false,
        {status,
            "Records of " + control.TableName() + " could not be saved (" + std::to_string(status) + " " +
                tablestore::engineErrorText(status) + "); records are lost until the data folder takes writes again"});
    return status;
}

void VisitDatabase::CloseDatabase()
{
    if (!m_databaseOpen)
        return;
    savePendingVisits();
    UpdateDaySummaries();
    closeAllTables();
    m_databaseOpen = false;
    TBVIS.Shutdown();
    m_engineEnded = true;
}

void VisitDatabase::holdCommits(bool hold)
{
    for (tablestore::TBDBF* control : {&TBREF, &TBVIS, &TBVISITS, &TBEXP, &TBPG, &TBDAY, &TBDL})
        (void)control->holdCommits(hold);
    m_holdingActions = hold;
}

void VisitDatabase::beginCatchUp()
{
    if (!m_databaseOpen)
        return;
    // The tags the writers search (Visitor's, Visits' key0, Downloads' key1, Referrers') keep
    // their indexes; Exceptions' day tag is searched only for lines read again, which a table
    // empty at the start cannot have.
    (void)checked(TBPG, TBPG.deferIndexes({"key0"}), "f.AddRecord");
    (void)checked(TBVISITS, TBVISITS.deferIndexes({"key1"}), "f.AddRecord");
    (void)checked(TBDL, TBDL.deferIndexes({"key0", "key2"}), "f.AddRecord");
    (void)checked(TBEXP, TBEXP.deferIndexes({"key0", "key1", "key2"}), "f.AddRecord");
}

void VisitDatabase::endCatchUp()
{
    if (!m_databaseOpen)
        return;
    for (tablestore::TBDBF* control : {&TBPG, &TBVISITS, &TBDL, &TBEXP})
        (void)checked(*control, control->buildIndexes(), "f.FlushDatabase");
}

void VisitDatabase::releaseActions()
{
    // An action may raise what holds another one: each runs from a list of its own.
    for (auto actions = std::exchange(m_heldActions, {}); auto& action : actions)
        action();
}

size_t VisitDatabase::dropActions() { return std::exchange(m_heldActions, {}).size(); }

void VisitDatabase::forgetUnstored()
{
    m_heldActions.clear();
    m_hackRaises.clear();
    m_pendingVisits.clear();
    m_pendingIndex.clear();
    m_numberedVisits.clear();
    m_dnsCache = {};
    m_addressProbe.reset();
}

void VisitDatabase::closeAllTables()
{
    for (tablestore::TBDBF* control : {&TBREF, &TBVIS, &TBVISITS, &TBEXP, &TBPG, &IPCC, &TBDL, &TBDAY})
        control->CloseRecordSet();
}

bool VisitDatabase::unload()
{
    if (m_context.state.ServiceMode)
        return false;
    CloseDatabase();
    return true;
}

std::string VisitDatabase::LookupCountryCode(std::string_view address)
{
    if (!m_ipccOpen)
        return {};
    const std::optional<uint32_t> ip = VisitTables::parseIPv4(address);
    if (!ip)
        return {};
    const std::string key = VisitTables::ipccKey(*ip);

    LastTableResult = IPCC.GetGreaterThanOrEqual(key);
    if (LastTableResult < 0)
        return {};
    if (LastTableResult > 0) {
        // Past the last range start: the address lies in the last range, which runs to the end.
        LastTableResult = IPCC.GetLast();
        if (LastTableResult != 0)
            return {};
    } else if (IPCC.FieldValue("IP").toString() > key) {
        // Inside the range that starts at the record before; none before: below the first range.
        LastTableResult = IPCC.SkipRecords(-1);
        if (LastTableResult != 0)
            return {};
    }
    return std::string(values::trim(IPCC.FieldValue("Country").toString()));
}

void VisitDatabase::UpdateDaySummaries()
{
    const values::Date today = m_context.state.Today.dateOnly();
    const std::string dated = values::Format(today, "yyyymmdd");
    // Every entry of the site table, deleted sites too: their counts of the day still stand.
    for (const SiteRecord& site : m_context.sites.Sites) {
        // Counts of a day still being read again would write the stored ones over with less.
        if (site.ResumePos > 0)
            continue;
        LastTableResult = TBDAY.GetEqual(VisitTables::siteKey(site.Name) + dated);
        if (LastTableResult < 0)
            continue;
        const bool isNew = LastTableResult > 0;
        if (isNew)
            TBDAY.Clear();
        const auto count = [&](std::string_view field, int32_t value) {
            return values::Variant(dayCountThatFits(TBDAY, m_context.programLog, site.Name, dated, field, value));
        };
        setFields(TBDAY,
            {
                {"Site", site.Name},
                {"Dated", today},
                {"Visitors", count("Visitors", site.DayVisitors)},
                {"Alerts", count("Alerts", site.DayAlerts)},
                {"Spiders", count("Spiders", site.DaySpiders)},
                {"Exceptions", count("Exceptions", site.DayExceptions)},
                {"Downloads", count("Downloads", site.DayDownloads)},
            });
        saveRecord(TBDAY, isNew);
    }
}

void VisitDatabase::LoadDaySummary(SiteRecord& site)
{
    if (!m_databaseOpen)
        return;
    const values::Date today = m_context.state.Today.dateOnly();
    LastTableResult = TBDAY.GetEqual(VisitTables::siteKey(site.Name) + values::Format(today, "yyyymmdd"));
    if (LastTableResult != 0)
        return;
    const auto count = [&](std::string_view field) { return int32_t(TBDAY.FieldValue(field).toLong().valueOr(0)); };
    site.DayVisitors = count("Visitors");
    site.DayAlerts = count("Alerts");
    site.DaySpiders = count("Spiders");
    site.DayExceptions = count("Exceptions");
    site.DayDownloads = count("Downloads");
}

}  // namespace ostrel::core
