// SPDX-License-Identifier: GPL-3.0-or-later
// The e-mailed views' parts as the monitor wires them: the notification sender over two sites
// (NotifySenderFixture.h), the per-user store, a program folder, and a small visitors grid to mail.
#pragma once

#include "NotifySenderFixture.h"
#include "webaccess/mail/EmailViewModel.h"

#include "core/grid/MainGrids.h"
#include "core/registry/RegSettings.h"
#include "core/registry/RegistryStore.h"

#include <string>

namespace ostrel::test {

// Supplies what an e-mailed view needs without a running monitor. parts() ties the notification
// sender, the stores and the temporary folder together, and model() adds a main window view over
// the filled visitors grid. Models write back into lastMailed and the registry, so the fixture has
// to outlive them and tests read the results from it.
struct EmailViewFixture {
    EmailViewFixture()
    {
        core::Grid& grid = grids.VsGrid;
        grid.setColumnCount(3);
        grid.setRowCount(3);
        grid.setFixedRows(1);
        // One fixed heading row and two data rows. The first referrer holds &, < and > so that an
        // export has something to escape, and the second is empty.
        const char* const cells[3][3] = {{"Site", "DNS", "Referrer"},
            {"www", "host7.example.net", "https://news.example.net/?a=1&b=<2>"}, {"shop", "198.51.100.9", ""}};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                grid.setText(row, col, cells[row][col]);
    }

    webaccess::EmailViewParts parts()
    {
        return {n.settings, n.sites, registry, "ostrel", "Ostrel", lastMailed, home.path(), n.sender, n.errors};
    }
    webaccess::EmailViewModel model(int16_t code = 1)
    {
        // The view is dereferenced unchecked, so `code` must be one mainWindowView knows, 1 to 4.
        return webaccess::EmailViewModel(parts(), *webaccess::mainWindowView(code, grids, "www: 2 Visitors"));
    }
    // The default "(none)" tells a history that was never stored from one stored empty.
    std::string storedHistory() { return core::GetSetting(registry, "ostrel", "Settings", "EmailAddresses", "(none)"); }

    // Declared first because the references below bind to its members. Likewise `home` precedes
    // `store`, and `store` precedes `registry`.
    NotifySender n;
    core::GlobalSettings& settings = n.settings;
    core::SiteTable& sites = n.sites;
    platform::RecordingPrompter& prompter = n.prompter;
    engine::frmEmail& sender = n.sender;
    TempDir home;
    core::MainGrids grids;
    core::RegistryStore store{home / "machine", home / "user"};
    core::cRegistry registry{store};
    std::string lastMailed;
};

}  // namespace ostrel::test
