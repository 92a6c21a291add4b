// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor's shared state as the wiring class builds it, for the engine tests that need the
// database layer too: real tables in a temporary data folder, the live grids with recording
// captions, the visitor events, a settable clock, and recording fakes for the actions.
#pragma once

#include "core/ProgramLog.h"
#include "core/fakes/RecordingDatabaseSeams.h"
#include "core/registry/Branding.h"
#include "core/registry/RegistryStore.h"
#include "core/registry/cRegistry.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/SiteTable.h"
#include "core/visits/VisitDatabase.h"
#include "engine/LiveGrids.h"
#include "engine/fakes/RecordingCaptions.h"
#include "engine/visitors/VisitorEvents.h"

#include "tests/support/TempDir.h"

#include <functional>
#include <string>
#include <vector>

namespace ostrel::test {

/// Keeps every visitor event as one line of text, in order.
struct EventRecorder : engine::VisitorEventListener {
    void VisitorLeft(std::string_view domain, std::string_view address) override
    {
        lines.push_back("left " + std::string(domain) + " " + std::string(address));
    }
    void DNSResolved(std::string_view address, std::string_view dns) override
    {
        lines.push_back("dns " + std::string(address) + " " + std::string(dns));
    }
    std::vector<std::string> lines;
};

struct MonitorFixture {
    MonitorFixture();

    /// Appends a site past its first scan; the reference holds until the next site is added.
    core::SiteRecord& addSite(const std::string& name);
    /// Opens a visit as the line decoder does for a new visitor: into the table, its host name
    /// from `resolve` (the address when there is none), its Visitor and Visits records written,
    /// its row in the visitors grid. Returns its index.
    int32_t openVisit(int32_t site, const std::string& address, values::Date start,
        const std::function<std::string(int32_t)>& resolve = {});
    /// The Visits record of the open or ended visit as "Active=<Y|N> MinsOn=<text>", or "none".
    std::string visitRecord(const core::CurrentVisitor& visitor);

    TempDir data;
    TempDir machine;
    TempDir user;
    core::ProgramLog programLog;
    core::RegistryStore store;
    core::cRegistry registry;
    core::Branding branding;
    core::GlobalSettings settings;
    core::SiteTable sites;
    core::MainWindowState state;
    core::RecordingDatabaseSeams seams;
    engine::RecordingCaptions captions;
    engine::LiveGrids live;
    core::VisitDatabase db;
    engine::VisitorEvents events;
    EventRecorder listener;
};

}  // namespace ostrel::test
