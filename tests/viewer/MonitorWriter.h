// SPDX-License-Identifier: GPL-3.0-or-later
// MonitorWriter: fixture days for the viewer's tests, written as the monitor writes them: through
// the monitor's own database layer (core::VisitDatabase) over its recording seams, never by hand.
// Used by the viewer tests and by the writer process that runs beside a loading viewer.
#pragma once

#include "core/ProgramLog.h"
#include "core/fakes/RecordingDatabaseSeams.h"
#include "core/grid/MainWindowState.h"
#include "core/registry/Branding.h"
#include "core/registry/RegistryStore.h"
#include "core/registry/cRegistry.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"
#include "core/visits/VisitDatabase.h"
#include "platform/fakes/FakeClock.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::test {

/// One visit as the monitor would record it.
struct FixtureVisit {
    std::string site;
    std::string ip;
    values::Date start;
    std::string dns;  ///< host name; the address when empty
    std::string browser = "IE6";
    std::string spider;  ///< spider name; a spider's visit when not empty
    std::string referrer;
    std::string country;
    int32_t alertNo = 0;  ///< the matching rule's number; 0 for no alert
    bool hack = false;    ///< the possible-hacker exception was raised
    bool ended = false;   ///< the monitor has closed the visit
    /// Pages after the first (page, seconds after the start).
    std::vector<std::pair<std::string, int>> pages;
    std::string firstPage = "/index.htm";
};

/**
 * The monitor's database layer over a data folder, with the sites given. Every visit and
 * exception goes through VisitDatabase; commit() makes them visible to other programs at once.
 */
class MonitorWriter {
public:
    MonitorWriter(const std::filesystem::path& dataFolder, const std::filesystem::path& machineStore,
        const std::filesystem::path& userStore, const std::vector<std::string>& siteNames);
    ~MonitorWriter();

    bool open() const { return m_open; }
    /// Records the visit (Visitor, Visits and Pages records); returns its visit number.
    int32_t visit(const FixtureVisit& visit);
    /// Ends a recorded visit as the idle sweep does (its Visits record gets Active "N").
    void end(const FixtureVisit& visit, int32_t visitNo);
    /// Records an exception of the site.
    void exception(const std::string& site, int16_t number, values::Date time, std::optional<values::Variant> value,
        const std::string& ip, int32_t visitNo);
    /// Names an address (in all its Visitor records).
    void friendlyName(const std::string& ip, const std::string& name);
    /// Writes the DaySum records of the day from counts of the site.
    void daySummary(const std::string& site, values::Date day, int32_t visitors, int32_t alerts, int32_t spiders,
        int32_t exceptions, int32_t downloads = 0);
    void commit();
    core::VisitDatabase& database() { return *m_db; }

private:
    int32_t siteNumber(const std::string& name) const;

    platform::FakeClock m_clock;
    core::ProgramLog m_log;
    core::RegistryStore m_store;
    core::cRegistry m_registry;
    core::Branding m_branding;
    core::GlobalSettings m_settings;
    core::SiteTable m_sites;
    core::MainWindowState m_state;
    core::RecordingDatabaseSeams m_seams;
    std::unique_ptr<core::VisitDatabase> m_db;
    bool m_open = false;
};

/// Creates the country table IPCC in the data folder with (first address key, country) rows.
void writeIpcc(const std::filesystem::path& dataFolder, const std::vector<std::pair<std::string, std::string>>& rows);

}  // namespace ostrel::test
