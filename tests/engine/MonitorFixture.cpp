// SPDX-License-Identifier: GPL-3.0-or-later
#include "MonitorFixture.h"

#include "core/visits/VisitTables.h"
#include "values/FixedText.h"

#include <gtest/gtest.h>

namespace ostrel::test {

// Builds an engine with a working database for the tests and offers shortcuts to add sites, open
// visits and read back what was stored. The members share the same tables by reference, so their
// declaration order in the header is also the order in which they become usable. openVisit passes
// a visit through table, database and grid in turn.
MonitorFixture::MonitorFixture()
    : programLog(data.path(), seams.clock), store(machine.path(), user.path()), registry(store), seams(programLog),
      live(seams.grids, seams.visitors, sites, seams.exTypes, seams.counters, state, captions, seams.errors),
      db([this] {
          // Has to be set before the context is made, and db is initialised before the
          // constructor's body runs, hence the lambda.
          settings.DDFPath = data.folder();
          return seams.context(settings, sites, state, programLog, registry, branding);
      }())
{
    state.Today = *values::Date::fromParts(2024, 3, 9);
    seams.clock.set(*values::Date::fromParts(2024, 3, 9, 10, 0, 0));
    EXPECT_TRUE(db.InitDatabase()) << TempDir::read(data / "DBERROR.LOG");
    events.subscribe(listener);
}

core::SiteRecord& MonitorFixture::addSite(const std::string& name)
{
    sites.Sites.push_back({});
    core::SiteRecord& site = sites.Sites.back();
    site.Name = name;
    site.Domain = name;
    site.ScanCount = 2;
    site.LiveHits = true;
    return site;
}

int32_t MonitorFixture::openVisit(
    int32_t site, const std::string& address, values::Date start, const std::function<std::string(int32_t)>& resolve)
{
    const int32_t index = seams.openVisit(site, address, start);
    // Index 0 means that no new visit was opened.
    EXPECT_NE(index, 0) << "already open: " << address;
    sites.site(site).CurrentVisitors++;
    // Runs after the visit has its index and before the records are written, so they are written
    // with the resolved name.
    if (resolve)
        seams.visitors[index].DNS = resolve(index);
    db.UpdateVisitor(index, true);
    db.AddVisitToDatabase(index);
    live.AddVisitorToGrid(index);
    return index;
}

std::string MonitorFixture::visitRecord(const core::CurrentVisitor& visitor)
{
    db.TBVISITS.Commit();
    const std::string key = core::VisitTables::visitRecordKey(
        visitor.IPAddress, sites.site(visitor.SiteNumber).Name, visitor.StartTime, visitor.VisitNumber);
    // A result other than 0 means that no record with this key was read.
    if (db.TBVISITS.GetEqual(key) != 0)
        return "none";
    return "Active=" + std::string(values::trim(db.TBVISITS.FieldValue("Active").toString())) +
        " MinsOn=" + std::string(values::trim(db.TBVISITS.FieldValue("MinsOn").toString()));
}

}  // namespace ostrel::test
