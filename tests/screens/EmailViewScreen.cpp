// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the e-mailed views window for the alerts view with three known addresses, so its look
// can be checked on a screenshot.
//   email_view_screen FILE.png    writes the window as it shows and quits
#include "EmailViewFixture.h"
#include "ScreenSupport.h"

#include "webaccess/mail/frmEmailView.h"

#include <QApplication>

using namespace ostrel;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: email_view_screen FILE.png\n");
        return 2;
    }
    test::EmailViewFixture f;
    f.settings.EmailSendTo = "ops@example.org";
    f.sites.Sites[1].EmailAddress = "shop-owner@example.org";
    core::SaveSetting(f.registry, "ostrel", "Settings", "EmailAddresses", "boss@example.org ");
    webaccess::frmEmailView window(f.parts(), *webaccess::mainWindowView(2, f.grids, ""), f.prompter);
    window.show();
    test::saveScreen(window, argv[1]);
    return 0;
}
