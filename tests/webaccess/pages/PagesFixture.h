// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor's state the web pages read, as small fixtures: two sites (one with a "www" domain,
// a web account and a logo; one without "www"), three open visits (an IPv4 visitor, an idle IPv6
// visitor whose last page was not found, a spider), today's grid rows beside yesterday's, and a
// visit database with a visitor of 250 earlier visits, a visit of yesterday and 250 referrers.
#pragma once

#include "core/ProgramLog.h"
#include "core/fakes/RecordingDatabaseSeams.h"
#include "core/registry/RegistryStore.h"
#include "core/registry/cRegistry.h"
#include "webaccess/pages/WebPages.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ostrel::test {

class PagesTest : public ::testing::Test {
protected:
    PagesTest();
    ~PagesTest() override;

    static values::Date today(int hour, int minute, int second)
    {
        return *values::Date::fromParts(2026, 12, 18, hour, minute, second);
    }

    /// A web client of slot 1 logged on with all sites, self-links starting with "/".
    static webaccess::WebClient allSitesClient();
    /// Slot 2, logged on with the first site's own account.
    static webaccess::WebClient shopClient();

    /// Opens the visit database and writes the fixture's records into it.
    void fillDatabase();
    /// Adds a row of today (or `day`) to the alerts grid; returns its row.
    int addAlertRow(int32_t site, int rule, const std::string& address, values::Date start);

    TempDir program;
    TempDir machine;
    TempDir user;
    core::ProgramLog programLog{program.path(), clock()};
    core::RegistryStore store{machine.path(), user.path()};
    core::cRegistry registry{store};
    core::Branding branding;
    core::GlobalSettings settings;
    core::SiteTable sites;
    core::MainWindowState state;
    core::RecordingDatabaseSeams seams{programLog};
    std::unique_ptr<core::VisitDatabase> database;
    webaccess::PageContext pageContext{settings, branding, sites, seams.visitors, seams.grids, state, nullptr, nullptr,
        seams.clock, program.path(), &seams.errors};
    webaccess::WebPages pages{pageContext};

private:
    static const platform::Clock& clock();
};

/// The page with every CR LF turned into LF, so expectations read as text files.
std::string lf(std::string page);
/// A fixture file of tests/fixtures/webaccess with its "@NAME@" pieces replaced (see the test
/// source) and its LF line ends made CR LF.
std::string golden(const std::string& name);

}  // namespace ostrel::test
