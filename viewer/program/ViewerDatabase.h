// SPDX-License-Identifier: GPL-3.0-or-later
// ViewerDatabase: the viewer's table layer (the system's hidden window `F`): the eight table
// controls of the visit database, opened read-only beside the monitor that may be writing them.
// A missing table of the seven the system creates is created empty first; IPCC never is. The
// windows read the controls directly and keep the status of their calls in LastTableResult.
// Nothing here writes a record.
#pragma once

#include "ViewerReporter.h"

#include "tablestore/TBDBF.h"

#include <array>
#include <cstdint>
#include <string>

namespace ostrel::viewer {

/**
 * The eight read-only tables of one viewer run. Created by start-up, which calls InitDatabase
 * once; destroyed when the start page closes (or after a failed start), which closes the tables
 * and ends the engine. UI thread only.
 *
 * States: not started (EngineHandle 0), open (DatabaseOpen), failed (some table did not open),
 * closed (after CloseDatabase).
 */
class ViewerDatabase {
public:
    ViewerDatabase(ViewerReporter& reporter, std::string dataFolder);
    /// The unload of the layer: CloseDatabase, then whatever a failed start left open.
    ~ViewerDatabase();
    ViewerDatabase(const ViewerDatabase&) = delete;
    ViewerDatabase& operator=(const ViewerDatabase&) = delete;

    /// Starts the engine, binds the eight controls read-only to the data folder, creates the
    /// missing tables and opens all eight. True when all eight are open. Logs "Failed to INIT
    /// database" when the engine does not start, and "Failed to open <control> <status>" for each
    /// table that does not open (every one is tried).
    bool InitDatabase();
    /// True at once while open; otherwise tries InitDatabase again.
    bool DatabaseReady();
    /// Closes the eight tables and ends the engine; nothing unless the database is open.
    void CloseDatabase();

    int32_t EngineHandle() const { return m_engineHandle; }
    bool DatabaseOpen() const { return m_databaseOpen; }

    // The controls, named as the viewer's windows know them.
    tablestore::TBDBF TBDAY;     // DaySum
    tablestore::TBDBF TBDL;      // Downloads (key1 once open)
    tablestore::TBDBF IPCC;      // the supplied country ranges
    tablestore::TBDBF TBPG;      // Pages
    tablestore::TBDBF TBEXP;     // Exceptions
    tablestore::TBDBF TBREF;     // Referrers
    tablestore::TBDBF TBVIS;     // Visitor; its Init starts the engine for all eight
    tablestore::TBDBF TBVISITS;  // Visits

    /// Status of the last table call of this layer or of a window reading these controls.
    int32_t LastTableResult = 0;

private:
    bool CreateDatabase();
    /// The address and visit-number fields have this version's widths; else the tables are
    /// refused with a box and a log line.
    bool layoutIsCurrent();

    ViewerReporter& m_reporter;
    std::string m_dataFolder;
    int32_t m_engineHandle = 0;
    bool m_databaseOpen = false;
    bool m_engineEnded = false;
};

}  // namespace ostrel::viewer
