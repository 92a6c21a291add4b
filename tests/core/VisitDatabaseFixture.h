// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up of the database layer tests: a fresh data folder, registry stores, sites and
// state, and readers that look at the tables through a table control of their own.
#pragma once

#include "core/ProgramLog.h"
#include "core/fakes/RecordingDatabaseSeams.h"
#include "core/grid/MainWindowState.h"
#include "core/registry/Branding.h"
#include "core/registry/RegSettings.h"
#include "core/registry/RegistryStore.h"
#include "core/registry/cRegistry.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"
#include "core/visits/VisitDatabase.h"
#include "core/visits/VisitTables.h"
#include "platform/fakes/FakeClock.h"
#include "values/VbConversions.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::test {

using core::VisitDatabase;
using tablestore::TBDBF;

/// One record as field name -> stored text (numbers and dates in their text form).
using Record = std::map<std::string, std::string>;

class VisitDatabaseTest : public ::testing::Test {
protected:
    VisitDatabaseTest()
    {
        settings.DDFPath = data.folder();
        state.Today = *values::Date::fromParts(2024, 3, 9);
    }

    core::VisitDatabaseContext context()
    {
        return seams.context(settings, sites, state, programLog, registry, branding);
    }
    std::unique_ptr<VisitDatabase> makeDatabase() { return std::make_unique<VisitDatabase>(context()); }

    std::string registryVersion()
    {
        return core::GetRegSetting(registry, branding.AppTitle, "Settings", "DatabaseVersion", "missing").toString();
    }
    void setRegistryVersion(const std::string& value)
    {
        core::SaveRegSetting(registry, branding.AppTitle, "Settings", "DatabaseVersion", value);
    }
    std::string errorLog() const { return TempDir::read(data / "DBERROR.LOG"); }

    /// Every record of a table in the order of its tag, read through a control of its own.
    std::vector<Record> readTable(std::string_view name, std::string_view tag = "key0") const;
    /// Creates IPCC in the data folder with the given (first address, country) records.
    void writeIpcc(const std::vector<std::pair<std::string, std::string>>& records) const;

    /// A time on the fixture's day, 2024-03-09.
    static values::Date at(int hour, int minute, int second)
    {
        return *values::Date::fromParts(2024, 3, 9, hour, minute, second);
    }
    /// Opens a visit of the address at the site, starting at `start` on its first page: visit
    /// number 1, one page seen, status 200, no host name yet. Returns its index.
    int32_t openVisit(int32_t site, const std::string& ip, values::Date start);
    /// Commits every table the layer writes, so a reader of its own sees the records.
    static void commitAll(VisitDatabase& db);

    /// Appends a site; the reference holds until the next site is added.
    core::SiteRecord& addSite(const std::string& name)
    {
        sites.Sites.push_back({});
        sites.Sites.back().Name = name;
        return sites.Sites.back();
    }

    TempDir data;
    TempDir machine;
    TempDir user;
    platform::FakeClock clock;
    core::ProgramLog programLog{data.path(), clock};
    core::RegistryStore store{machine.path(), user.path()};
    core::cRegistry registry{store};
    core::Branding branding;
    core::GlobalSettings settings;
    core::SiteTable sites;
    core::MainWindowState state;
    core::RecordingDatabaseSeams seams{programLog};
};

}  // namespace ostrel::test
