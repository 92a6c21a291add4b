// SPDX-License-Identifier: GPL-3.0-or-later
// VisitDatabase: the monitor's database layer (the system's hidden window `f`): the eight table
// controls of the visit database, the layer's program-wide state, and the operations through
// which the rest of the monitor records and reads visits. This file holds opening, flushing and
// closing, the country look-up and the day summaries; the writers of visits, visitors and
// exceptions are members too. Tables are reached only through TBDBF; settings, sites and the
// registry are read through the context the owner hands in, never through globals.
#pragma once

#include "Branding.h"
#include "GlobalSettings.h"
#include "MainWindowState.h"
#include "ProgramLog.h"
#include "SiteTable.h"
#include "VisitTables.h"
#include "cRegistry.h"

#include "tablestore/TBDBF.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::core {

/// What the database layer reads of the rest of the program. Everything is owned by the wiring
/// class and outlives the layer.
struct VisitDatabaseContext {
    const GlobalSettings& settings;  ///< DDFPath: the data folder, taken when the tables are bound
    const SiteTable& sites;          ///< site names and day counters for the day summaries
    const MainWindowState& state;    ///< Today; ServiceMode, which keeps the layer loaded
    ProgramLog& programLog;
    cRegistry& registry;       ///< the registry value DatabaseVersion under the product key
    const Branding& branding;  ///< AppTitle names the product key
};

/**
 * The visit database of one program run. Created by the wiring class, which calls InitDatabase
 * once and ends the program when it fails; destroyed at shut-down after unload() agreed (or
 * regardless, for a failed start). One instance per program run; the UI thread only. The table
 * controls are public because windows and pages of the console read them directly: whoever
 * selects another tag on one of them selects the layer's tag again before returning, and whoever
 * decides on a search result stores it in LastTableResult first.
 *
 * States: closed (after construction), open (InitDatabase returned true; IPCCOpen tells whether
 * countries can be looked up), closed again (CloseDatabase; no reopening within a run).
 */
class VisitDatabase {
public:
    /// Reads DatabaseVersion from the registry (0 when missing or not a number).
    explicit VisitDatabase(VisitDatabaseContext context);
    /// Closes whatever a failed or unfinished start left open and ends the engine; writes no
    /// day summaries (CloseDatabase does that).
    ~VisitDatabase();
    VisitDatabase(const VisitDatabase&) = delete;
    VisitDatabase& operator=(const VisitDatabase&) = delete;

    /// Starts the engine, binds the controls to the data folder and creates and opens the
    /// tables. True when the seven tables the system creates are open, whether or not IPCC is.
    /// When the engine cannot start, logs "Critical Error: Failed to init the database DLL.".
    bool InitDatabase();
    /// Commits the written changes of Referrers, Visitor, Visits, Exceptions, Pages and DaySum;
    /// nothing while the database is not open.
    void FlushDatabase();
    /// Writes the day summaries, closes every table and ends the engine; nothing while the
    /// database is not open.
    void CloseDatabase();
    /// The window's unload: refused (false, nothing closed) while the monitor runs as a service;
    /// otherwise closes the database and agrees (true).
    bool unload();

    /// The two-letter country of a dotted IPv4 address from IPCC, or "" (not open, not an
    /// address, no range, a gap between ranges).
    std::string LookupCountryCode(std::string_view address);
    /// Writes (inserts or rewrites) the DaySum record of every site for Today from the site's day
    /// counters. A site whose search fails gets nothing this time; the others go on.
    void UpdateDaySummaries();

    int32_t EngineHandle() const { return m_engineHandle; }
    bool DatabaseOpen() const { return m_databaseOpen; }
    bool IPCCOpen() const { return m_ipccOpen; }
    int16_t DatabaseVersion() const { return m_databaseVersion; }

    // The table controls, named as the monitor's other parts know them.
    tablestore::TBDBF TBVISITS;  // Visits
    tablestore::TBDBF TBVIS;     // Visitor; its Init starts the engine for all eight
    tablestore::TBDBF TBREF;     // Referrers
    tablestore::TBDBF TBEXP;     // Exceptions
    tablestore::TBDBF TBPG;      // Pages
    tablestore::TBDBF TBDL;      // Downloads
    tablestore::TBDBF TBDAY;     // DaySum
    tablestore::TBDBF IPCC;      // the supplied country ranges; only read

    /// Status of the latest search, move, insert or update on these controls, by this layer or
    /// by a window reading them; positive after a search means no record matched.
    int32_t LastTableResult = 0;

private:
    struct Binding {
        const VisitTableDef* table;
        tablestore::TBDBF* control;
    };
    std::array<Binding, 8> bindings();
    tablestore::TBDBF& controlOf(const VisitTableDef& table);
    bool CreateDatabase();
    void bindTables();
    void closeAllTables();
    void saveDatabaseVersion();

    VisitDatabaseContext m_context;
    int32_t m_engineHandle = 0;
    bool m_engineEnded = false;
    bool m_databaseOpen = false;
    bool m_ipccOpen = false;
    int16_t m_databaseVersion = 0;
};

}  // namespace ostrel::core
