// SPDX-License-Identifier: GPL-3.0-or-later
// The main window of the console fixture (its sites, visitors and grids) with the visitor
// windows given to its commands, over a visit database of its own filled through the database
// layer's write path: earlier visits, pages and downloads of the fixture's first visitor, an IPv6
// visitor, referrers and a day of downloads. For the window tests and the screenshots.
#pragma once

#include "ConsoleFixtures.h"

#include "console/visitorwindows/VisitorWindows.h"
#include "core/fakes/RecordingDatabaseSeams.h"
#include "core/registry/RegistryStore.h"
#include "tests/support/TempDir.h"
#include "uikit/GridPrinter.h"

#include <QPrinter>

namespace ostrel::test {

struct NoPrinter final : uikit::PrinterChooser {
    int asked = 0;
    bool choosePrinter(QPrinter&) override
    {
        ++asked;
        return false;
    }
};

struct VisitorWindowsFixture {
    TempDir dir;
    ConsoleFixture console{dir.path()};
    TempDir data;
    core::ProgramLog programLog{data.path(), console.seams.clock};
    core::RegistryStore store{dir / "machine", dir / "user"};
    core::cRegistry registry{store};
    core::Branding branding;
    core::GlobalSettings settings;
    core::RecordingDatabaseSeams tableSeams{programLog};
    std::unique_ptr<core::VisitDatabase> database;
    std::vector<core::CountryEntry> countryList{{"US", "United States"}, {"DE", "Germany"}};
    core::CountryNames countries{countryList};
    NoPrinter printers;
    std::vector<std::pair<int16_t, std::string>> mailed;  ///< code and caption of each mail opened
    std::unique_ptr<console::VisitorWindows> windows;

    static values::Date day(int d, int hour, int minute = 0)
    {
        return *values::Date::fromParts(2024, 5, d, hour, minute, 0);
    }

    /// Builds the main window, fills the tables and gives the commands their openers.
    bool build()
    {
        console.seams.state.Today = day(6, 0);
        console.fillGrids();
        console.makeWindow().load();
        settings.DDFPath = data.folder();
        database = std::make_unique<core::VisitDatabase>(
            tableSeams.context(settings, console.seams.sites, console.seams.state, programLog, registry, branding));
        if (!database->InitDatabase())
            return false;
        fillTables();
        windows = std::make_unique<console::VisitorWindows>(
            console::VisitorWindowsParts{{*database, console.seams.sites, [this] { return console.seams.state.Today; }},
                countries, console.images, console.opener, console.seams.prompter, console.seams.reporter,
                [this](int16_t code, const core::Grid&, const std::string& caption, QWidget*) {
                    mailed.emplace_back(code, caption);
                },
                [this] { return console.seams.state.CurrentSite; }, "Ostrel", console.window.get(), &printers});
        windows->registerWith(*console.commands);
        return true;
    }

    /// One visit written as the line decoder writes it.
    void visit(int32_t site, const std::string& ip, values::Date start, const std::string& referrer,
        const std::vector<std::pair<std::string, int>>& pages, const std::string& download = "")
    {
        const int32_t i = tableSeams.openVisit(site, ip, start);
        core::CurrentVisitor& v = tableSeams.visitors[i];
        v.Referrer = referrer;
        v.CountryCode = "US";
        v.Browser = "Mozilla/5.0 (X11; Linux x86_64) Firefox/128.0";
        database->UpdateVisitor(i, referrer.empty());
        database->AddVisitToDatabase(i);
        int32_t minute = 0;
        for (const auto& [page, status] : pages) {
            v.CurrentPage = page;
            v.LastStatus = status;
            v.PageTime = start.addSeconds(60 * minute++);
            v.PagesSeen = minute;
            database->AddPageToDatabase(i);
        }
        if (!download.empty()) {
            v.CurrentPage = download;
            database->AddDownload(i);
        }
        database->UpdateVisitInDatabase(i);
        tableSeams.visitors.clear();
    }

    void fillTables()
    {
        const std::vector<std::pair<std::string, int>> shopping{
            {"/index.htm", 200}, {"/products/list.htm", 200}, {"/products/old.htm", 404}, {"/cart.asp", 200}};
        for (int d = 1; d <= 6; ++d)
            visit(1, "192.0.2.10", day(d, 9 + d), d % 2 ? "http://www.google.com/search?q=ostrel" : "", shopping,
                d % 3 ? "/downloads/setup.zip" : "/downloads/manual.pdf");
        // The main window's second visitor is on its third visit.
        for (int d = 4; d <= 6; ++d)
            visit(1, "198.51.100.7", day(d, 9, 59), "", shopping);
        visit(1, "2001:db8::7", day(6, 9, 30), "https://forum.example.net/thread/77", {{"/index.htm", 200}},
            "/downloads/setup.zip");
        for (int n = 0; n < 12; ++n)
            for (int k = 0; k <= n; ++k)
                visit(1, "198.18." + std::to_string(n) + "." + std::to_string(k), day(6, 11, n),
                    "http://ref" + std::to_string(n) + ".example.net/page", {{"/index.htm", 200}},
                    k % 4 ? "" : "/downloads/tool-" + std::to_string(n % 3) + ".zip");
        for (tablestore::TBDBF* table :
            {&database->TBVIS, &database->TBVISITS, &database->TBPG, &database->TBREF, &database->TBDL})
            table->Commit();
        database->savePendingVisits();
    }
};

}  // namespace ostrel::test
