// SPDX-License-Identifier: GPL-3.0-or-later
// The site dialogs with a fixture site: every page of the new-site wizard (the FTP test page
// after a real test against a loopback FTP peer's refusal), every page of site properties, the
// alert rule editor and the log folder picker, each saved as a picture.
//   site_dialogs_screen OUTPUT_FOLDER
#include "dialogs/frmAlert.h"
#include "dialogs/frmProperties.h"
#include "dialogs/frmPropertiesPickFolders.h"
#include "dialogs/frmWizard.h"

#include "DialogScreenParts.h"
#include "ScreenSupport.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

using namespace ostrel;

namespace {

/// An FTP test that lists two log files, as a good server would.
class ListingFtp final : public dialogs::FtpProbe {
public:
    // Plays a fixed conversation through the events without opening a connection, and returns only
    // when all of it has been reported. Only the host and user come from the request, so the
    // pictures do not depend on a server.
    bool run(const dialogs::FtpProbeRequest& request, const dialogs::FtpProbeEvents& events) override
    {
        // The first argument tells the kinds of line apart: in this script 2 goes with the
        // connection note, 0 with commands sent and 1 with the server's replies.
        events.trail(2, "Connected to " + request.host + " port 21");
        events.trail(1, "220 pyftpdlib ready.");
        events.trail(0, "USER " + request.user);
        events.trail(1, "331 Username ok, send password.");
        // The stars are fixed text; the request's password is not copied into the trail.
        events.trail(0, "PASS ****");
        events.trail(1, "230 Login successful.");
        events.trail(0, "PASV");
        events.trail(0, "LIST");
        // Each file is reported twice over: as the whole listing line, ending for example in
        // "04:00 access.log", and as the bare name "access.log".
        for (const char* name : {"access.log", "access.log.1"})
            events.dirEntry(std::string("-rw-r--r-- 1 web web 1234 Dec 18 04:00 ") + name, name, false);
        events.trail(0, "HELP");
        events.trail(1, "214 The following commands are recognized.");
        return true;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const std::filesystem::path out = argv[1];
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "ostrel-dialog-screens";
    // Two log folders are made because the wizard is later given both as one location.
    std::filesystem::create_directories(home / "logs/a");
    std::filesystem::create_directories(home / "logs/b");
    std::filesystem::create_directories(home / "Data");

    test::DialogScreenParts screen(home / "Data", *values::Date::fromParts(2026, 12, 18, 4, 0, 0));
    core::SiteTable& sites = screen.sites;
    core::SiteRecord site;
    site.Name = "Shop";
    site.Domain = "www.shop.example";
    site.Folder = (home / "logs/a").string();
    site.Mask = "access.log";
    site.Type = 2;
    site.Unix = true;
    site.Frequency = 30;
    site.HomePage = "index.htm;default.htm";
    site.Exclude = "10.0.0.*;192.0.2.1";
    site.WebAccess = true;
    site.WebReferrers = true;
    site.TouchPage = "index.htm";
    site.TouchEvery = 20;
    site.EmailAddress = "ops@shop.example";
    site.SleepMode = true;
    site.SleepStart = values::Date::fromTime(2, 0, 0);
    site.SleepEnd = values::Date::fromTime(4, 0, 0);
    // The table gets a copy, so changing the local record after this has no effect on the dialogs.
    // The calls below refer to this site as number 1.
    sites.Sites.push_back(site);
    core::AddDefaultAlert(sites, 1, core::DEFAULT_ALERT_NAME);
    core::AddDefaultAlert(sites, 1, "Search engine visitors");
    // The index counts from 0 and the rule number from 1: AlertRules[1] is the second rule added,
    // and its number 2 is what the alert editor below asks for.
    sites.AlertRules[1].AlertNo = 2;
    sites.AlertRules[1].AlertColor = 0x99ccff;
    sites.AlertRules[1].DNSMasks = {"*.example.net"};
    const std::vector<core::SearchEngine> engines = core::builtInSearchEngines();
    dialogs::DialogParts parts = screen.dialogParts(
        home, [](std::string_view address) { return address == "192.0.2.1" ? std::string("gw.shop.example") : ""; },
        true);
    const dialogs::DialogChoosers choosers;

    // A local site's pages, then an FTP site's location and test.
    ListingFtp ftp;
    auto* wizard = new dialogs::frmWizard(parts, ftp, choosers, nullptr);
    wizard->show();
    for (int page = 1; page <= 4; ++page) {
        wizard->showPage(page);
        test::saveScreen(*wizard, out / ("wizard-" + std::to_string(page) + ".png"));
    }
    // Filled in before the later pages are shown: two folders joined by a semicolon. Page 5 is
    // left out of this run because it is pictured with the FTP wizard below.
    wizard->model().controls().txtLoc = (home / "logs/a").string() + ";" + (home / "logs/b").string();
    for (int page : {6, 7, 8}) {
        wizard->showPage(page);
        test::saveScreen(*wizard, out / ("wizard-" + std::to_string(page) + ".png"));
    }
    wizard->hide();
    // A fresh wizard starts without the local folders entered in the first one.
    auto* remote = new dialogs::frmWizard(parts, ftp, choosers, nullptr);
    remote->show();
    // Access is switched to choice 1 before page 4 is shown, so the location page is pictured with
    // the FTP fields filled in below.
    remote->model().optAccessClick(1);
    remote->model().controls().txtFTPDomain = "127.0.0.1";
    remote->model().controls().txtFTPUser = "web";
    remote->model().controls().txtFTPPw = "secret";
    remote->model().controls().txtFTPPath = "/logs/shop/";
    remote->showPage(4);
    test::saveScreen(*remote, out / "wizard-4-ftp.png");
    remote->showPage(5);
    // Next is pressed from page 5 and the page is then asked for again, so wizard-5.png shows it
    // wherever Next has led.
    remote->model().btnNext();
    remote->showPage(5);
    test::saveScreen(*remote, out / "wizard-5.png");
    remote->hide();

    auto* properties = new dialogs::frmProperties(parts, engines, choosers, 1, nullptr);
    properties->show();
    // Goes by the number of tabs found, so an added tab is pictured too. Tabs count from 0 and
    // files from 1: tab 0 becomes properties-1.png.
    for (int tab = 0; tab < properties->pages()->count(); ++tab) {
        properties->pages()->setCurrentIndex(tab);
        test::saveScreen(*properties, out / ("properties-" + std::to_string(tab + 1) + ".png"));
    }

    // Opens rule 2 of site 1, the one given a colour and a DNS mask above, and loads it before the
    // window is built over the editor.
    dialogs::AlertEditor editor(parts, engines, 1, 2);
    editor.Load();
    // This window lives on the stack but takes properties as its parent, as the folder picker
    // below does. Deleting properties while either exists would make Qt delete a stack object.
    dialogs::frmAlert alert(editor, choosers, properties);
    alert.show();
    auto* tabs = alert.findChild<QTabWidget*>();
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        test::saveScreen(alert, out / ("alert-" + std::to_string(tab + 1) + ".png"));
    }
    alert.hide();

    // The folders are passed as one string with a semicolon between them, the same form the
    // wizard's location takes.
    dialogs::PickFolders picker(parts, "Shop", (home / "logs/a").string() + ";/var/log/apache2", "access.log");
    dialogs::frmPropertiesPickFolders pickerWindow(picker, choosers, properties);
    pickerWindow.show();
    test::saveScreen(pickerWindow, out / "pick-folders.png");
    // Done last, since the dialogs above were given paths inside this folder.
    std::filesystem::remove_all(home);
    return 0;
}
