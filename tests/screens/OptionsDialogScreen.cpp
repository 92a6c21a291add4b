// SPDX-License-Identifier: GPL-3.0-or-later
// The options window over the built-in settings: every page, then the web colours and exception
// type editors it opens, each saved as a picture.
//   options_dialog_screen OUTPUT_FOLDER
#include "dialogs/frmSettings.h"

#include "DialogScreenParts.h"
#include "ScreenSupport.h"

#include "core/settings/ExType.h"
#include "core/settings/SettingsFiles.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

using namespace ostrel;

namespace {

/// Photographs the modal window the next click opens, then closes it.
void shootModal(QPushButton* opener, const std::filesystem::path& file)
{
    // The timer must be set before the click: a modal window keeps click() from returning while it
    // is open, and the zero timer fires inside that window's own event loop. The path is captured
    // by value.
    QTimer::singleShot(0, [file] {
        // Null when the click opened no modal window; then no picture is written and the program
        // carries on.
        QWidget* editor = QApplication::activeModalWidget();
        if (!editor)
            return;
        test::saveScreen(*editor, file);
        // Ends the modal window, which lets the click() below return.
        editor->close();
    });
    opener->click();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const std::filesystem::path out = argv[1];
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "ostrel-options-screens";
    // The scratch folders are made first, because the log and the password store below are given
    // paths inside them.
    std::filesystem::create_directories(home / "Data");
    std::filesystem::create_directories(home / "machine");

    test::DialogScreenParts screen(home / "Data", *values::Date::fromParts(2026, 12, 18, 4, 0, 0));
    platform::PasswordProtection passwords(home / "machine");
    core::SettingsFiles files(home, "Ostrel", passwords, screen.log);
    // Appending "Data/" rather than "Data" keeps the slash at the end of the folder string.
    core::GlobalSettings settings = core::defaultGlobalSettings("Ostrel", 3600, (home / "Data/").string());
    settings.EmailServer = "mail.shop.example";
    settings.EmailFrom = "monitor@shop.example";
    settings.EmailSendTo = "ops@shop.example;web@shop.example";
    settings.WebAccessControl = true;
    settings.WebUsername = "admin";
    settings.WebPassword = "secret";
    settings.SQLServer = true;
    settings.SQLServerAuth = false;
    settings.SQLServerUser = "monitor";
    settings.SQLServerPass = "secret";
    std::vector<core::ExType> exTypes;
    core::AddDefaultExTypes(exTypes);
    std::vector<core::SearchEngine> engines = core::builtInSearchEngines();
    dialogs::DialogParts parts = screen.dialogParts(home);

    // Created with no parent, so nothing else frees it; it is deleted by hand below, before the
    // scratch folder goes.
    auto* window =
        new dialogs::frmSettings(dialogs::OptionsParts{parts, files, settings, exTypes, engines, 3600, {}, {}, {}},
            dialogs::DialogChoosers{}, nullptr);
    window->show();
    for (const dialogs::OptionsPage& page : dialogs::OPTIONS_PAGES) {
        // A page with an empty key is asked for, and its file named, as pageTestEmail, giving
        // options-pageTestEmail.png; the page miHTTP gives options-miHTTP.png.
        const std::string key = *page.key ? page.key : "pageTestEmail";
        window->showPage(key);
        test::saveScreen(*window, out / ("options-" + key + ".png"));
    }
    window->showPage("miHTTP");
    shootModal(window->findChild<QPushButton*>("btnColourChange"), out / "options-web-colours.png");
    window->showPage("miExceptions");
    // Selects the first exception type before the edit button is clicked, so that the editor has a
    // row to work on.
    window->findChild<QTableWidget*>("exGrid")->setCurrentCell(0, 0);
    shootModal(window->findChild<QPushButton*>("btnEditException"), out / "options-exception-type.png");
    delete window;
    // Clears the folder for the next run, which uses the same fixed name; the pictures are in the
    // output folder and stay unless that lies inside this one.
    std::filesystem::remove_all(home);
    return 0;
}
