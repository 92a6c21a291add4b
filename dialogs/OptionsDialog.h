// SPDX-License-Identifier: GPL-3.0-or-later
// OptionsDialog: the headless options dialog (frmSettings). Load fills its controls from the
// program-wide settings, the exception-type table, the search engines and the page extensions;
// the enabling rules, the side menu's pages and their descriptions are tables here. OK checks the
// pages in their fixed order, stores every control into the settings, writes "Search engines.txt",
// SETTINGS.INI and EXTYPES.INI, and switches the SQL Server check; a write the disk refuses puts
// the settings back and keeps the dialog open. Apply changes the data folder. UI thread.
#pragma once

#include "DialogParts.h"

#include "core/settings/ExType.h"
#include "core/settings/GlobalSettings.h"
#include "core/settings/LookupLists.h"
#include "core/settings/SettingsFiles.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::dialogs {

struct OptionsParts {
    DialogParts& dialog;  ///< boxes, errors, branding, program folder, thresholds, help
    const core::SettingsFiles& files;
    core::GlobalSettings& settings;
    std::vector<core::ExType>& exTypes;
    std::vector<core::SearchEngine>& searchEngines;
    int32_t systemTimeDifference = 0;  ///< seconds east of UTC
    /// Stores the data folder as the registry value "Settings\DDFPath".
    std::function<void(const std::string&)> saveDataFolder;
    /// Sets the SQL Server check's timer running (true) or stops it; may be empty.
    std::function<void(bool)> switchSQLCheck;
    /// Opens a text file the system wrote in the desktop's viewer.
    std::function<values::Result<void>(const std::filesystem::path&)> openFile;
    /// Logs in to and out of the SQL Server of the stored settings through the check (its
    /// SQLLogin), which calls back on the UI thread with the outcome; may be empty.
    std::function<void(std::function<void(bool ok, const std::string& message)>)> sqlLogin;
};

inline constexpr size_t SEARCH_ENGINE_ROWS = core::LookupLists::MAX_SEARCH_ENGINES;
inline constexpr size_t EXTENSION_ROWS = core::GlobalSettings::MAX_PAGE_EXTENSIONS;
inline constexpr int ARCHIVE_HOURS = 23;  ///< the archive list's items: 1:00 to 23:00

/// The controls of every page. Numeric boxes hold their text as typed.
struct OptionsControls {
    bool chkDNS = false, chkNoSpiders = false, chkSiteIcon = false, chkHide = false, chkMakeSoundAll = false;
    std::string txtSound, txtMins;
    std::string txtSMTPServer, txtFromAddress, txtSMTPUser, txtSMTPPassword, txtSubject, txtSendTo, txtEmailEvery;
    bool chkWebAccess = false, chkWebAccessControl = false, chkWebAccessLog = false, chkWebAccessEmail = false,
         chkWAPAccess = false;
    std::string txtPort, txtWebLogo, txtWebUser, txtWebPass;
    bool chkSQLServer = false, chkSQLAuth = false;
    std::string txtSQLName, txtSQLUser, txtSQLPassword, txtSQLMins;
    bool chkArchive = false;
    std::string txtArchiveDays;
    int cmboArchive = 0;  ///< item index: hour cmboArchive + 1
    int optSMS = 0;       ///< 0 TCP, 1 text file
    std::string txtSMSServerName, txtSMSServerPort, txtSMSFolder;
    bool chkGMTUseSystem = false;
    std::string txtGMTBias, lblGMTBias;
    std::array<core::SearchEngine, SEARCH_ENGINE_ROWS> refGrid{};
    std::array<std::string, EXTENSION_ROWS> extGrid{};
    std::string dirCap;  ///< the data folder shown on the Database page
};

/// One item of the side menu: its group, caption, name (the key of its page) and hint.
struct SideMenuItem {
    const char* group;
    const char* caption;
    const char* name;
    const char* hint;
};
extern const std::array<SideMenuItem, 11> SIDE_MENU_ITEMS;

/// The pages in tab order: caption and key ("" for the test page, which has none).
struct OptionsPage {
    const char* caption;
    const char* key;
};
extern const std::array<OptionsPage, 12> OPTIONS_PAGES;

/// The side menu's description of a page (AppTitle filled in); "" for the General page and any
/// name that is no page.
std::string pageDescription(std::string_view item, std::string_view appTitle);

/// The archive list's item for an hour 1 to 23: "4:00".
std::string archiveItem(int hour);

class OptionsDialog {
public:
    explicit OptionsDialog(OptionsParts parts);

    /// Fills the controls from the settings as they are now.
    void Load();
    OptionsControls& controls() { return m_c; }
    const OptionsControls& controls() const { return m_c; }
    OptionsParts& parts() { return m_parts; }

    /// The enabling rules over the controls as they stand; a control no rule names is enabled.
    /// Controls with an index are named with it: "lbl6", "lblPort0".
    bool enabled(std::string_view control) const;

    /// The exception grid's rows: number, raise, e-mail, SMS, event log, description with
    /// "[value]" filled in (FillExGrid).
    struct ExGridRow {
        int16_t number;
        bool raise, email, sms, eventLog;
        std::string description;
    };
    std::vector<ExGridRow> FillExGrid() const;

    /// The sound, logo and SMS choosers' results; "" (cancelled) changes nothing.
    void soundChosen(const std::string& file);
    /// The logo box without its folder, as the chooser starts from it.
    std::string logoBeforeChooser();
    void logoChosen(const std::string& file);
    void smsFileChosen(const std::string& file);

    /// The box "Test Login" ends with: the log-in reported, or the reason and the exception raised.
    void sqlTested(bool ok, const std::string& message);

    /// btnViewArchive: opens the data folder's ARCHIVE.LOG.
    void btnViewArchive();

    /// OK: false when a check refused (after its message) or a write failed (told, settings put
    /// back); true once everything is stored and written, the window then closes.
    bool btnOK();
    /// Apply on the Database page: asks, then changes the data folder in memory and the registry.
    void btnDBApply();

private:
    bool checksPass();
    bool rangesPass();
    void storeControls();

    OptionsParts m_parts;
    OptionsControls m_c;
};

}  // namespace ostrel::dialogs
