// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConsoleFixtures.h"

#include "VisitorFixtures.h"

#include "console/mainwindow/ConsoleIcons.h"

namespace ostrel::test {
namespace {

/// The hidden site columns first, then the visible ones in the grid's order.
void addRow(core::Grid& grid, int32_t site, const std::string& siteName, const std::string& key,
    std::initializer_list<std::string> cells)
{
    const int row = grid.addRow(key);
    grid.setText(row, core::SITE_NUMBER_COL, std::to_string(site));
    grid.setText(row, core::SITE_NAME_COL, siteName);
    // Visible cells follow the two site columns, so the first string goes to column 2. In an alert
    // row the visit number is the third string and lands in column 4; in a spider row that column
    // holds the host name.
    int col = 2;
    for (const std::string& text : cells)
        grid.setText(row, col++, text);
}

}  // namespace

void addConsoleSites(core::SiteTable& sites)
{
    // Replaces whatever the table held. The rest relies on the fixture supplying exactly two
    // sites, because the two records appended below have to become numbers 3 and 4.
    sites = fixtureSites();
    core::AddDefaultAlert(sites, 1, core::DEFAULT_ALERT_NAME);
    core::AddDefaultAlert(sites, 1, "Search engines");
    // Has to follow the call that added "Search engines" directly: after the next rule is added,
    // back() would be a rule of site 2.
    sites.AlertRules.back().AlertNo = 2;
    core::AddDefaultAlert(sites, 2, core::DEFAULT_ALERT_NAME);
    sites.site(1).LastLogFile = "/var/log/apache2/access.log";
    sites.site(2).FTP = true;
    sites.site(2).FTPDomain = "ftp.example.org";
    sites.site(2).FTPPath = "/logs";
    sites.site(2).LastLogFile = "ex240506.log";
    sites.site(2).Paused = true;
    // The removed record keeps its place in the list, so the proxy after it is site 4, the number
    // its cluster folders refer to.
    core::SiteRecord removed;
    removed.Name = "old.example.com";
    removed.Deleted = true;
    sites.Sites.push_back(removed);
    core::SiteRecord proxy;
    proxy.Name = "proxy.example.net";
    proxy.Type = 5;
    proxy.Cluster = true;
    sites.Sites.push_back(proxy);
    for (const char* folder : {"/srv/isa1", "/srv/isa2"}) {
        core::ClusterRecord record;
        record.Site = 4;
        record.ClusterFolder = folder;
        record.ClusterLastLogFile = std::string(folder) + "/ISALOG_20240506.log";
        sites.ClusterFolders.push_back(record);
    }
}

void addConsoleExTypes(std::vector<core::ExType>& exTypes)
{
    core::AddExType(exTypes, 110, "More than [value] visitors at once", true, false);
    core::AddExType(exTypes, 130, "A visitor read more than [value] pages", true, false);
    core::AddExType(exTypes, 161, "Too many pages not found", true, false);
    core::AddExType(exTypes, 180, "SQL Server not responding", true, false);
}

void addAlertRow(core::Grid& grid, int32_t site, const std::string& siteName, int rule, const std::string& referrer)
{
    const int n = grid.rowCount();
    addRow(grid, site, siteName, std::to_string(site) + ":192.0.2." + std::to_string(n),
        {std::to_string(n), std::to_string(rule), "1", "host-" + std::to_string(n) + ".example.net",
            "06/05/2024 10:0" + std::to_string(n % 10) + ":00", "/index.htm", "3", "US", referrer});
}

void addSpiderRow(core::Grid& grid, int32_t site, const std::string& siteName, const std::string& referrer)
{
    const int n = grid.rowCount();
    addRow(grid, site, siteName, std::to_string(site) + ":66.249.66." + std::to_string(n),
        {std::to_string(n), "1", "crawl-66-249-66-" + std::to_string(n) + ".googlebot.com", "Google",
            "06/05/2024 10:1" + std::to_string(n % 10) + ":00", "/robots.txt", "US", referrer});
}

void addExceptionRow(core::Grid& grid, int32_t site, const std::string& siteName, int number)
{
    const int n = grid.rowCount();
    // The key is empty because an exception belongs to no visitor; commands that need one find
    // none in this grid.
    addRow(grid, site, siteName, std::string(),
        {std::to_string(n), std::to_string(number), "06/05/2024 10:2" + std::to_string(n % 10) + ":00",
            "Exception " + std::to_string(number) + " at 203.0.113." + std::to_string(n)});
}

void addConsoleRows(core::MainGrids& grids)
{
    // Tests pick these rows by index, so their order matters: alert row 1 has the search referrer,
    // row 3 is the first one of site 2.
    addAlertRow(grids.logGrid, 1, "www.example.com", 1, "http://www.google.com/search?q=ostrel");
    addAlertRow(grids.logGrid, 1, "www.example.com", 2, "");
    addAlertRow(grids.logGrid, 2, "shop.example.org", 1, "http://shop.example.org/");
    addAlertRow(grids.logGrid, 1, "www.example.com", 2, "http://www.bing.com/search?q=example");
    addSpiderRow(grids.spiderGrid, 1, "www.example.com", "");
    addSpiderRow(grids.spiderGrid, 2, "shop.example.org", "http://directory.example/");
    addSpiderRow(grids.spiderGrid, 1, "www.example.com", "http://links.example/");
    addExceptionRow(grids.exGrid, 1, "www.example.com", 110);
    addExceptionRow(grids.exGrid, 1, "www.example.com", 161);
    addExceptionRow(grids.exGrid, 2, "shop.example.org", 161);
    addExceptionRow(grids.exGrid, 0, "", 180);
}

// Members are built in the order the header declares them. That puts relay before live, which
// needs it, and seams after the member appFolder, which it must use because the parameter has been
// moved from. At the end commands goes before the window it works on.
ConsoleFixture::ConsoleFixture(std::filesystem::path folder, std::string title)
    : appFolder(std::move(folder)), appTitle(std::move(title)), seams(appFolder), live(seams.liveGrids(relay)),
      images(uikit::ImageList::builtIn())
{
    addConsoleSites(seams.sites);
    addConsoleExTypes(seams.exTypes);
    console::addConsolePictures(images);
}

void ConsoleFixture::fillGrids()
{
    // Works before makeWindow too, since the live grids are tied to the relay and not to a window.
    for (const core::CurrentVisitor& visitor : fixtureVisitors())
        seams.openVisit(live, visitor);
    addConsoleRows(seams.grids);
}

console::frmLog& ConsoleFixture::makeWindow()
{
    // The window comes first because the commands are built on it; it then gets them through
    // setCommands, so neither is complete until both calls are done.
    window = std::make_unique<console::frmLog>(console::frmLogParts{seams.state, seams.sites, seams.exTypes,
        seams.grids, live, seams.prompter, seams.log, images, appTitle, appFolder, "2.0.0", &seams.visitors});
    relay.setTarget(window.get());
    core::Branding branding;
    branding.AppTitle = appTitle;
    commands = std::make_unique<console::MainCommands>(
        console::MainCommandsParts{seams.state, seams.sites, seams.grids, seams.prompter, stepLauncher, opener,
            seams.clock, seams.log, seams.reporter, branding, appFolder, companionFolders,
            [this] { return seams.visitors.CurrentVisitorCount(); },
            [this]() -> values::Result<void> {
                // Returns before the step is noted, so a failed write leaves no "write sites" in
                // the list.
                if (sitesWriteError)
                    return *sitesWriteError;
                steps.push_back("write sites");
                return {};
            },
            [](std::string_view address) { return address == "192.0.2.10" ? std::string("host-10.example.net") : ""; }},
        *window);
    window->setCommands(*commands);
    QObject::connect(window.get(), &console::frmLog::closeConfirmed, [this] { steps.push_back("unload"); });
    return *window;
}

}  // namespace ostrel::test
