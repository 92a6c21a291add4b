// SPDX-License-Identifier: GPL-3.0-or-later
// The five visitor windows over fixture tables written by the database layer: previous visits,
// a visit's details, previous downloads, top referrers and top downloads. Writes
// prev-visits.png, visit-details.png, prev-downloads.png, top-referrers.png and
// top-downloads.png into the folder given.
#include "VisitorWindowsFixture.h"

#include "ScreenSupport.h"

#include <QApplication>

#include <cstdio>

using namespace ostrel;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const std::filesystem::path out = argc > 1 ? argv[1] : "build/screens";
    std::filesystem::create_directories(out);
    test::VisitorWindowsFixture f;
    if (!f.build()) {
        std::fprintf(stderr, "the fixture tables could not be made\n");
        return 1;
    }
    f.console.seams.state.CurrentSite = 1;
    QWidget* main = f.console.window.get();
    auto& previous = f.windows->openPreviousVisits("1:192.0.2.10", main);
    test::saveScreen(previous, out / "prev-visits.png");
    previous.hide();
    auto& details = f.windows->openVisitDetails("1:198.51.100.7", 3, main);
    test::saveScreen(details, out / "visit-details.png");
    details.hide();
    auto& downloads = f.windows->openPreviousDownloads("1:192.0.2.10", main);
    test::saveScreen(downloads, out / "prev-downloads.png");
    downloads.hide();
    auto& referrers = f.windows->openTopReferrers(main);
    test::saveScreen(referrers, out / "top-referrers.png");
    referrers.hide();
    auto& top = f.windows->openTopDownloads(main);
    test::saveScreen(top, out / "top-downloads.png");
    return 0;
}
